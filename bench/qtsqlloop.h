#pragma once

#include "benchsupport.h"

#include <QString>

namespace halvreton::bench {

// The same statements through Qt's ODBC driver and nothing else: one connection, one forward-only
// QSqlQuery per statement, every value read. What a Qt program usually does, for reference beside
// the program (which does not use Qt SQL) and the plain ODBC loop.
class QtSqlLoop {
public:
    explicit QtSqlLoop(const data::ConnectionSettings& account);
    ~QtSqlLoop();
    QtSqlLoop(const QtSqlLoop&) = delete;
    QtSqlLoop& operator=(const QtSqlLoop&) = delete;

    qsizetype run(const QString& statement);

private:
    QString m_name;
};

} // namespace halvreton::bench
