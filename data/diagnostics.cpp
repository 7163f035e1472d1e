#include "data/diagnostics.h"

#include "common/conversion.h"

#include <exception>

namespace halvreton::data {

Q_LOGGING_CATEGORY(lcData, "halvreton.data", QtInfoMsg)

QString currentFailureReason()
{
    try {
        throw;
    } catch (const ConversionError& notAnInteger) {
        return QStringLiteral("the value is not an integer: \"") + notAnInteger.text() + u'"';
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("a failure of unknown kind");
    }
}

} // namespace halvreton::data
