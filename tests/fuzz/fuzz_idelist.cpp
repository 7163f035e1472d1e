// The IDE list pass and ordering: an accepted list is sorted padded IDEs, one for each typed line; a
// refused list keeps every line in its place, rewritten where it converts and as typed where not.

#include "common/conversion.h"
#include "common/text.h"
#include "fuzzinput.h"
#include "report/idelist.h"

#include <cstdlib>

using namespace halvreton;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString typed = test::fuzzText(data, size);
    const report::CheckedIdeList list = report::checkIdeList(typed);
    const QStringList typedLines = report::ideListLines(typed);
    const QStringList lines = report::ideListLines(list.text);
    if (lines.size() != typedLines.size())
        std::abort();

    bool allGood = !typed.isEmpty();
    for (const QString& line : typedLines) {
        try {
            allGood &= paddedIde(textToInt(line)).size() == 7;
        } catch (const ConversionError&) {
            allGood = false;
        }
    }
    if (list.accepted != allGood)
        std::abort();

    if (list.accepted) {
        if (list.ides != lines)
            std::abort();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).size() != 7 || !isAllDecimalDigits(lines.at(i)))
                std::abort();
            if (i > 0 && textToInt(lines.at(i - 1)) > textToInt(lines.at(i)))
                std::abort();
        }
    } else {
        if (!list.ides.isEmpty())
            std::abort();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QString expected = typedLines.at(i);
            try {
                expected = paddedIde(textToInt(typedLines.at(i)));
            } catch (const ConversionError&) {
            }
            if (lines.at(i) != expected)
                std::abort();
        }
    }
    return 0;
}
