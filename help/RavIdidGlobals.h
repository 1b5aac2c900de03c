#pragma once
// The help component's shared state: the one help engine, the bounds of the next help window,
// and the component's message boxes.

#include <QString>

class RavIdidEngine;

namespace RavIdidGlobals {

extern RavIdidEngine* RavIdid;   // set once by the application's open handler

// Where the next help window opens; kept for the run, never saved.
extern qint64 UHelpLeft;
extern qint64 UHelpTop;
extern qint64 UHelpWidth;
extern qint64 UHelpHeight;

// "The Help System encountered a problem." with the explanation; waits for the user.
void UHError(const QString& explanation);
// "The Help System's HTML Viewer encountered a problem." with "HTMLViewer.Error (code): text".
void UHViewerError(qint64 code, const QString& text);
bool UHViewerStatus(bool flag);
void UHClosed();
void UHPrint();

// The application's open handler: sets the help folder and creates the engine.
void OpenHandler();

}   // namespace RavIdidGlobals
