#include "platformui/QuitKey.h"
#include "platform/Platform.h"

#include <QKeyEvent>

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

}   // namespace

namespace Platform {

void setQuitKeyHandler(const QKeySequence& key, std::function<void()> handler)
{
    if (!key.isEmpty())
        quitKey() = key;
    setQuitKey(isQuitKey, std::move(handler));
}

}   // namespace Platform
