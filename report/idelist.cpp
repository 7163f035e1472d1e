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

QString ideListFromPastedText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Also the field's frame markers, which no list holds, so that none is read otherwise than there.
    for (const QChar lineEnd :
        { QChar(u'\r'), QChar(QChar::ParagraphSeparator), QChar(0xfdd0), QChar(0xfdd1) })
        text.replace(lineEnd, u'\n');
    return text;
}

CheckedIdeList checkIdeList(const QString& text)
{
    CheckedIdeList list;
    QStringList lines = ideListLines(text);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString& line = lines[i];
        bool valid = false;
        try {
            line = paddedIde(textToInt(line));
            // At least 7 digits are written, and a "-" before a negative value, so exactly 7
            // characters means 0 to 9,999,999.
            valid = line.size() == 7;
        } catch (const ConversionError&) {
        }
        if (!valid && list.badLines++ == 0)
            list.firstBadLine = i;
    }

    list.accepted = list.badLines == 0 && !text.isEmpty();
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
