#include "app/UMain.h"
#include "app/application.h"
#include "app/startup.h"
#include "cli/commandline.h"
#include "cli/consoleinput.h"
#include "data/datasource.h"
#include "data/diagnosticsfile.h"
#include "data/odbcbackend.h"
#include "settings/account.h"
#include "settings/coredumps.h"

using namespace halvreton;

int main(int argc, char** argv)
{
    settings::keepSecretsOutOfCoreFiles();
    // Where standard error reaches nobody (a window program on Windows), the reasons of failures also
    // go to a file of the user's own.
    if (const QString log = data::diagnosticsFilePath(); !log.isEmpty())
        data::writeDiagnosticsToFile(log);
#ifdef HALVRETON_CONSOLE_PROGRAM
    cli::useUtf8Console();
#endif
    if (cli::asksForACommand(argc, argv))
        return cli::runCommand(argc, argv);
    app::Application application(argc, argv);
    cli::refuseOtherArguments();
    const settings::AccountWithPassword account = settings::loadAccount();
    data::warnOfClearText(account.settings);
    data::OdbcBackend backend;
    const std::unique_ptr<TFMain> window = app::showMainWindow(backend, account.settings, account.policy);
    FMain = window.get();
    // A keyring that answers after start-up's wait: its password is used from the next operation on,
    // also when it came while the start-up lookup's box was shown.
    if (const settings::LateKeyringAnswer* late = account.lateAnswer.get()) {
        const auto takePassword = [&](const QString& password) {
            data::ConnectionSettings settings = account.settings;
            settings.password = password;
            window->takeConnectionSettings(settings);
        };
        if (late->password())
            takePassword(*late->password());
        QObject::connect(late, &settings::LateKeyringAnswer::passwordArrived, window.get(), takePassword);
    }
    const int status = application.exec();
    FMain = nullptr;
    return status;
}
