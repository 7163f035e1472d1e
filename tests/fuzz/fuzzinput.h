#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

namespace halvreton::test {

// Fuzz bytes as text: with an even first byte every byte is one character (Latin-1), so blanks,
// controls, signs and digits come often; with an odd one the rest is read as UTF-16, so any
// character can come.
inline QString fuzzText(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return {};
    if (data[0] % 2 == 0)
        return QString::fromLatin1(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    return QString(reinterpret_cast<const QChar*>(data + 1), qsizetype((size - 1) / 2));
}

} // namespace halvreton::test
