/*
 * Shows message and file requests as modal Qt dialogs and reduces the user's answer to a button
 * index or a path. installDialogPresenter() hands these functions and a beep to the seam, through
 * which callers reach them. runModal() serves the program's own windows and checks for quitting
 * before and after they run.
 */
#include "platformui/Dialogs.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

using Platform::FileRequest;
using Platform::MessageRequest;

int showMessageBox(const MessageRequest& request)
{
    QMessageBox box;
    switch (request.kind) {
    case MessageRequest::Plain: box.setIcon(QMessageBox::NoIcon); break;
    case MessageRequest::Note: box.setIcon(QMessageBox::Information); break;
    case MessageRequest::Caution: box.setIcon(QMessageBox::Warning); break;
    case MessageRequest::Stop: box.setIcon(QMessageBox::Critical); break;
    case MessageRequest::Question: box.setIcon(QMessageBox::Question); break;
    }
    box.setText(request.message);
    if (!request.explanation.isEmpty())
        box.setInformativeText(request.explanation);
    // A request without buttons gets a single OK, so there is at least one caption and the
    // fallback index below is never negative.
    const QStringList captions = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < captions.size(); ++i) {
        // The first caption is the accepting and default button, and the others reject.
        QPushButton* b = box.addButton(captions[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        buttons.append(b);
        if (i == 0)
            box.setDefaultButton(b);
    }
    box.exec();
    const int index = int(buttons.indexOf(box.clickedButton()));
    // No clicked button among ours counts as the last caption: with three captions the answer is
    // 2, with OK alone it is 0.
    return index < 0 ? int(captions.size()) - 1 : index;
}

QString showFileDialog(const FileRequest& request)
{
    QFileDialog dialog(nullptr, request.title, request.startFolder, request.filter);
    switch (request.kind) {
    case FileRequest::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt appends this suffix when the user types a name without one.
        dialog.setDefaultSuffix(request.defaultSuffix);
        if (!request.suggestedName.isEmpty())
            dialog.selectFile(request.suggestedName);
        break;
    case FileRequest::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileRequest::Folder:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!request.actionCaption.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.actionCaption);
    const int result = dialog.exec();
    // Cancelling gives a null string, so callers test for an empty path.
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

}   // namespace

namespace Platform {

void installDialogPresenter()
{
    setPresenter({showMessageBox, showFileDialog, [] { QApplication::beep(); }});
}

// A modal window ends at once when the program quits; its caller unwinds then instead of going
// on with an answer nobody gave.
int runModal(QDialog* dialog)
{
    throwIfQuitting();
    // The test responder's answer is returned directly: the dialog is not executed and the second
    // quit check does not run.
    if (responder().modal)
        return responder().modal(dialog);
    const int result = dialog->exec();
    throwIfQuitting();
    return result;
}

}   // namespace Platform
