#include "data/queryresult.h"

#include "common/conversion.h"
#include "data/dataerror.h"

#include <QDateTime>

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

namespace {

void appendTimeText(QString& text, const QTime& time)
{
    if (!time.isValid())
        return;
    appendTime(text, time);
    if (time.msec()) {
        text += u'.';
        appendDigits(text, time.msec(), 3);
    }
}

// The ISO form, yyyy-MM-dd; Qt's own for what lies outside years 1 to 9999 (none for no date).
void appendDateText(QString& text, const QDate& date)
{
    // An invalid date's year is 0.
    if (date.year() < 1 || date.year() > 9999)
        text += date.toString(Qt::ISODate);
    else
        appendDate(text, date, u'-');
}

void appendStoredText(QString& text, const StoredDateTime& stored)
{
    text.reserve(stored.hasTime ? 20 + stored.precision : 10);
    appendDate(text, stored.year, stored.month, stored.day, u'-');
    if (!stored.hasTime)
        return;
    text += u' ';
    appendTime(text, stored.hour, stored.minute, stored.second);
    if (stored.nanoseconds == 0)
        return;
    // A column that says nothing of its fraction shows it to the nanosecond, without trailing zeros.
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

const QString notADateTime = QStringLiteral("the value is not a date-time: ");

} // namespace

QString valueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    QString text;
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        text.reserve(23);
        appendDateText(text, dateTime.date());
        text += u' ';
        appendTimeText(text, dateTime.time());
        return text;
    }
    case QMetaType::QDate:
        appendDateText(text, value.toDate());
        return text;
    case QMetaType::QTime:
        appendTimeText(text, value.toTime());
        return text;
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex().toUpper());
    default:
        if (value.metaType() == QMetaType::fromType<StoredDateTime>()) {
            appendStoredText(text, *static_cast<const StoredDateTime*>(value.constData()));
            return text;
        }
        return value.toString();
    }
}

DateTime valueDateTime(const QVariant& value)
{
    if (value.isNull())
        return zeroDateTime();
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        // The parts, not the QDateTime itself: a local time inside a daylight-saving gap is no valid
        // QDateTime, though its date and time are what the database holds.
        const QDateTime dateTime = value.toDateTime();
        if (dateTime.date().isValid() && dateTime.time().isValid())
            return { dateTime.date(), dateTime.time() };
        break;
    }
    case QMetaType::QDate:
        if (value.toDate().isValid())
            return { value.toDate(), QTime(0, 0) };
        break;
    default:
        if (value.metaType() == QMetaType::fromType<StoredDateTime>()) {
            const auto& stored = *static_cast<const StoredDateTime*>(value.constData());
            const QDate date(stored.year, stored.month, stored.day);
            const QTime time(stored.hour, stored.minute, stored.second, int(stored.nanoseconds / 1000000));
            if (date.isValid() && time.isValid())
                return { date, time };
        }
        break;
    }
    throw DataError(notADateTime + valueText(value));
}

} // namespace halvreton::data
