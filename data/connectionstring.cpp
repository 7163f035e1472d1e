#include "data/connectionstring.h"

#include <QSettings>

namespace halvreton::data {

namespace {

QString quotedIfNeeded(const QString& value)
{
    if (!value.contains(u';') && !value.startsWith(u'"') && !value.startsWith(u'\''))
        return value;
    QString quoted = value;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Reads one value from position i, quoted or plain, and leaves i after it.
QString readValue(const QString& text, qsizetype& i)
{
    if (i < text.size() && (text.at(i) == u'"' || text.at(i) == u'\'')) {
        const QChar quote = text.at(i++);
        QString value;
        while (i < text.size()) {
            if (text.at(i) == quote) {
                if (i + 1 < text.size() && text.at(i + 1) == quote) {
                    value += quote;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            value += text.at(i++);
        }
        while (i < text.size() && text.at(i) != u';')
            ++i;
        return value;
    }
    const qsizetype end = text.indexOf(u';', i);
    const qsizetype stop = end < 0 ? text.size() : end;
    const QString value = text.mid(i, stop - i).trimmed();
    i = stop;
    return value;
}

} // namespace

ConnectionStringKeys parseConnectionString(const QString& connectionString)
{
    ConnectionStringKeys keys;
    qsizetype i = 0;
    while (i < connectionString.size()) {
        const qsizetype equals = connectionString.indexOf(u'=', i);
        const qsizetype semicolon = connectionString.indexOf(u';', i);
        if (equals < 0 || (semicolon >= 0 && semicolon < equals)) {
            // A piece without "=" carries no key; skip it.
            i = semicolon < 0 ? connectionString.size() : semicolon + 1;
            continue;
        }
        const QString key = connectionString.mid(i, equals - i).trimmed();
        i = equals + 1;
        while (i < connectionString.size() && connectionString.at(i) == u' ')
            ++i;
        keys.append({ key, readValue(connectionString, i) });
        ++i; // the ";" after the value
    }
    return keys;
}

QString composeConnectionString(const ConnectionStringKeys& keys)
{
    QStringList pieces;
    for (const auto& [key, value] : keys)
        pieces.append(key + u'=' + quotedIfNeeded(value));
    return pieces.join(u';');
}

QString connectionStringValue(const QString& connectionString, const QString& key)
{
    for (const auto& [name, value] : parseConnectionString(connectionString)) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString connectionStringFromSettings(QSettings& settings)
{
    static const QList<QPair<QString, QString>> settingOfKey = {
        { QStringLiteral("Data Source"), QStringLiteral("database/dataSource") },
        { QStringLiteral("User ID"), QStringLiteral("database/userName") },
        { QStringLiteral("Password"), QStringLiteral("database/password") },
    };
    ConnectionStringKeys keys = parseConnectionString(defaultConnectionString);
    for (auto& [key, value] : keys) {
        for (const auto& [connectionKey, settingKey] : settingOfKey) {
            if (key == connectionKey && settings.contains(settingKey))
                value = settings.value(settingKey).toString();
        }
    }
    // Unchanged settings give back the default string to the letter.
    return keys == parseConnectionString(defaultConnectionString) ? defaultConnectionString
                                                                  : composeConnectionString(keys);
}

QString withoutPassword(const QString& text, const QString& connectionString)
{
    const QString password = connectionStringValue(connectionString, QStringLiteral("Password"));
    if (password.isEmpty())
        return text;
    QString cleaned = text;
    cleaned.replace(password, QStringLiteral("********"));
    return cleaned;
}

} // namespace halvreton::data
