#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace halvreton::app {

// Keeps each placed widget at the distances from its parent's edges that its anchors name, as they
// were in the design: anchored left and right it widens with the parent, anchored right alone it
// moves with the right edge; likewise for top and bottom.
class Anchors : public QObject {
public:
    explicit Anchors(QObject* parent = nullptr);

    // Places the widget at `design` inside a parent of size `designParentSize` and keeps it anchored.
    void place(QWidget* widget, const QRect& design, const QSize& designParentSize, Qt::Edges anchors);

    // The rectangle a widget placed at `design` takes in a parent of size `parentSize`.
    static QRect anchored(
        const QRect& design, const QSize& designParentSize, Qt::Edges anchors, const QSize& parentSize);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> widget;
        QRect design;
        QSize designParentSize;
        Qt::Edges anchors;
    };
    QList<Entry> m_entries;
};

} // namespace halvreton::app
