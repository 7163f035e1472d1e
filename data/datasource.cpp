#include "data/datasource.h"

#include "data/diagnostics.h"

#include <QRegularExpression>

#ifdef _WIN32
// The ODBC headers of Windows build on its own types.
#include <windows.h>
#endif
#include <odbcinst.h>

namespace halvreton::data {

namespace {

QString dataSourceValue(const QByteArray& dataSource, const char* key)
{
    char value[1024] = {};
    const int length
        = SQLGetPrivateProfileString(dataSource.constData(), key, "", value, int(sizeof value), "odbc.ini");
    return length > 0 ? QString::fromUtf8(value, std::min<int>(length, int(sizeof value) - 1)).trimmed()
                      : QString();
}

} // namespace

bool DataSourceLink::local() const
{
    if (socket || server.isEmpty())
        return true;
    static const QRegularExpression loopbackV4(
        QStringLiteral("^127\\.[0-9]{1,3}\\.[0-9]{1,3}\\.[0-9]{1,3}$"));
    const QString host = server.toLower();
    return host == u"localhost" || host == u"::1" || host == u"[::1]" || loopbackV4.match(host).hasMatch();
}

DataSourceLink registeredDataSource(const QString& name)
{
    const QByteArray dataSource = name.toUtf8();
    DataSourceLink link;
    const auto on = [&](const char* key) {
        const QString value = dataSourceValue(dataSource, key).toLower();
        return !value.isEmpty() && !QStringList { "0", "no", "false", "off" }.contains(value);
    };
    link.server = dataSourceValue(dataSource, "SERVER");
    link.socket = !dataSourceValue(dataSource, "SOCKET").isEmpty() || on("NAMEDPIPE");
    link.tlsRequired = on("FORCETLS");
    link.tlsAsked = link.tlsRequired || on("SSLVERIFY");
    for (const char* key : { "SSLCA", "SSLCAPATH", "SSLCERT", "SSLKEY", "SSLCIPHER", "TLSPEERFP",
             "TLSPEERFPLIST", "TLSVERSION" })
        link.tlsAsked = link.tlsAsked || !dataSourceValue(dataSource, key).isEmpty();
    return link;
}

bool mayBeEncrypted(const ConnectionSettings& settings, const DataSourceLink& link)
{
    return settings.asksForTls() || link.tlsAsked || link.tlsRequired;
}

QString clearTextWarning(const ConnectionSettings& settings, const DataSourceLink& link)
{
    if (settings.asksForTls() || link.tlsRequired || link.local())
        return {};
    return QStringLiteral("the connection to the server ") + link.server + QStringLiteral(" (data source ")
        + settings.dataSource
        + (link.tlsAsked
                ? QStringLiteral(") may not be encrypted: the data source asks for TLS without requiring it "
                                 "(no FORCETLS=1), so a server, or a machine in the middle, that offers none "
                                 "gets every statement and row in clear text. ")
                : QStringLiteral(") is not encrypted: every statement and row crosses the network in clear "
                                 "text. "))
        + QStringLiteral("Set tlsCaFile (the certificate authority that signed the server's certificate) "
                         "or tlsFingerprint in the [database] settings");
}

void warnOfClearText(const ConnectionSettings& settings)
{
    if (const QString warning = clearTextWarning(settings, registeredDataSource(settings.dataSource));
        !warning.isEmpty())
        qCWarning(lcData).noquote() << warning;
}

} // namespace halvreton::data
