#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace halvreton::data {
struct ConnectionSettings;
}

namespace halvreton::app {

// The desktop's keyring (the Secret Service on Linux, the Credential Manager on Windows), through
// QtKeychain. A password is kept under the program's name and the account at its data source.

// The keyring's name for the account of these settings: user name, "@", data source.
QString keyringEntry(const data::ConnectionSettings& settings);

struct KeyringAnswer {
    std::optional<QString> password; // none when nothing is stored or the keyring did not answer
    QString problem; // why there is none, for the diagnostic line; empty when a password came
};

// The password stored for the account of these settings. Waits at most `bound`: a session without a
// keyring, or one that does not answer, gives none.
KeyringAnswer readStoredPassword(const data::ConnectionSettings& settings, std::chrono::milliseconds bound);

// Stores the password for the account of these settings; the keyring's reason when it did not.
QString storePassword(
    const data::ConnectionSettings& settings, const QString& password, std::chrono::milliseconds bound);

} // namespace halvreton::app
