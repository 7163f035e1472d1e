#include "settings/settingsfiles.h"

#include "common/identity.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringView>
#include <limits>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace halvreton::settings {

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

void readWholeNumber(const QString& text, int& number, int least, int most = std::numeric_limits<int>::max())
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (ok && value >= least && value <= most)
        number = value;
}

void readSeconds(const QString& text, int& seconds)
{
    readWholeNumber(text, seconds, 1);
}

// A switch written by hand. Anything but a plain "off" requires encryption: a value mistyped must not
// let the link go in clear text. "Off" turns nothing off that another file turned on: no file can
// weaken what the machine's file asks for.
void readTlsRequired(const QString& text, bool& required, QStringList& warnings)
{
    const QString value = text.toLower();
    if (QStringList { "false", "no", "off", "0" }.contains(value))
        return;
    required = true;
    if (!QStringList { "true", "yes", "on", "1" }.contains(value))
        warnings.append(QStringLiteral("the setting database/tlsRequired=") + text
            + QStringLiteral(" is neither true nor false: encryption is required"));
}

// What a file's text says of the password.
enum class PasswordSetting { Absent, Empty, Set };

// Sets the keys the text holds.
PasswordSetting readSettingsText(const QString& text, data::ConnectionSettings& settings,
    data::ConnectionPolicy& policy, QStringList& warnings)
{
    PasswordSetting password = PasswordSetting::Absent;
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
        if (key == u"dataSource") {
            settings.dataSource = value;
        } else if (key == u"userName") {
            settings.userName = value;
        } else if (key == u"password") {
            // An empty value is how a password is left out by hand; it must not hide the next source.
            if (!value.isEmpty()) {
                settings.password = value;
                password = PasswordSetting::Set;
            } else if (password == PasswordSetting::Absent) {
                password = PasswordSetting::Empty;
            }
        } else if (key == u"connectTimeout") {
            readSeconds(value, settings.connectTimeout);
        } else if (key == u"statementTimeout") {
            readSeconds(value, settings.statementTimeout);
        } else if (key == u"tlsCaFile" || key == u"tlsFingerprint") {
            // An empty value leaves the other files' setting, as for the password: a user's file
            // cannot take away the verification the machine's asks for.
            if (!value.isEmpty())
                (key == u"tlsCaFile" ? settings.tlsCaFile : settings.tlsFingerprint) = value;
        } else if (key == u"tlsRequired") {
            readTlsRequired(value, settings.tlsRequired, warnings);
        } else if (key == u"idleTimeout") {
            readWholeNumber(value, policy.idleTimeout, 1, data::ConnectionPolicy::longestIdleTimeout);
        } else if (key == u"reportConnections") {
            readWholeNumber(
                value, policy.reportConnections, 1, data::ConnectionPolicy::mostReportConnections);
        }
    }
    return password;
}

struct FileRead {
    QString text;
    // Why a file that exists could not be read; empty when it was read or does not exist.
    QString problem;
    // The permission bits of the file that was read, from its open handle: a name can point at
    // another file by the time it is looked up again.
    std::optional<unsigned> mode;
};

FileRead readFile(const QString& path)
{
    FileRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists())
            read.problem = file.errorString();
        return read;
    }
#ifdef Q_OS_UNIX
    struct stat status { };
    if (fstat(file.handle(), &status) == 0)
        read.mode = unsigned(status.st_mode);
#endif
    read.text = QString::fromUtf8(file.readAll());
    if (file.error() != QFileDevice::NoError)
        read.problem = file.errorString();
    return read;
}

// A file that holds the password, when others can read it: the user's file when anyone but its owner
// can, the machine's when every user of the machine can. Windows keeps a user's settings in a folder
// of the user's own; its machine's folder under ProgramData is there for every user to read.
QString readableByOthers(const QString& path, const FileRead& read, bool usersOwn)
{
#ifdef Q_OS_WIN
    Q_UNUSED(read);
    if (!usersOwn)
        return path
            + QStringLiteral(
                " holds the database password and every user of this computer can read it: remove it "
                "from there and store it in each user's Credential Manager with ")
            + setPasswordCommand();
#endif
#ifdef Q_OS_UNIX
    if (!read.mode)
        return {};
    if (usersOwn && (*read.mode & (S_IRGRP | S_IROTH)))
        return path + QStringLiteral(" holds the database password and others can read it: chmod 600 ")
            + path;
    if (!usersOwn && (*read.mode & S_IROTH))
        return path
            + QStringLiteral(
                " holds the database password and every user of this machine can read it: chmod 640 ")
            + path + QStringLiteral(" and give it to the operators' group (chgrp)");
#endif
    return {};
}

} // namespace

QStringList settingsFilePaths()
{
    // Where Qt's own settings look for them. The files are read as written, not through QSettings,
    // which takes an unquoted comma for a list and a semicolon for a comment. Written as the platform
    // writes paths, for the lines that name them.
    const QString file = u'/' + programName + u'/' + programName + QStringLiteral(".conf");
    QStringList paths;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        paths.append(QDir::toNativeSeparators(folder + file));
    return paths;
}

data::ConnectionSettings connectionSettingsFromText(const QString& text)
{
    data::ConnectionSettings settings;
    data::ConnectionPolicy policy;
    QStringList warnings;
    readSettingsText(text, settings, policy, warnings);
    return settings;
}

data::ConnectionPolicy connectionPolicyFromText(const QString& text)
{
    data::ConnectionSettings settings;
    data::ConnectionPolicy policy;
    QStringList warnings;
    readSettingsText(text, settings, policy, warnings);
    return policy;
}

SettingsFromFiles connectionSettingsFromFiles(const QStringList& paths, qsizetype usersOwn)
{
    SettingsFromFiles result;
    // The machine's files first, so that every key of a more important file overrides theirs.
    for (qsizetype i = paths.size() - 1; i >= 0; --i) {
        const QString& path = paths.at(i);
        const FileRead read = readFile(path);
        if (!read.problem.isEmpty()) {
            result.warnings.prepend(path + QStringLiteral(" cannot be read (") + read.problem
                + QStringLiteral("): none of its settings are used"));
            continue;
        }
        QStringList warnings;
        const PasswordSetting password
            = readSettingsText(read.text, result.settings, result.policy, warnings);
        for (const QString& warning : std::as_const(warnings))
            result.warnings.prepend(path + QStringLiteral(": ") + warning);
        switch (password) {
        case PasswordSetting::Set:
            result.passwordFile = path;
            if (const QString warning = readableByOthers(path, read, i < usersOwn); !warning.isEmpty())
                result.warnings.prepend(warning);
            break;
        case PasswordSetting::Empty:
            result.warnings.prepend(path
                + QStringLiteral(
                    " sets an empty password, which counts as none: the password comes from "
                    "the next source (the machine's settings file, then the desktop's keyring)"));
            break;
        case PasswordSetting::Absent:
            break;
        }
    }
    return result;
}

} // namespace halvreton::settings
