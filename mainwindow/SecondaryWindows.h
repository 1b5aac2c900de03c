#pragma once
// Windows that the main window opens from other parts of the program: the per-band
// configuration, the fault table, the memory erase and the macro editor (dialogs/) and the help
// viewer (help/). Each function below is the one place that opens its window.

#include <QString>

namespace SecondaryWindows {

// "Edit Configuration": the single per-band configuration window, created on first use (its
// opening reads the tuner), shown without waiting; an open one comes to the front.
void showPerBandConfig();
// "Display Fault Table": the single fault-table window, created on first use (its opening reads
// the tuner's fault log), shown without waiting.
void showFaultTable();
// "Erase Antenna Tuner Memories": the erase dialog, shown modally; returns when it has closed.
void runEraseMemories();
// "Edit Macros": the macro editor, created on first use, shown without waiting.
void showMacroEditor();
// Help: opens the help viewer on a page of the help engine's folder.
void runHelp(const QString& pageName);

}   // namespace SecondaryWindows
