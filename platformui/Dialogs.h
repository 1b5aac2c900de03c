#pragma once
// The widget side of the dialogs seam (platform/Dialogs.h): the real message boxes and file
// dialogs, and our own modal windows.

#include "platform/Dialogs.h"

class QDialog;

namespace Platform {

// Makes the seam's questions real boxes and dialogs; the application object does it at start-up.
void installDialogPresenter();

// Runs a modal window of ours and returns its result code (the test responder answers instead
// when it has a modal answer).
int runModal(QDialog* dialog);

}   // namespace Platform
