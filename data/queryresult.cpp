#include "data/queryresult.h"

#include "common/conversion.h"
#include "data/dataerror.h"

#include <QDateTime>

namespace halvreton::data {

qsizetype QueryResult::columnIndex(const QString& name) const
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

DateTime zeroDateTime()
{
    return { QDate(1899, 12, 30), QTime(0, 0) };
}

namespace {

QString timeText(const QTime& time)
{
    if (!time.isValid())
        return {};
    QString text;
    text.reserve(12);
    appendTime(text, time);
    if (time.msec()) {
        text += u'.';
        appendDigits(text, time.msec(), 3);
    }
    return text;
}

// The ISO form, yyyy-MM-dd; Qt's own for what lies outside years 0 to 9999.
QString dateText(const QDate& date)
{
    if (!date.isValid() || date.year() < 0 || date.year() > 9999)
        return date.toString(Qt::ISODate);
    QString text;
    text.reserve(10);
    appendDate(text, date, u'-');
    return text;
}

} // namespace

QString valueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        return dateText(dateTime.date()) + u' ' + timeText(dateTime.time());
    }
    case QMetaType::QDate:
        return dateText(value.toDate());
    case QMetaType::QTime:
        return timeText(value.toTime());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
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
        break;
    }
    throw DataError(QStringLiteral("the value is not a date-time"));
}

} // namespace halvreton::data
