/*
 * Lets a value into statement text only when it is the dash marker or a non-empty run of decimal
 * digits.
 */
#include "data/sqltext.h"

#include "common/text.h"
#include "data/dataerror.h"

namespace halvreton::data {

QString sqlValue(const QString& value)
{
    if (value == dashMarker || (!value.isEmpty() && isAllDecimalDigits(value)))
        return value;
    throw DataError(QStringLiteral("a value that is neither digits nor the dash marker"));
}

} // namespace halvreton::data
