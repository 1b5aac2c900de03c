#pragma once
// A window that keeps the user's input while a busy wait (Platform::BusyWaits,
// platform/Platform.h) keeps it from every other window: one whose own work waits on the link's
// identification, with its way out ("Cancel", "Close", Escape) the only control enabled then.
// The user can still end that work; it ends once the identification has returned.

class QWidget;

namespace Platform {

// While one lives, busy waits deliver the user's input to the window as usual. Nests.
class InputWhileBusy {
public:
    explicit InputWhileBusy(QWidget* window);
    ~InputWhileBusy();
    InputWhileBusy(const InputWhileBusy&) = delete;
    InputWhileBusy& operator=(const InputWhileBusy&) = delete;

private:
    QWidget* m_window;
};

}   // namespace Platform
