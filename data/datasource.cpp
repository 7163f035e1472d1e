#include "data/datasource.h"

#include "data/diagnostics.h"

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
    const QString host = server.toLower();
    return host == u"localhost" || host == u"::1" || host == u"[::1]" || host.startsWith(u"127.");
}

DataSourceLink registeredDataSource(const QString& name)
{
    const QByteArray dataSource = name.toUtf8();
    DataSourceLink link;
    link.server = dataSourceValue(dataSource, "SERVER");
    link.socket = !dataSourceValue(dataSource, "SOCKET").isEmpty()
        || !QStringList { QString(), QStringLiteral("0") }.contains(dataSourceValue(dataSource, "NAMEDPIPE"));
    for (const char* key : { "SSLCA", "SSLCAPATH", "TLSPEERFP", "TLSPEERFPLIST" })
        link.tls = link.tls || !dataSourceValue(dataSource, key).isEmpty();
    const QString forced = dataSourceValue(dataSource, "FORCETLS");
    link.tls = link.tls || (!forced.isEmpty() && forced != u"0");
    return link;
}

bool mayBeEncrypted(const ConnectionSettings& settings, const DataSourceLink& link)
{
    return settings.asksForTls() || link.tls;
}

QString clearTextWarning(const ConnectionSettings& settings, const DataSourceLink& link)
{
    if (mayBeEncrypted(settings, link) || link.local())
        return {};
    return QStringLiteral("the connection to the server ") + link.server + QStringLiteral(" (data source ")
        + settings.dataSource
        + QStringLiteral(") is not encrypted: every statement and row crosses the network in clear text. "
                         "Set tlsCaFile (the certificate authority that signed the server's certificate) "
                         "or tlsFingerprint in the [database] settings");
}

void warnOfClearText(const ConnectionSettings& settings)
{
    if (const QString warning = clearTextWarning(settings, registeredDataSource(settings.dataSource));
        !warning.isEmpty())
        qCWarning(lcData).noquote() << warning;
}

} // namespace halvreton::data
