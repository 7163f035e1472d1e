#include "settings/coredumps.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace halvreton::settings {

void keepSecretsOutOfCoreFiles()
{
#ifdef Q_OS_UNIX
    // A core size of zero: the kernel writes no core file, and systemd-coredump stores none either.
    // The process can still be debugged by its user, which a crash report made by hand needs.
    rlimit none {};
    if (getrlimit(RLIMIT_CORE, &none) == 0) {
        none.rlim_cur = 0;
        setrlimit(RLIMIT_CORE, &none);
    }
#endif
    // Windows writes no dump of a crashed desktop program unless the machine's error reporting is set
    // up to collect full dumps, which is the administrator's choice.
}

} // namespace halvreton::settings
