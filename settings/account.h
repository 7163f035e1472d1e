#pragma once

#include "data/connectionsettings.h"
#include "settings/keyring.h"
#include "settings/settingsfiles.h"

#include <QLoggingCategory>
#include <chrono>
#include <memory>

namespace halvreton::settings {

// Where the account comes from, for whoever supports an operator: which source gave the password
// (never the password itself), and what in the settings keeps the account from logging in.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

// The account as the settings files give it: every key of the user's file over the machine's, and
// the password where a file sets one. Start-up and the command that stores a password both resolve
// it here. Each thing in the files that needs the user's attention gets a warning line.
struct Account {
    data::ConnectionSettings settings;
    QString passwordFile; // the file whose password counts; empty when no file sets one
    data::ConnectionPolicy policy;
};
Account resolveAccount(const QStringList& paths = settingsFilePaths());

// The account with its password: the file's, else the one the desktop's keyring holds for the
// account, waiting at most `bound`. Says where the password came from, or why there is none.
struct AccountWithPassword {
    data::ConnectionSettings settings;
    // Where the keyring's password arrives when it answers after the bound; none otherwise.
    std::unique_ptr<LateKeyringAnswer> lateAnswer;
    data::ConnectionPolicy policy;
};
AccountWithPassword addPassword(Account account, std::chrono::milliseconds bound = keyringBound);

// Both, as start-up wants them.
AccountWithPassword loadAccount(std::chrono::milliseconds bound = keyringBound);

} // namespace halvreton::settings
