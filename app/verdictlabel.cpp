#include "app/verdictlabel.h"

#include <QPainter>

namespace halvreton::app {

VerdictLabel::VerdictLabel(QWidget* parent)
    : QLabel(parent)
{
}

void VerdictLabel::setBackground(std::optional<QColor> colour)
{
    if (colour == m_background)
        return;
    m_background = colour;
    update();
}

void VerdictLabel::paintEvent(QPaintEvent* event)
{
    if (m_background)
        QPainter(this).fillRect(rect(), *m_background);
    QLabel::paintEvent(event);
}

} // namespace halvreton::app
