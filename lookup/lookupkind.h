#pragma once

#include "common/text.h"

#include <QString>

namespace halvreton::lookup {

// What the typed number is: the kinds of the lookup-kind list.
enum class LookupKind { Line, Ide, Imei, Sim };

// The kinds in the order of the lookup-kind list.
inline constexpr LookupKind lookupKinds[]
    = { LookupKind::Line, LookupKind::Ide, LookupKind::Imei, LookupKind::Sim };

// The kind as the list shows it and the bad-key message names it.
QString lookupKindText(LookupKind kind);

// What one lookup knows of the terminal; every member starts as the dash marker.
struct IdentifierSet {
    QString line = dashMarker;
    QString ide = dashMarker;
    QString imei = dashMarker;
    QString sim = dashMarker;
};

// The firmware verdict that LblActu shows.
enum class FirmwareStatus { Cleared, NotUpdated, Updated };

} // namespace halvreton::lookup
