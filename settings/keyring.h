#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace halvreton::data {
struct ConnectionSettings;
}

namespace halvreton::settings {

// The desktop's keyring (the Secret Service on Linux, the Credential Manager on Windows), through
// QtKeychain. A password is kept under the program's name and the account at its data source.

// How long start-up waits for the keyring before the window opens.
inline constexpr std::chrono::milliseconds keyringBound { 3000 };

// The keyring's name for the account of these settings: user name, "@", data source.
QString keyringEntry(const data::ConnectionSettings& settings);

// Where a user finds that entry, for the lines the program writes: the Secret Service files it under
// the program's name and the entry; the Credential Manager names a generic credential by the entry
// alone.
QString keyringPlace(const QString& entry);

// A keyring that answers after the bound (a locked keyring's unlock prompt, a first "allow?"
// question): its password arrives here, once, while this object lives.
class LateKeyringAnswer : public QObject {
    Q_OBJECT

public:
    // The password, once it has arrived.
    const std::optional<QString>& password() const { return m_password; }

Q_SIGNALS:
    void passwordArrived(const QString& password);

private:
    friend class KeyringWait;
    void arrive(const QString& password);

    std::optional<QString> m_password;
};

struct KeyringAnswer {
    std::optional<QString> password; // none when nothing is stored or the keyring did not answer
    QString problem; // why there is none, for the diagnostic line; empty when a password came
    // While the keyring has not answered within the bound: where its answer arrives later.
    std::unique_ptr<LateKeyringAnswer> late;
};

// The password stored for the account of these settings. Waits at most `bound`: a session without a
// keyring, or one that does not answer, gives none at once.
KeyringAnswer readStoredPassword(const data::ConnectionSettings& settings, std::chrono::milliseconds bound);

struct KeyringStore {
    enum class Outcome {
        Stored,
        Refused, // the keyring answered that it did not store it
        Unconfirmed, // no answer within the bound: it may still store it when it answers
    };
    Outcome outcome = Outcome::Stored;
    QString problem; // the keyring's reason, or what kept the answer from coming
};

// Stores the password for the account of these settings, waiting at most `bound` for the keyring.
KeyringStore storePassword(
    const data::ConnectionSettings& settings, const QString& password, std::chrono::milliseconds bound);

} // namespace halvreton::settings
