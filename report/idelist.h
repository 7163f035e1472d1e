#pragma once

#include <QString>
#include <QStringList>

namespace halvreton::report {

// The lines of an IDE list: the text split at its line breaks, where an empty last piece (after a
// final line break, or of an empty text) is no line.
QStringList ideListLines(const QString& text);

// A list read from a file or a pipe as the IDE list field holds it once pasted: the field ends a line
// at CR LF, CR, LF and the paragraph separator alike, and keeps "\n" alone.
QString ideListFromPastedText(QString text);

struct CheckedIdeList {
    // The list as it must read afterwards: every line that converts rewritten as a padded IDE, the
    // others as typed; sorted when accepted; the final line break kept where the text had one.
    QString text;
    // True when every line is a padded IDE (0 to 9,999,999) and the text is not empty.
    bool accepted = false;
    // The lines of the accepted list, in ascending order; empty when refused.
    QStringList ides;
    // The index of the first line that is no padded IDE, and how many are not; -1 and 0 when none is.
    qsizetype firstBadLine = -1;
    qsizetype badLines = 0;
};

// Checks, rewrites and orders a typed IDE list. A bad line never stops the pass: every line is
// visited, and a refused list keeps its typed order.
CheckedIdeList checkIdeList(const QString& text);

} // namespace halvreton::report
