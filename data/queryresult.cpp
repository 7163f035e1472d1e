#include "data/queryresult.h"

#include "common/conversion.h"
#include "data/dataerror.h"

namespace halvreton::data {

qsizetype QueryResult::columnIndex(const QString& name) const
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // Folded case keeps the length, and the server nearly always gives the name as asked: the
        // case tables are consulted only for a name of the same length spelt otherwise.
        const QString& column = columns.at(i);
        if (column.size() == name.size()
            && (column == name || column.compare(name, Qt::CaseInsensitive) == 0))
            return i;
    }
    return -1;
}

DateTime zeroDateTime()
{
    return { QDate(1899, 12, 30), QTime(0, 0) };
}

QVariant storedDate(int year, int month, int day)
{
    StoredDateTime stored;
    stored.year = std::int16_t(year);
    stored.month = std::uint8_t(month);
    stored.day = std::uint8_t(day);
    return QVariant::fromValue(stored);
}

QVariant storedDateTime(
    int year, int month, int day, int hour, int minute, int second, std::uint32_t nanoseconds, int precision)
{
    StoredDateTime stored;
    stored.year = std::int16_t(year);
    stored.month = std::uint8_t(month);
    stored.day = std::uint8_t(day);
    stored.hour = std::uint8_t(hour);
    stored.minute = std::uint8_t(minute);
    stored.second = std::uint8_t(second);
    stored.precision = std::uint8_t(precision);
    stored.nanoseconds = nanoseconds;
    stored.hasTime = true;
    return QVariant::fromValue(stored);
}

namespace {

void appendStoredText(QString& text, const StoredDateTime& stored)
{
    text.reserve(stored.hasTime ? 20 + stored.precision : 10);
    appendDate(text, stored.year, stored.month, stored.day, u'-');
    if (!stored.hasTime)
        return;
    text += u' ';
    appendTime(text, stored.hour, stored.minute, stored.second);
    // A column that keeps fractions shows as many digits as it keeps, as the server writes them, also
    // for a whole second: values of one column line up. One that says nothing of its fraction shows
    // it to the nanosecond, without trailing zeros, and none for a whole second.
    if (stored.nanoseconds == 0 && stored.precision == 0)
        return;
    int digits = stored.precision > 0 && stored.precision <= 9 ? stored.precision : 9;
    std::uint32_t fraction = stored.nanoseconds;
    for (int cut = 9 - digits; cut > 0; --cut)
        fraction /= 10;
    if (stored.precision == 0) {
        while (digits > 1 && fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
    }
    text += u'.';
    appendDigits(text, fraction, digits);
}

const StoredDateTime* storedDateTimeOf(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<StoredDateTime>()
        ? static_cast<const StoredDateTime*>(value.constData())
        : nullptr;
}

} // namespace

QString valueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (const StoredDateTime* stored = storedDateTimeOf(value)) {
        QString text;
        appendStoredText(text, *stored);
        return text;
    }
    switch (value.typeId()) {
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex().toUpper());
    default:
        return value.toString();
    }
}

DateTime valueDateTime(const QVariant& value)
{
    if (value.isNull())
        return zeroDateTime();
    if (const StoredDateTime* stored = storedDateTimeOf(value)) {
        const QDate date(stored->year, stored->month, stored->day);
        const QTime time(stored->hour, stored->minute, stored->second, int(stored->nanoseconds / 1000000));
        if (date.isValid() && time.isValid())
            return { date, time };
    }
    throw DataError(QStringLiteral("the value is not a date-time: ") + valueText(value));
}

} // namespace halvreton::data
