#include "mainwindow/LaterWindows.h"

namespace LaterWindows {

void showPerBandConfig() {}

void showFaultTable() {}

void runEraseMemories() {}

void showMacroEditor() {}

void runHelp(const QString& pageName) { Q_UNUSED(pageName); }

} // namespace LaterWindows
