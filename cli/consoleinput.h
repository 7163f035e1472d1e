#pragma once

#include <QString>
#include <cstdio>
#include <optional>

namespace halvreton::cli {

// One line of standard input without its line end, none at the end of the input. When standard input
// is a terminal, the prompt goes to that terminal (also when standard error is redirected) and the
// typed characters are not echoed; the echo comes back however the reading ends, Ctrl-C included.
std::optional<QString> readSecretLine(const QString& prompt);

// Writes the text to the stream in the console's encoding, at once: a program that ends right after
// must not leave it in the C library's buffer.
void writeText(FILE* stream, const QString& text);

// Whether the stream is a terminal (a console on Windows).
bool isTerminal(FILE* stream);

// Whether the stream leads anywhere: not for a window program on Windows started without a console
// and without redirection.
bool isConnected(FILE* stream);

// Where the program's console shows text in a code page of its own (Windows): UTF-8 from now on, as
// the program writes it.
void useUtf8Console();

} // namespace halvreton::cli
