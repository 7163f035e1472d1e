#pragma once

#include <QDate>
#include <QList>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <cstdint>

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

// A date, or a date and a time of day, as the server stores it. The parts are kept as numbers: a
// MySQL-dialect server keeps dates that no calendar has (2012-00-00, 2012-00-10), which a QDate
// cannot hold, and fractions of a second to the microsecond.
struct StoredDateTime {
    std::int16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    // The digits of a second's fraction the column keeps (0 to 9), and the fraction itself.
    std::uint8_t precision = 0;
    std::uint32_t nanoseconds = 0;
    bool hasTime = false; // false for a date alone

    friend bool operator==(const StoredDateTime&, const StoredDateTime&) = default;
};

// Values of a result holding a date, or a date and a time of day with a fraction of a second to the
// column's precision (digits), as stored.
QVariant storedDate(int year, int month, int day);
QVariant storedDateTime(int year, int month, int day, int hour, int minute, int second,
    std::uint32_t nanoseconds = 0, int precision = 0);

// The date-time zero: 30 December 1899 at midnight, what an absent date-time reads as.
DateTime zeroDateTime();

// The text that the program makes of a value, in the grids and wherever a field is read as text:
// a number as its decimal digits, an absent value as the empty text, a date as yyyy-MM-dd and a
// date-time as yyyy-MM-dd hh:mm:ss digit by digit as stored, with its fraction to as many digits as
// its column keeps (a whole second too; where the column says nothing, only a fraction it has), and
// a binary value as 0x followed by its bytes in hex.
QString valueText(const QVariant& value);

// A value read as a date-time; throws DataError when it is none.
DateTime valueDateTime(const QVariant& value);

} // namespace halvreton::data

Q_DECLARE_METATYPE(halvreton::data::StoredDateTime)
