#include "common/conversion.h"

#include "common/text.h"

#include <iterator>
#include <limits>

namespace halvreton {

ConversionError::ConversionError(const QString& text)
    : std::runtime_error("not an integer")
    , m_text(text)
{
}

namespace {

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Length of the hexadecimal prefix at position i, or 0 when there is none.
qsizetype hexPrefixLength(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c == u'$' || c == u'x' || c == u'X')
        return 1;
    if (c == u'0' && i + 1 < text.size() && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X'))
        return 2;
    return 0;
}

} // namespace

std::int32_t textToInt(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    if (i == text.size())
        throw ConversionError(text);

    if (const qsizetype prefix = hexPrefixLength(text, i)) {
        i += prefix;
        if (i == text.size())
            throw ConversionError(text);
        std::uint64_t pattern = 0;
        for (; i < text.size(); ++i) {
            const int digit = hexDigitValue(text.at(i));
            if (digit < 0)
                throw ConversionError(text);
            pattern = pattern * 16 + std::uint64_t(digit);
            if (pattern > std::numeric_limits<std::uint32_t>::max())
                throw ConversionError(text);
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(pattern));
    }

    bool negative = false;
    if (text.at(i) == u'+' || text.at(i) == u'-') {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i == text.size())
        throw ConversionError(text);
    // The magnitude may reach 2^31 for the one negative value without a positive twin.
    const std::int64_t limit = negative ? std::int64_t(1) << 31 : (std::int64_t(1) << 31) - 1;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (!isDecimalDigit(text.at(i)))
            throw ConversionError(text);
        magnitude = magnitude * 10 + (text.at(i).unicode() - u'0');
        if (magnitude > limit)
            throw ConversionError(text);
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

void appendDigits(QString& text, std::int64_t value, int minDigits)
{
    // The magnitude of the smallest 64-bit value does not fit a signed 64-bit integer.
    std::uint64_t magnitude = value < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(value)
                                        : static_cast<std::uint64_t>(value);
    char16_t digits[20];
    qsizetype count = 0;
    do {
        digits[std::size(digits) - ++count] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        text += u'-';
    for (qsizetype zeros = minDigits - count; zeros > 0; --zeros)
        text += u'0';
    text.append(QStringView(digits + std::size(digits) - count, count));
}

namespace {

void putTwoDigits(char16_t* out, int value)
{
    out[0] = char16_t(u'0' + value / 10);
    out[1] = char16_t(u'0' + value % 10);
}

} // namespace

void appendDate(QString& text, int year, int month, int day, QChar separator)
{
    if (year < 0 || year > 9999 || month < 0 || month > 99 || day < 0 || day > 99) {
        appendDigits(text, year, 4);
        text += separator;
        appendDigits(text, month, 2);
        text += separator;
        appendDigits(text, day, 2);
        return;
    }
    // The common case written at once: a grid or a report writes thousands of them.
    char16_t digits[10];
    putTwoDigits(digits, year / 100);
    putTwoDigits(digits + 2, year % 100);
    digits[4] = separator.unicode();
    putTwoDigits(digits + 5, month);
    digits[7] = separator.unicode();
    putTwoDigits(digits + 8, day);
    text.append(QStringView(digits, std::size(digits)));
}

void appendDate(QString& text, const QDate& date, QChar separator)
{
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    appendDate(text, year, month, day, separator);
}

void appendTime(QString& text, int hour, int minute, int second)
{
    if (hour < 0 || hour > 99 || minute < 0 || minute > 99 || second < 0 || second > 99) {
        appendDigits(text, hour, 2);
        text += u':';
        appendDigits(text, minute, 2);
        text += u':';
        appendDigits(text, second, 2);
        return;
    }
    char16_t digits[8];
    putTwoDigits(digits, hour);
    digits[2] = u':';
    putTwoDigits(digits + 3, minute);
    digits[5] = u':';
    putTwoDigits(digits + 6, second);
    text.append(QStringView(digits, std::size(digits)));
}

void appendTime(QString& text, const QTime& time)
{
    const int seconds = time.msecsSinceStartOfDay() / 1000;
    appendTime(text, seconds / 3600, seconds / 60 % 60, seconds % 60);
}

QString formatDigits(std::int64_t value, int minDigits)
{
    QString text;
    appendDigits(text, value, minDigits);
    return text;
}

} // namespace halvreton
