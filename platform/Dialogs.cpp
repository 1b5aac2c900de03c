/*
 * Passes each question to the installed responder first, then to the presenter, and falls back to
 * a fixed answer when neither can take it. Both are kept in file-wide variables that their setters
 * replace as a whole. Message and file questions throw instead of returning a presenter's answer
 * once the program is quitting; the beep goes to the presenter alone.
 */
#include "platform/Dialogs.h"
#include "platform/Platform.h"

#include <QDebug>

namespace {
Platform::Responder g_responder;
Platform::Presenter g_presenter;
}   // namespace

namespace Platform {

void setResponder(Responder responder) { g_responder = std::move(responder); }

bool hasResponder() { return bool(g_responder.message) || bool(g_responder.file) || bool(g_responder.modal); }

const Responder& responder() { return g_responder; }

void setPresenter(Presenter presenter) { g_presenter = std::move(presenter); }

// A question ends at once when the program quits; its caller unwinds then instead of going on
// with an answer nobody gave.

int showMessage(const MessageRequest& request)
{
    throwIfQuitting();
    if (g_responder.message)
        return g_responder.message(request);
    if (!g_presenter.message) {
        qWarning().noquote() << "No one to show the message:" << request.message;
        // Three captions give 2, the last button; an empty list, as MsgBox sends, gives 0.
        return request.buttons.isEmpty() ? 0 : int(request.buttons.size()) - 1;
    }
    const int index = g_presenter.message(request);
    throwIfQuitting();
    return index;
}

void MsgBox(const QString& text)
{
    MessageRequest request;
    request.message = text;
    showMessage(request);
}

QString chooseFile(const FileRequest& request)
{
    throwIfQuitting();
    if (g_responder.file)
        return g_responder.file(request);
    if (!g_presenter.file)
        return QString();
    const QString chosen = g_presenter.file(request);
    throwIfQuitting();
    return chosen;
}

void Beep()
{
    if (g_presenter.beep)
        g_presenter.beep();
}

}   // namespace Platform
