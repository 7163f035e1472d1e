#pragma once

#include <QString>
#include <optional>

namespace halvreton::app {

// One line of standard input without its line end, none at the end of the input. When standard input
// is a terminal, the prompt goes to standard error first and the typed characters are not echoed.
std::optional<QString> readSecretLine(const QString& prompt);

} // namespace halvreton::app
