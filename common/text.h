#pragma once

#include <QString>
#include <cstdint>

namespace halvreton {

// Stands for an identifier or a value that is absent or not found.
inline const QString dashMarker = QStringLiteral("-");

// Removes every leading and trailing character whose code is 32 or less.
QString trimControlAndBlanks(const QString& text);

// True for the ASCII digits 0-9 only.
inline bool isDecimalDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// True when every character is a decimal digit 0-9; the empty text passes.
bool isAllDecimalDigits(const QString& text);

// An IDE written with at least 7 digits and leading zeros ("0000042").
QString paddedIde(std::int64_t ide);

} // namespace halvreton
