#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <cstdint>
#include <stdexcept>

namespace halvreton {

// Raised when a text is not an integer in the program's notation.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString& text);
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// Reads a signed 32-bit integer: leading blanks (character 32 only), then either an optional sign
// directly followed by decimal digits, or one of the prefixes "$", "x", "X", "0x", "0X" followed by
// hexadecimal digits (a 32-bit pattern taken as signed). Nothing may follow the last digit.
// Throws ConversionError on anything else.
std::int32_t textToInt(const QString& text);

// Writes value in decimal with at least minDigits digits, filled with leading zeros; a longer value
// keeps all its digits and a negative one gets "-" before them (formatDigits(-5, 7) is "-0000005").
QString formatDigits(std::int64_t value, int minDigits);
// The same, written at the end of `text`: dates and times are put together without a text per field.
void appendDigits(QString& text, std::int64_t value, int minDigits);
// A date as year, month and day (4, 2 and 2 digits) with `separator` between them, and a time of day
// as hh:mm:ss (no time reads as midnight), written at the end of `text` digit by digit: Qt's format
// strings are parsed anew at every call, which costs more than a grid's or a report's other work for
// the value.
void appendDate(QString& text, const QDate& date, QChar separator);
void appendTime(QString& text, const QTime& time);
// The same from the parts as numbers, for dates no calendar has (2012-00-00), as a server may keep.
void appendDate(QString& text, int year, int month, int day, QChar separator);
void appendTime(QString& text, int hour, int minute, int second);

} // namespace halvreton
