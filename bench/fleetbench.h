#pragma once

#include "benchsupport.h"

namespace halvreton::bench {

class PlainOdbc;

// Half a working hour of `desktops` desktops on one server, compressed so that a minute passes in two
// seconds: each desktop a query set as the window holds it (the idle interval of 30 s a second here),
// a lookup every three minutes on average, a report of 50 IDEs about every half hour, and now and
// then a pause of ten to twenty minutes. Measured: the connections held per desktop on average and at
// the peak, and the logins a minute the server sees; worked out from them for 300 desktops.
void benchFleet(FigureTable& table, PlainOdbc& plain, int desktops);

} // namespace halvreton::bench
