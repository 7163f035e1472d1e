#include "data/dataerror.h"

namespace halvreton::data {

DataError::DataError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

} // namespace halvreton::data
