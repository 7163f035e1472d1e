#pragma once

#include <QString>
#include <stdexcept>

namespace halvreton::data {

// Any failure of the data access: a refused connection or statement, a missing column, a value in a
// form that cannot be read, a query object used in the wrong state.
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace halvreton::data
