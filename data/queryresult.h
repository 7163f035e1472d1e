#pragma once

#include <QDate>
#include <QList>
#include <QStringList>
#include <QTime>
#include <QVariant>

namespace halvreton::data {

// A whole result as it came from the server: the column names in select-list order and every row.
struct QueryResult {
    QStringList columns;
    QList<QVariantList> rows;

    // The index of a column by name, compared without regard to case; -1 when the result lacks it.
    qsizetype columnIndex(const QString& name) const;
};

// A calendar date and a time of day, kept apart so that no time zone can move or void them.
struct DateTime {
    QDate date;
    QTime time;
    friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The date-time zero: 30 December 1899 at midnight, what an absent date-time reads as.
DateTime zeroDateTime();

// The text that the program makes of a value, in the grids and wherever a field is read as text:
// a number as its decimal digits, an absent value as the empty text.
QString valueText(const QVariant& value);

// A value read as a date-time; throws DataError when it is none.
DateTime valueDateTime(const QVariant& value);

} // namespace halvreton::data
