#pragma once

#include <QString>

namespace halvreton::data {

// The one way a value goes into a statement text: it must be decimal digits or the dash marker,
// so no outside text can change what a statement does. Throws DataError otherwise.
QString sqlValue(const QString& value);

} // namespace halvreton::data
