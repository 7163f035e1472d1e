#include "common/identity.h"

#include <QCoreApplication>

namespace halvreton {

void setApplicationIdentity()
{
    // The application name only: a display name would be appended to every window caption on X11.
    QCoreApplication::setApplicationName(programName);
    QCoreApplication::setOrganizationName(programName);
    QCoreApplication::setApplicationVersion(QStringLiteral(HALVRETON_VERSION));
}

} // namespace halvreton
