#pragma once

#include <QString>

namespace halvreton::data {

// What a query object connects with: the ODBC data source, the account, and how long it waits for the
// server. Read at start-up (settings/); the defaults are the values the program has always used.
// The program holds no password of its own: it comes from a settings file or the desktop's keyring.
struct ConnectionSettings {
    QString dataSource = QStringLiteral("Orvik");
    QString userName = QStringLiteral("Belvora-v3.0.0");
    QString password;
    // Seconds until connecting gives up, and until a statement whose answer does not come fails.
    int connectTimeout = 15;
    int statementTimeout = 30;
    // Encryption of the link to the server: the file of the certificate authority that signed the
    // server's certificate, the SHA-1 fingerprint of the certificate itself, and whether encryption
    // is required. Any of them asks the driver for an encrypted connection whose certificate is
    // verified (against the file, the fingerprint, or else the system's authorities and the server's
    // name), and refuses one that is not. None of them leaves it to the data source.
    QString tlsCaFile = {};
    QString tlsFingerprint = {};
    bool tlsRequired = false;

    bool asksForTls() const { return tlsRequired || !tlsCaFile.isEmpty() || !tlsFingerprint.isEmpty(); }

    friend bool operator==(const ConnectionSettings&, const ConnectionSettings&) = default;
};

// Why the account of these settings cannot log in as written, naming the setting; empty when it
// can. Without a password no login is tried: a server that locks an account after failed logins
// would lock the shared account for every desktop. MariaDB's driver drops the blanks at either end
// of every value, even between braces, and has no escape for them: such a name or password would
// reach the server as another one.
QString credentialsProblem(const ConnectionSettings& settings);

// Why the encryption settings cannot be used as written, naming the setting; empty when they can. A
// certificate authority's file that cannot be read, or a fingerprint that is no SHA-1 fingerprint,
// would otherwise end in the driver's words on a failed handshake, or in no check at all.
QString tlsProblem(const ConnectionSettings& settings);

// The fingerprint as the driver takes it: hex digit pairs joined by colons, upper case. Written by
// hand or copied from openssl's output (its whole line too), with or without colons or blanks, in
// either case.
QString normalisedFingerprint(const QString& fingerprint);

// The text with the password replaced wherever it stands as a whole value (not inside a longer word
// or number), as written or as the driver's connection text escapes it, for error texts that a
// driver may have built from it.
QString withoutPassword(const QString& text, const ConnectionSettings& settings);

} // namespace halvreton::data
