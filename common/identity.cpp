#include "common/identity.h"

#include <QCoreApplication>
#include <QDir>

namespace halvreton {

void setApplicationIdentity()
{
    // The application name only: a display name would be appended to every window caption on X11.
    QCoreApplication::setApplicationName(programName);
    QCoreApplication::setOrganizationName(programName);
    QCoreApplication::setApplicationVersion(QStringLiteral(HALVRETON_VERSION));
}

QString setPasswordCommand()
{
#ifdef Q_OS_WIN
    // PowerShell runs a quoted path only after "&", which cmd refuses.
    return u'"'
        + QDir::toNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/halvreton.com"))
        + QStringLiteral("\" --set-password in a command prompt (cmd)");
#else
    return QStringLiteral("halvreton --set-password");
#endif
}

} // namespace halvreton
