#include "app/anchors.h"

#include <QEvent>
#include <QWidget>

namespace halvreton::app {

Anchors::Anchors(QObject* parent)
    : QObject(parent)
{
}

void Anchors::place(QWidget* widget, const QRect& design, const QSize& designParentSize, Qt::Edges anchors)
{
    m_entries.append({ widget, design, designParentSize, anchors });
    QWidget* parent = widget->parentWidget();
    widget->setGeometry(anchored(design, designParentSize, anchors, parent->size()));
    parent->removeEventFilter(this);
    parent->installEventFilter(this);
}

QRect Anchors::anchored(
    const QRect& design, const QSize& designParentSize, Qt::Edges anchors, const QSize& parentSize)
{
    const int grownWidth = parentSize.width() - designParentSize.width();
    const int grownHeight = parentSize.height() - designParentSize.height();
    QRect rect = design;
    if (anchors.testFlag(Qt::RightEdge)) {
        if (anchors.testFlag(Qt::LeftEdge))
            rect.setWidth(design.width() + grownWidth);
        else
            rect.moveLeft(design.left() + grownWidth);
    }
    if (anchors.testFlag(Qt::BottomEdge)) {
        if (anchors.testFlag(Qt::TopEdge))
            rect.setHeight(design.height() + grownHeight);
        else
            rect.moveTop(design.top() + grownHeight);
    }
    return rect;
}

bool Anchors::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        for (const Entry& entry : std::as_const(m_entries)) {
            if (entry.widget && entry.widget->parentWidget() == watched) {
                entry.widget->setGeometry(anchored(entry.design, entry.designParentSize, entry.anchors,
                    entry.widget->parentWidget()->size()));
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace halvreton::app
