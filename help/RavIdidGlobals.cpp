/*
 * Holds the engine pointer and window bounds shared by the help code, and reports its errors.
 * RavIdid starts null, so OpenHandler has to run before the engine is used. Both error functions
 * end in showProblem, which beeps and shows a caution box.
 */
#include "help/RavIdidGlobals.h"
#include "help/RavIdidEngine.h"
#include "link/Globals.h"
#include "platformui/Dialogs.h"
#include "shell/App.h"

namespace RavIdidGlobals {

RavIdidEngine* RavIdid = nullptr;
qint64 UHelpLeft = 0;
qint64 UHelpTop = 0;
qint64 UHelpWidth = 0;
qint64 UHelpHeight = 0;

namespace {
void showProblem(const QString& headline, const QString& explanation)
{
    Platform::MessageRequest request;
    request.kind = Platform::MessageRequest::Caution;
    request.message = headline;
    request.explanation = explanation;
    Platform::Beep();
    Platform::showMessage(request);
}
}   // namespace

void UHError(const QString& explanation)
{
    showProblem(QStringLiteral("The Help System encountered a problem."), explanation);
}

void UHViewerError(qint64 code, const QString& text)
{
    // Code 5 with the text "Not found" gives "HTMLViewer.Error (5): Not found".
    showProblem(QStringLiteral("The Help System's HTML Viewer encountered a problem."),
                QStringLiteral("HTMLViewer.Error (") + QString::number(code) + QStringLiteral("): ") + text);
}

bool UHViewerStatus(bool flag) { return flag; }

void UHClosed() { }

void UHPrint() { }

void OpenHandler()
{
    // Has to come before the construction below, because the engine's constructor copies this
    // folder.
    Globals::appHelpFolder = QDir(App::helpFolderPath());
    if (!RavIdid)
        RavIdid = new RavIdidEngine;
}

}   // namespace RavIdidGlobals
