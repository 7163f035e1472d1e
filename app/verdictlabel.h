#pragma once

#include <QColor>
#include <QLabel>
#include <optional>

namespace halvreton::app {

// The firmware verdict: its text on a colour of its own, or nothing on the panel's colour. The
// colour is painted behind the text rather than set in the palette: a palette change resolves and
// hands on every colour of the palette, and the verdict can change at every lookup.
class VerdictLabel : public QLabel {
public:
    explicit VerdictLabel(QWidget* parent = nullptr);

    // No colour lets the panel show through.
    void setBackground(std::optional<QColor> colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_background;
};

} // namespace halvreton::app
