#pragma once

#include <QString>
#include <memory>

class TFMain;

namespace halvreton::data {
class Backend;
}

namespace halvreton::app {

// The user's settings file: Halvreton/Halvreton.conf in the user's configuration folder.
QString settingsFilePath();

// What the program does before its event loop: reads the user settings, builds the window (its
// creation handler runs the first lookup, whose error box, when the database is unreachable, comes
// before the window), centres it on the screen and shows it.
std::unique_ptr<TFMain> showMainWindow(data::Backend& backend);

} // namespace halvreton::app
