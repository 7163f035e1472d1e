#include "support/linkedsandbox.h"

#include "support/sandbox.h"

#include <QFile>

namespace halvreton::test {

namespace {
const QString linkDataSource = QStringLiteral("OrvikLink");
}

bool LinkedSandbox::start()
{
    if (!m_odbcDir.isValid() || !sandbox::start())
        return false;
    m_proxy = std::make_unique<LinkProxy>(sandbox::tcpPort());
    if (!m_proxy->isListening())
        return false;
    QFile ini(m_odbcDir.filePath(QStringLiteral("odbc.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write(odbcIniWithProxy(qEnvironmentVariable("ODBCINI"), linkDataSource, m_proxy->port()));
    ini.close();
    qputenv("ODBCINI", ini.fileName().toLocal8Bit());
    return true;
}

data::ConnectionSettings LinkedSandbox::settings() const
{
    data::ConnectionSettings settings = sandbox::account();
    settings.dataSource = linkDataSource;
    return settings;
}

} // namespace halvreton::test
