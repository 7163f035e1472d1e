#include "data/queryresult.h"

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
    return time.toString(time.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
}

} // namespace

QString valueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        return dateTime.date().toString(Qt::ISODate) + u' ' + timeText(dateTime.time());
    }
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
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
