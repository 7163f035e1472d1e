#include "common/text.h"

#include "common/conversion.h"

#include <algorithm>

namespace halvreton {

namespace {
bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}
} // namespace

QString trimControlAndBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlankOrControl(text.at(first)))
        ++first;
    while (last > first && isBlankOrControl(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

bool isAllDecimalDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(), isDecimalDigit);
}

QString paddedIde(std::int64_t ide)
{
    return formatDigits(ide, 7);
}

} // namespace halvreton
