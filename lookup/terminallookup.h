#pragma once

#include "data/threads.h"
#include "lookup/lookupkind.h"

#include <QString>
#include <optional>

namespace halvreton::data {
class QuerySet;
} // namespace halvreton::data

namespace halvreton::lookup {

// The verdict on a firmware version: no verdict for "-" or an empty (absent) version; otherwise the
// first character decides, below "6" not updated, from "6" on updated.
FirmwareStatus firmwareVerdict(const QString& version);

enum class LookupOutcome { Completed, BadKey, Failed };

inline const QString lookupFailureMessage = QStringLiteral("Se produjo un error durante la consulta.");

// "Dato introducido erróneo (<kind>: "<key>")."; no kind names none.
QString badKeyMessage(std::optional<LookupKind> kind, const QString& key);

// What a lookup did, for the window to show.
struct LookupResult {
    LookupOutcome outcome = LookupOutcome::Completed;
    // The typed key without its surrounding blanks and control characters, to write back.
    QString key;
    // None after a bad key, which leaves the verdict shown as it is.
    std::optional<FirmwareStatus> verdict;
    // The error to show, if any.
    QString message;

    // A bad key leaves the query objects untouched; every other lookup closes and opens the views.
    bool viewsChanged() const { return outcome != LookupOutcome::BadKey; }
    bool operator==(const LookupResult&) const = default;
};

// One terminal lookup: checks the key, finds the terminal and leaves the three history views in
// the query objects QryHistLine, QryHistPara and QryHistInicFirm, placeholder rows where nothing is
// found. It borrows three connections, one for each view (QryAux shares the line view's: its
// statement never goes side by side with another). Every failure is caught here: a bad key gets its
// message; any other failure resets all four query objects and gets the failure message.
// A stop request stops the lookup after the statements in flight (the window closing): what it left
// is not for showing.
LookupResult runLookup(data::QuerySet& queries, std::optional<LookupKind> kind, const QString& typedKey,
    data::StopToken stop = {});

} // namespace halvreton::lookup
