#pragma once

#include "data/queryresult.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace halvreton::data {
class QueryObject;
struct ConnectionSettings;
}

namespace halvreton::report {

// The first line of the report area: six titles, tab-separated, padded to the widths of the values
// below them (2, 7, 15, 19, 19 and 11 characters).
inline const QString reportHeaderLine
    = QStringLiteral("Nº\tIDE    \tIMEI           \tSIM                \tFecha              \tObservación");

inline const QString refusedListMessage = QStringLiteral("IDE(s) introducido(s) erróneo(s).");
inline const QString reportDoneMessage = QStringLiteral("Reporte generado satisfactoriamente.");
inline const QString reportFailureMessage = QStringLiteral("Se produjo un error generando el reporte.");

// The latest firmware initialisation of one IDE, as read from the database.
struct FirmwareRecord {
    QString ide;
    QString imei;
    QString sim;
    data::DateTime fechHora;
    QString obse;
};

// The statement for one padded IDE of the list.
QStringList reportStatement(const QString& ide);

// One report row: running number, padded IDE, IMEI, SIM ("*00" widened to 19 characters), date-time
// "yyyy/MM/dd hh:mm:ss" and the observation up to its first ",". Throws ConversionError when the
// record's IDE is not an integer.
QString reportRow(int number, const FirmwareRecord& record);

// What the report needs of the window.
struct ReportCallbacks {
    std::function<QString()> ideListText;
    std::function<void(const QString&)> setIdeListText;
    std::function<void(const QString&)> appendRow;
    std::function<void(const QString&)> showError;
    std::function<void(const QString&)> showInformation;
};

enum class ReportOutcome { Done, Refused, Failed };

// The report's guarded work: checks, rewrites and orders the IDE list, then queries each IDE on
// `aux` and appends a row for each one found, then the success message. A refused list gets its
// message; any failure resets `aux` alone and gets the failure message, leaving the rows written.
ReportOutcome runFirmwareReport(
    data::QueryObject& aux, const data::ConnectionSettings& settings, const ReportCallbacks& callbacks);

} // namespace halvreton::report
