#include "app/startup.h"

#include "app/UMain.h"
#include "app/passwordstore.h"
#include "data/diagnostics.h"

#include <QCoreApplication>
#include <QFile>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>

namespace halvreton::app {

namespace {

// A settings file that holds the password says so when others can read it: the user's file when
// anyone but its owner can, the machine's when every user of the machine can. Windows keeps a
// user's settings in a folder of the user's own, which these permission bits do not describe.
void warnWhenReadableByOthers(const QString& path, bool usersOwn)
{
#ifdef Q_OS_UNIX
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    if (usersOwn && (permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther))) {
        qCWarning(data::lcSettings).noquote() << path
                + QStringLiteral(" holds the database password and others can read it: chmod 600 ") + path;
    } else if (!usersOwn && (permissions & QFileDevice::ReadOther)) {
        qCWarning(data::lcSettings).noquote() << path
                + QStringLiteral(" holds the database password and every user of this machine can read it: "
                                 "chmod 640 ")
                + path + QStringLiteral(" and give it to the operators' group (chgrp)");
    }
#else
    Q_UNUSED(path);
    Q_UNUSED(usersOwn);
#endif
}

} // namespace

QStringList settingsFilePaths()
{
    // Where Qt's own settings look for them. The files are read as written, not through QSettings,
    // which takes an unquoted comma for a list and a semicolon for a comment.
    const QString file = u'/' + QCoreApplication::organizationName() + u'/'
        + QCoreApplication::applicationName() + QStringLiteral(".conf");
    QStringList paths;
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        paths.append(folder + file);
    return paths;
}

QString settingsFilePath()
{
    return settingsFilePaths().value(0);
}

data::ConnectionSettings loadConnectionSettings(std::chrono::milliseconds bound)
{
    const QStringList paths = settingsFilePaths();
    data::SettingsFromFiles read = data::connectionSettingsFromFiles(paths);
    data::ConnectionSettings& settings = read.settings;
    if (!read.passwordFile.isEmpty()) {
        warnWhenReadableByOthers(read.passwordFile, read.passwordFile == paths.value(0));
    } else {
        const KeyringAnswer stored = readStoredPassword(settings, bound);
        if (stored.password) {
            settings.password = *stored.password;
        } else {
            qCWarning(data::lcSettings).noquote() << QStringLiteral("no password is set for the account ")
                    + keyringEntry(settings) + QStringLiteral(" (keyring: ") + stored.problem
                    + QStringLiteral("): store it with \"halvreton --set-password\", or set password= in ")
                    + paths.value(0);
        }
    }
    if (const QString problem = data::credentialsProblem(settings); !problem.isEmpty())
        qCWarning(data::lcSettings).noquote() << problem;
    return settings;
}

std::unique_ptr<TFMain> showMainWindow(data::Backend& backend)
{
    auto window = std::make_unique<TFMain>(backend, loadConnectionSettings());
    const QRect screen = window->screen()->availableGeometry();
    window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window->size(), screen));
    window->show();
    return window;
}

} // namespace halvreton::app
