#pragma once

#include <QLoggingCategory>
#include <QString>

namespace halvreton::data {

// The program's diagnostics for whoever supports an operator: the reason of every failure and each
// renewed connection, on standard error (which a desktop session hands to the user's journal).
Q_DECLARE_LOGGING_CATEGORY(lcData)

// Inside a catch block: the reason of the failure being handled, as one line for support.
QString currentFailureReason();

} // namespace halvreton::data
