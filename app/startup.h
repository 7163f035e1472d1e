#pragma once

#include "data/connectionsettings.h"
#include "data/queryset.h"

#include <memory>

class TFMain;

namespace halvreton::data {
class Backend;
}

namespace halvreton::app {

// What the program does before its event loop, the settings read: builds the window (its creation
// handler runs the first lookup, whose error box, when the database is unreachable, comes before the
// window), centres it on the screen and shows it.
std::unique_ptr<TFMain> showMainWindow(
    data::Backend& backend, const data::ConnectionSettings& settings, const data::ConnectionPolicy& policy = {});

} // namespace halvreton::app
