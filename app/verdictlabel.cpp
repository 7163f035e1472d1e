/*
 * The verdict label paints its own background. setStatus picks the text and an optional colour,
 * setBackground stores the colour and asks for a repaint only when it changes, and paintEvent
 * fills the rect before QLabel draws the text.
 */
#include "app/verdictlabel.h"

#include <QApplication>
#include <QPainter>

namespace halvreton::app {

using lookup::FirmwareStatus;

namespace {

const QColor updatedColour(0, 210, 0);
const QColor notUpdatedColour(240, 0, 0);

} // namespace

VerdictLabel::VerdictLabel(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    // The text stands in the window colour (white) on the verdict's colour.
    QPalette colours = palette();
    // Base is read from the application's palette, not this widget's, so the text follows the
    // application colour.
    colours.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Base));
    setPalette(colours);
}

void VerdictLabel::setStatus(FirmwareStatus status)
{
    m_status = status;
    switch (status) {
    case FirmwareStatus::Cleared:
        // At rest the label cannot be told from the panel.
        clear();
        setBackground(std::nullopt);
        break;
    case FirmwareStatus::NotUpdated:
        setText(QStringLiteral("No actualizado"));
        setBackground(notUpdatedColour);
        break;
    case FirmwareStatus::Updated:
        setText(QStringLiteral("Actualizado"));
        setBackground(updatedColour);
        break;
    }
}

void VerdictLabel::setBackground(std::optional<QColor> colour)
{
    // Equal colours, or both empty, skip the repaint.
    if (colour == m_background)
        return;
    m_background = colour;
    update();
}

void VerdictLabel::paintEvent(QPaintEvent* event)
{
    // The fill must come before QLabel's own paint, or it would cover the text.
    if (m_background)
        QPainter(this).fillRect(rect(), *m_background);
    QLabel::paintEvent(event);
}

} // namespace halvreton::app
