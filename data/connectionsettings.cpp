#include "data/connectionsettings.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringView>
#include <algorithm>

namespace halvreton::data {

QString credentialsProblem(const ConnectionSettings& settings)
{
    const auto blankAtAnEnd = [](const QString& value) {
        return !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    };
    if (settings.password.isEmpty())
        return QStringLiteral("no password is set for the account ") + settings.userName + u'@'
            + settings.dataSource
            + QStringLiteral(" (database/password in a settings file, or the desktop's keyring): no login is "
                             "sent without one");
    if (blankAtAnEnd(settings.userName))
        return QStringLiteral("the setting database/userName begins or ends with a blank, which the ODBC "
                              "driver drops: no such account can log in");
    if (blankAtAnEnd(settings.password))
        return QStringLiteral("the setting database/password begins or ends with a blank, which the ODBC "
                              "driver drops: no such password can log in");
    return {};
}

QString normalisedFingerprint(const QString& fingerprint)
{
    // What follows "SHA1 Fingerprint=" where openssl's whole line was copied.
    const QStringView value = QStringView(fingerprint).sliced(fingerprint.lastIndexOf(u'=') + 1);
    QString digits;
    for (const QChar c : value) {
        if (c != u':' && !c.isSpace())
            digits += c.toUpper();
    }
    QString pairs;
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        if (i > 0)
            pairs += u':';
        pairs += QStringView(digits).sliced(i, std::min<qsizetype>(2, digits.size() - i));
    }
    return pairs;
}

QString tlsProblem(const ConnectionSettings& settings)
{
    if (!settings.tlsCaFile.isEmpty()) {
        QFile file(settings.tlsCaFile);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("the setting database/tlsCaFile names a file that cannot be read: ")
                + settings.tlsCaFile + QStringLiteral(" (") + file.errorString() + u')';
    }
    if (!settings.tlsFingerprint.isEmpty()) {
        static const QRegularExpression sha1(QStringLiteral("^[0-9A-F]{2}(:[0-9A-F]{2}){19}$"));
        if (!sha1.match(normalisedFingerprint(settings.tlsFingerprint)).hasMatch())
            return QStringLiteral(
                       "the setting database/tlsFingerprint is no SHA-1 fingerprint (40 hex digits, "
                       "as openssl x509 -noout -fingerprint -sha1 writes them): ")
                + settings.tlsFingerprint;
    }
    return {};
}

namespace {

bool partOfAWord(const QString& text, qsizetype at)
{
    return at >= 0 && at < text.size() && text.at(at).isLetterOrNumber();
}

QString withoutWhole(const QString& text, const QString& value)
{
    QString cleaned;
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(value); at >= 0; at = text.indexOf(value, at + 1)) {
        const qsizetype end = at + value.size();
        if (partOfAWord(text, at - 1) || partOfAWord(text, end))
            continue;
        cleaned += QStringView(text).sliced(copied, at - copied);
        cleaned += QStringLiteral("********");
        copied = end;
        at = end - 1;
    }
    if (copied == 0)
        return text;
    cleaned += QStringView(text).sliced(copied);
    return cleaned;
}

} // namespace

QString withoutPassword(const QString& text, const ConnectionSettings& settings)
{
    if (settings.password.isEmpty())
        return text;
    QString escaped = settings.password;
    escaped.replace(u'}', QStringLiteral("}}"));
    return withoutWhole(withoutWhole(text, escaped), settings.password);
}

} // namespace halvreton::data
