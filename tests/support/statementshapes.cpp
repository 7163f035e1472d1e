#include "support/statementshapes.h"

#include "common/text.h"
#include "lookup/lookupstatements.h"
#include "lookup/terminallookup.h"
#include "report/firmwarereport.h"

#include <QRegularExpression>

namespace halvreton::test {

QString statementShape(const QString& statement)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    return QString(statement).replace(digits, QStringLiteral("#"));
}

namespace {

QString sent(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QSet<QString> buildShapes()
{
    const QStringList values = { QStringLiteral("0123"), dashMarker };
    QSet<QString> shapes;
    auto add = [&shapes](const QStringList& lines) { shapes.insert(statementShape(sent(lines))); };
    for (const QString& ide : values) {
        for (const QString& other : values) {
            for (const QString& third : values) {
                for (const QString& line : values) {
                    lookup::IdentifierSet ids { line, ide, other, third };
                    add(lookup::lineHistoryPlaceholder(ids));
                    add(lookup::parameterHistoryPlaceholder(ids));
                    add(lookup::firmwareHistoryPlaceholder(ids));
                }
            }
        }
    }
    add(lookup::ideResolutionStatement(lookup::LookupKind::Imei, values.first()));
    add(lookup::ideResolutionStatement(lookup::LookupKind::Sim, values.first()));
    add(lookup::lineHistoryByLineStatement(values.first()));
    add(lookup::lineHistoryByIdeStatement(values.first()));
    add(lookup::parameterHistoryStatement(values.first()));
    add(lookup::firmwareHistoryStatement(values.first()));
    add(report::reportStatement(values.first()));
    return shapes;
}

} // namespace

const QSet<QString>& programStatementShapes()
{
    static const QSet<QString> shapes = buildShapes();
    return shapes;
}

} // namespace halvreton::test
