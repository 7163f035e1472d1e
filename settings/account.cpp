#include "settings/account.h"

#include "common/identity.h"

namespace halvreton::settings {

Q_LOGGING_CATEGORY(lcSettings, "halvreton.settings", QtInfoMsg)

Account resolveAccount(const QStringList& paths)
{
    SettingsFromFiles read = connectionSettingsFromFiles(paths);
    for (const QString& warning : std::as_const(read.warnings))
        qCWarning(lcSettings).noquote() << warning;
    return { read.settings, read.passwordFile, read.policy };
}

AccountWithPassword addPassword(Account account, std::chrono::milliseconds bound)
{
    AccountWithPassword result { std::move(account.settings), nullptr, account.policy };
    data::ConnectionSettings& settings = result.settings;
    const QString entry = keyringEntry(settings);
    if (!account.passwordFile.isEmpty()) {
        qCInfo(lcSettings).noquote() << QStringLiteral("the password of ") + entry
                + QStringLiteral(" comes from ") + account.passwordFile;
    } else {
        KeyringAnswer stored = readStoredPassword(settings, bound);
        if (stored.password) {
            settings.password = *stored.password;
            qCInfo(lcSettings).noquote() << QStringLiteral("the password of ") + entry
                    + QStringLiteral(" comes from ") + keyringPlace(entry);
        } else {
            QString problem = stored.problem;
            if (stored.late) {
                problem += QStringLiteral("; its answer is taken when it comes");
                QObject::connect(stored.late.get(), &LateKeyringAnswer::passwordArrived, [entry] {
                    qCInfo(lcSettings).noquote() << QStringLiteral("the desktop's keyring answered late: the "
                                                                   "password of ")
                            + entry + QStringLiteral(" is used from the next lookup or report on");
                });
            }
            qCWarning(lcSettings).noquote() << QStringLiteral("no password is set for the account ") + entry
                    + QStringLiteral(" (keyring: ") + problem + QStringLiteral("): store it with ")
                    + setPasswordCommand() + QStringLiteral(", or set password= in ")
                    + settingsFilePaths().value(0);
            result.lateAnswer = std::move(stored.late);
        }
    }
    // No password was said above; a blank at an end of the account is said here.
    if (!settings.password.isEmpty()) {
        if (const QString problem = data::credentialsProblem(settings); !problem.isEmpty())
            qCWarning(lcSettings).noquote() << problem;
    }
    return result;
}

AccountWithPassword loadAccount(std::chrono::milliseconds bound)
{
    return addPassword(resolveAccount(), bound);
}

} // namespace halvreton::settings
