#pragma once

#include "benchsupport.h"

#include <memory>

namespace halvreton::test {
class LinkProxy;
}

namespace halvreton::bench {

class PlainOdbc;

// The site link's proxy in front of the sandbox's TCP port, with the data source that reaches the
// server through it registered for this process. Before the first ODBC call: the driver manager reads
// its data sources once.
std::unique_ptr<test::LinkProxy> startLinkProxy();

// Start-up, a lookup of each kind and a report of 1,000 IDEs through the proxy at 0 and 30 ms a round
// trip, each as time and round trips, beside the plain ODBC loop of the same statements through the
// same proxy, one after another on one connection.
void benchLink(FigureTable& table, PlainOdbc& direct, test::LinkProxy& proxy, int rounds);

} // namespace halvreton::bench
