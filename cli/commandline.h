#pragma once

namespace halvreton::cli {

// Whether the arguments ask for one of the program's own commands (--help, --version,
// --set-password, report) rather than the window.
bool asksForACommand(int argc, char** argv);

// Runs that command without a window and returns the program's exit status.
int runCommand(int argc, char** argv);

// Refuses the arguments that are left once the window's application took Qt's own: the program takes
// none but its commands. Exits with a message when one is left.
void refuseOtherArguments();

} // namespace halvreton::cli
