#include "platformui/QuitKey.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace {

QKeySequence& quitKey()
{
    static QKeySequence key(Qt::CTRL | Qt::Key_Q);
    return key;
}

bool isQuitKey(const QEvent* event)
{
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->matches(QKeySequence::Quit) || QKeySequence(key->keyCombination()) == quitKey();
}

// The Quit item's shortcut belongs to the application, but Qt offers it only where no modal
// window blocks the window that carries the menu bar. While a modal window of ours is up (a
// question, the erase dialog, a message box, a file dialog, the progress window, the start-up
// notice) the key reaches that window as a plain key press instead, and is taken here.
class ModalQuitKey : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !QApplication::activeModalWidget() || !isQuitKey(event)
            || static_cast<const QKeyEvent*>(event)->isAutoRepeat())
            return QObject::eventFilter(watched, event);
        Platform::quitByKey();
        return true;
    }
};

void installModalQuitKey()
{
    static QPointer<QCoreApplication> installedOn;
    static ModalQuitKey filter;
    if (!qApp || installedOn == qApp)
        return;
    qApp->installEventFilter(&filter);
    installedOn = qApp;
}

}   // namespace

namespace Platform {

void setQuitKeyHandler(const QKeySequence& key, std::function<void()> handler)
{
    if (!key.isEmpty())
        quitKey() = key;
    setQuitKey(isQuitKey, std::move(handler));
    installModalQuitKey();
}

}   // namespace Platform
