#pragma once

#include "benchsupport.h"

namespace halvreton::bench {

// Start-up to the window's first paint and the peak memory after a large report, each measured in
// a process of its own that runs the program's start-up (this benchmark started again as a child).
void benchStartUp(FigureTable& table, int rounds);
void benchPeakMemory(FigureTable& table, const QStringList& reportIdes);

// The child's side; returns its exit status.
int runChild(int argc, char** argv);
bool isChild(int argc, char** argv);

} // namespace halvreton::bench
