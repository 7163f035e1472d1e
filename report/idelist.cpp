#include "report/idelist.h"

#include "common/conversion.h"
#include "common/text.h"

#include <algorithm>

namespace halvreton::report {

QStringList ideListLines(const QString& text)
{
    // The text field ends its lines with "\n" alone; any other control character is part of a line
    // (and makes it a bad one).
    QStringList lines = text.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

IdeList normaliseIdeList(const QString& text)
{
    QStringList lines = ideListLines(text);
    bool valid = true;
    for (QString& line : lines) {
        try {
            line = paddedIde(textToInt(line));
            // At least 7 digits are written, and a "-" before a negative value, so exactly 7
            // characters means 0 to 9,999,999.
            if (line.size() > 7)
                valid = false;
        } catch (const ConversionError&) {
            valid = false;
        }
    }

    IdeList list;
    list.accepted = valid && !text.isEmpty();
    if (list.accepted) {
        // Padded IDEs of equal length sort as text exactly as they sort as numbers.
        std::sort(lines.begin(), lines.end());
        list.ides = lines;
    }
    const bool endsWithBreak = !lines.isEmpty() && text.endsWith(u'\n');
    list.text = lines.join(u'\n') + (endsWithBreak ? QStringLiteral("\n") : QString());
    return list;
}

} // namespace halvreton::report
