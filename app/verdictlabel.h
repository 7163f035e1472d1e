#pragma once

#include "lookup/lookupkind.h"

#include <QColor>
#include <QLabel>
#include <optional>

namespace halvreton::app {

// The firmware verdict (LblActu): "Actualizado" on green or "No actualizado" on red, in the window's
// background colour and centred, or nothing on the panel's colour. The colour is painted behind the
// text rather than set in the palette: a palette change resolves and hands on every colour of the
// palette, and the verdict can change at every lookup.
class VerdictLabel : public QLabel {
public:
    explicit VerdictLabel(QWidget* parent = nullptr);

    void setStatus(lookup::FirmwareStatus status);
    lookup::FirmwareStatus status() const { return m_status; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // No colour lets the panel show through.
    void setBackground(std::optional<QColor> colour);

    lookup::FirmwareStatus m_status = lookup::FirmwareStatus::Cleared;
    std::optional<QColor> m_background;
};

} // namespace halvreton::app
