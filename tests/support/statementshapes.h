#pragma once

#include <QSet>
#include <QString>

namespace halvreton::test {

// A statement's shape: its text with every run of decimal digits replaced by "#". Every statement the
// program may send has one of the shapes of its statement builders fed with digits or the dash
// marker; a statement whose values carried anything else (a quote, a blank, a letter) has none.
QString statementShape(const QString& statement);
const QSet<QString>& programStatementShapes();

} // namespace halvreton::test
