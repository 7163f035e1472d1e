#include "data/connectionsettings.h"

#include <QFile>
#include <QStringView>

namespace halvreton::data {

namespace {

// The escapes that a quoted value may hold, as Qt's own settings writer writes them.
QString unquoted(QStringView quoted)
{
    QString value;
    value.reserve(quoted.size());
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        QChar c = quoted.at(i);
        if (c == u'\\' && i + 1 < quoted.size()) {
            const QChar escaped = quoted.at(++i);
            switch (escaped.unicode()) {
            case u'n':
                c = u'\n';
                break;
            case u't':
                c = u'\t';
                break;
            case u'r':
                c = u'\r';
                break;
            default:
                c = escaped;
                break;
            }
        }
        value += c;
    }
    return value;
}

QString valueAsWritten(QStringView written)
{
    const QStringView value = written.trimmed();
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        return unquoted(value.sliced(1, value.size() - 2));
    return value.toString();
}

void readSeconds(const QString& text, int& seconds)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok && value >= 1)
        seconds = value;
}

// Sets the keys the text holds; tells whether it holds a password.
bool readSettingsText(const QString& text, ConnectionSettings& settings)
{
    bool password = false;
    QString group;
    QStringView rest(text);
    // A byte-order mark, as some editors write one.
    if (rest.startsWith(QChar(0xfeff)))
        rest = rest.sliced(1);
    for (QStringView line : rest.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.front() == u';' || line.front() == u'#')
            continue;
        if (line.front() == u'[' && line.back() == u']') {
            group = line.sliced(1, line.size() - 2).trimmed().toString();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || group != u"database")
            continue;
        const QStringView key = line.first(equals).trimmed();
        const QString value = valueAsWritten(line.sliced(equals + 1));
        if (key == u"dataSource")
            settings.dataSource = value;
        else if (key == u"userName")
            settings.userName = value;
        else if (key == u"password") {
            settings.password = value;
            password = true;
        } else if (key == u"connectTimeout")
            readSeconds(value, settings.connectTimeout);
        else if (key == u"statementTimeout")
            readSeconds(value, settings.statementTimeout);
    }
    return password;
}

// The text of a settings file; empty when there is none or it cannot be read.
QString settingsFileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

ConnectionSettings connectionSettingsFromText(const QString& text)
{
    ConnectionSettings settings;
    readSettingsText(text, settings);
    return settings;
}

ConnectionSettings connectionSettingsFromFile(const QString& path)
{
    return connectionSettingsFromText(settingsFileText(path));
}

SettingsFromFiles connectionSettingsFromFiles(const QStringList& paths)
{
    SettingsFromFiles read;
    for (auto path = paths.crbegin(); path != paths.crend(); ++path) {
        if (readSettingsText(settingsFileText(*path), read.settings))
            read.passwordFile = *path;
    }
    return read;
}

QString credentialsProblem(const ConnectionSettings& settings)
{
    const auto blankAtAnEnd = [](const QString& value) {
        return !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    };
    if (blankAtAnEnd(settings.userName))
        return QStringLiteral("the setting database/userName begins or ends with a blank, which the ODBC "
                              "driver drops: no such account can log in");
    if (blankAtAnEnd(settings.password))
        return QStringLiteral("the setting database/password begins or ends with a blank, which the ODBC "
                              "driver drops: no such password can log in");
    return {};
}

namespace {

bool partOfAWord(const QString& text, qsizetype at)
{
    return at >= 0 && at < text.size() && text.at(at).isLetterOrNumber();
}

QString withoutWhole(const QString& text, const QString& value)
{
    QString cleaned;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(value); at >= 0; at = text.indexOf(value, at + 1)) {
        const qsizetype end = at + value.size();
        if (partOfAWord(text, at - 1) || partOfAWord(text, end))
            continue;
        cleaned += QStringView(text).sliced(copied, at - copied);
        cleaned += QStringLiteral("********");
        copied = end;
        at = end - 1;
    }
    if (copied == 0)
        return text;
    cleaned += QStringView(text).sliced(copied);
    return cleaned;
}

} // namespace

QString withoutPassword(const QString& text, const ConnectionSettings& settings)
{
    if (settings.password.isEmpty())
        return text;
    QString escaped = settings.password;
    escaped.replace(u'}', QStringLiteral("}}"));
    return withoutWhole(withoutWhole(text, escaped), settings.password);
}

} // namespace halvreton::data
