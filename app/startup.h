#pragma once

#include "data/connectionsettings.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

class TFMain;

namespace halvreton::data {
class Backend;
}

namespace halvreton::app {

// How long start-up waits for the desktop's keyring.
inline constexpr std::chrono::milliseconds keyringBound { 3000 };

// The settings files, the most important first: the user's (Halvreton/Halvreton.conf in the user's
// configuration folder), then the machine's (the same in each system configuration folder, such as
// /etc/xdg).
QStringList settingsFilePaths();
// The user's own settings file, the first of them.
QString settingsFilePath();

// The connection settings as start-up reads them: every key of the user's file over the machine's,
// and, where no file sets a password, the one the desktop's keyring holds for the account. Says on
// standard error when a file holding the password can be read by others, when the account cannot log
// in as written, and when no password is set anywhere.
data::ConnectionSettings loadConnectionSettings(std::chrono::milliseconds bound = keyringBound);

// What the program does before its event loop: reads the settings, builds the window (its
// creation handler runs the first lookup, whose error box, when the database is unreachable, comes
// before the window), centres it on the screen and shows it.
std::unique_ptr<TFMain> showMainWindow(data::Backend& backend);

} // namespace halvreton::app
