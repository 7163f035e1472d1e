#include "cli/setpassword.h"

#include "cli/consoleinput.h"
#include "common/wipe.h"
#include "settings/account.h"

#include <cstdio>

namespace halvreton::cli {

namespace {

// How long storing waits for the keyring, which may first ask the user to unlock it.
constexpr std::chrono::milliseconds storeBound { 60000 };

void say(FILE* stream, const QString& text)
{
    writeText(stream, QStringLiteral("halvreton: ") + text + u'\n');
}

} // namespace

int setPassword(const QStringList& arguments)
{
    if (!arguments.isEmpty()) {
        say(stderr,
            QStringLiteral("--set-password takes no argument: the password is read from standard input only "
                           "(one line; at a terminal it is not shown). An argument stays in the process list "
                           "and the shell's history: if it was the password, change it. Nothing stored"));
        return 2;
    }
    // The account as start-up resolves it; the password of the files decides nothing here but a word.
    const settings::Account account = settings::resolveAccount();
    const QString entry = settings::keyringEntry(account.settings);
    std::optional<QString> password = readSecretLine(QStringLiteral("Password of %1: ").arg(entry));
    if (!password || password->isEmpty()) {
        say(stderr, QStringLiteral("no password given; nothing stored"));
        return 2;
    }
    // The copy for the check shares the typed text; it lets go before that text is wiped.
    data::ConnectionSettings typed = account.settings;
    typed.password = *password;
    const QString problem = data::credentialsProblem(typed);
    typed.password.clear();
    if (!problem.isEmpty()) {
        wipe(*password);
        say(stderr, problem + QStringLiteral("; nothing stored"));
        return 2;
    }
    const settings::KeyringStore stored = settings::storePassword(account.settings, *password, storeBound);
    wipe(*password);
    switch (stored.outcome) {
    case settings::KeyringStore::Outcome::Refused:
        say(stderr, QStringLiteral("the desktop's keyring did not store the password: ") + stored.problem);
        return 1;
    case settings::KeyringStore::Outcome::Unconfirmed:
        say(stderr,
            QStringLiteral("the desktop's keyring did not confirm within %1 s that it stored the password (")
                    .arg(storeBound.count() / 1000)
                + stored.problem
                + QStringLiteral(
                    "); it may still store it when it answers. Run the command again to be sure"));
        return 1;
    case settings::KeyringStore::Outcome::Stored:
        break;
    }
    say(stdout,
        QStringLiteral(
            "stored the password of %1 in %2; the program reads it from there when no settings file sets one")
            .arg(entry, settings::keyringPlace(entry)));
    if (!account.passwordFile.isEmpty()) {
        say(stderr,
            account.passwordFile
                + QStringLiteral(" sets a password, which the program uses instead of the keyring's: remove "
                                 "the password line from that file for the stored one to count"));
    }
    return 0;
}

} // namespace halvreton::cli
