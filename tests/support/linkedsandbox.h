#pragma once

#include "data/connectionsettings.h"
#include "support/linkproxy.h"

#include <QTemporaryDir>
#include <memory>

namespace halvreton::test {

// The sandbox as a desktop across the site link reaches it: started, behind a LinkProxy, under a
// data source of its own that this process's ODBC configuration (ODBCINI) then holds beside the
// sandbox's.
class LinkedSandbox {
public:
    // True once the sandbox answers, the proxy listens and the data source is written.
    bool start();

    LinkProxy& proxy() { return *m_proxy; }
    // The sandbox's account, through the proxy.
    data::ConnectionSettings settings() const;

private:
    QTemporaryDir m_odbcDir;
    std::unique_ptr<LinkProxy> m_proxy;
};

} // namespace halvreton::test
