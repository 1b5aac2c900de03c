#pragma once
// Modal interaction behind one seam: message boxes, file dialogs and our own modal windows.
//
// The logic below the windows asks here without knowing how the question is put. In the program
// the platform's widget part (platformui/Dialogs.h) shows the real thing and waits for the user.
// Tests install a responder that answers at once, so nothing blocks a headless run.

#include <QString>
#include <QStringList>
#include <functional>

class QDialog;   // only passed through to the responder; the widget part runs it

namespace Platform {

struct MessageRequest {
    enum Kind { Plain, Note, Caution, Stop, Question } kind = Plain;
    QString message;       // headline (or the whole text of a plain box)
    QString explanation;   // smaller text under the headline
    QStringList buttons;   // captions; a plain box has "OK"
};

struct FileRequest {
    enum Kind { Save, Open, Folder } kind = Save;
    QString title;
    QString startFolder;     // folder the dialog starts in
    QString suggestedName;   // save dialogs
    QString defaultSuffix;   // save dialogs: added to a typed name without an extension (no point)
    QString filter;          // Qt filter text, e.g. "WQP640 Configuration File (*.WQP640Config)"
    QString actionCaption;   // caption of the action button, empty for the default
};

struct Responder {
    // Returns the index of the chosen button.
    std::function<int(const MessageRequest&)> message;
    // Returns the chosen absolute path, or an empty text for a cancel.
    std::function<QString(const FileRequest&)> file;
    // Answers a modal window of ours: returns the dialog's result code; may set its fields
    // or click its buttons first.
    std::function<int(QDialog*)> modal;
};

// Installs (or, with an empty responder, removes) the test responder.
void setResponder(Responder responder);
bool hasResponder();
// The installed test responder (empty members where none answers).
const Responder& responder();

// How the program puts a question when no responder answers it: the widget part installs the
// real boxes at start-up. Without either, a message ends as if closed (its last button) and a
// file dialog as if cancelled.
struct Presenter {
    std::function<int(const MessageRequest&)> message;
    std::function<QString(const FileRequest&)> file;
    std::function<void()> beep;
};
void setPresenter(Presenter presenter);

// A modal message box; returns the index of the chosen button (0 for "OK").
int showMessage(const MessageRequest& request);
// A plain modal box with the text and "OK".
void MsgBox(const QString& text);
// A file or folder dialog; empty text when cancelled.
QString chooseFile(const FileRequest& request);

// The system beep.
void Beep();

}   // namespace Platform
