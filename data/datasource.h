#pragma once

#include "data/connectionsettings.h"

#include <QString>

namespace halvreton::data {

// What the registered data source says of the way to its server: where the server is, and whether the
// data source asks the driver for encryption itself. Read from the driver manager's registry of data
// sources (odbc.ini files, or Windows' registry), without the driver.
struct DataSourceLink {
    QString server; // SERVER, empty when the driver's default (this machine)
    bool socket = false; // SOCKET or NAMEDPIPE: a connection on this machine
    bool tlsRequired = false; // FORCETLS on: encrypted or no login
    bool tlsAsked = false; // any of the driver's TLS keys, which without FORCETLS may end in clear text

    // Whether the server is this machine: a Unix socket or named pipe, the loopback address, or no
    // server named.
    bool local() const;
};

DataSourceLink registeredDataSource(const QString& name);

// Whether a login with these settings may be encrypted, as far as the program can know without
// asking the server: the settings or the data source ask for it, or require it.
bool mayBeEncrypted(const ConnectionSettings& settings, const DataSourceLink& link);

// The warning due at each start when the connection may cross the network in clear text (the server
// on another machine, and neither the settings nor the data source requiring encryption), naming the
// settings that would fix it; empty when none is due.
QString clearTextWarning(const ConnectionSettings& settings, const DataSourceLink& link);

// Says that warning in the diagnostics, where one is due.
void warnOfClearText(const ConnectionSettings& settings);

} // namespace halvreton::data
