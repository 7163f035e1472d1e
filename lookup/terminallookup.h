#pragma once

#include "common/text.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace halvreton::data {
class QueryObject;
struct ConnectionSettings;
}

namespace halvreton::lookup {

enum class LookupKind { Line, Ide, Imei, Sim };

// The items of the lookup-kind list, in their order.
inline const QStringList lookupKindTexts
    = { QStringLiteral("Línea"), QStringLiteral("IDE"), QStringLiteral("IMEI"), QStringLiteral("SIM") };

// The kind of an item text, compared exactly; none for any other text.
std::optional<LookupKind> lookupKindFromText(const QString& text);

// What one lookup knows of the terminal; every member starts as the dash marker.
struct IdentifierSet {
    QString line = dashMarker;
    QString ide = dashMarker;
    QString imei = dashMarker;
    QString sim = dashMarker;
};

enum class FirmwareStatus { Cleared, NotUpdated, Updated };

// The verdict on a firmware version: no verdict for "-" or an empty (absent) version; otherwise the
// first character decides, below "6" not updated, from "6" on updated.
FirmwareStatus firmwareVerdict(const QString& version);

// The four query objects the lookup works on.
struct LookupQueries {
    data::QueryObject& aux;
    data::QueryObject& histLine;
    data::QueryObject& histPara;
    data::QueryObject& histInicFirm;
};

// What the lookup needs of the window.
struct LookupCallbacks {
    std::function<void(const QString&)> writeBackKey;
    std::function<void(FirmwareStatus)> setFirmwareStatus;
    std::function<void(const QString&)> showError;
};

enum class LookupOutcome { Completed, BadKey, Failed };

inline const QString lookupFailureMessage = QStringLiteral("Se produjo un error durante la consulta.");

// "Dato introducido erróneo (<kind>: "<key>")."
QString badKeyMessage(const QString& kindText, const QString& key);

// One terminal lookup: checks the key, finds the terminal and leaves the three history views in
// histLine, histPara and histInicFirm, placeholder rows where nothing is found. Every failure is
// caught here: a bad key gets its message; any other failure resets all four query objects and gets
// the failure message.
LookupOutcome runLookup(const LookupQueries& queries, const data::ConnectionSettings& settings,
    const QString& kindText, const QString& typedKey, const LookupCallbacks& callbacks);

} // namespace halvreton::lookup
