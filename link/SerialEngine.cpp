#include "link/SerialEngine.h"
#include "platform/ExchangeLock.h"
#include "platform/Platform.h"
#include "platform/SerialPort.h"

#include <QScopeGuard>

#include <chrono>
#include <thread>

namespace SerialEngine {

namespace {
constexpr int kHandshakeAttempts = 4;
constexpr qint64 kHandshakeTicks = 6;   // an attempt fails when more than this has passed
constexpr int kReadWaitMs = 1;          // how long one read of the handshake waits for input

// A reply is complete when it ends with ";".
bool endsReply(const QByteArray& buffered) { return !buffered.isEmpty() && buffered.endsWith(';'); }

// Waits briefly on the port rather than spinning. A closed or hung-up port reports at once
// that it has nothing; the wait then still takes its time.
void awaitInput(SerialPort& port)
{
    const qint64 until = Platform::Microseconds() + kReadWaitMs * 1000;
    if (port.waitForData(kReadWaitMs))
        return;
    const qint64 left = until - Platform::Microseconds();
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(left));
}
}   // namespace

void Write(SerialPort& port, const QByteArray& command)
{
    ExchangeGuard line;
    for (int attempt = 0; attempt < kHandshakeAttempts; ++attempt) {
        if (!port.Write(QByteArrayLiteral(";")))
            break;   // the port is closed or the line is gone: nobody can answer
        const qint64 start = Platform::Ticks();
        bool awake = false;
        for (;;) {
            // Only this read's input counts, and it is discarded (it may hold a late reply to an
            // earlier command).
            awaitInput(port);
            const QByteArray got = port.ReadAll();
            Platform::YieldToNextThread();
            if (got.contains(';')) {
                awake = true;
                break;
            }
            if (Platform::Ticks() - start > kHandshakeTicks)
                break;
        }
        if (awake)
            break;
    }
    port.Write(command);
}

QByteArray WaitForReply(SerialPort& port, int firstPauseMs, qint64 checks, int pauseMs)
{
    return WaitForReply(port, firstPauseMs, checks, pauseMs, endsReply);
}

namespace {
// The checks of a reply wait: `pause` after the write, then a check; each failed check pauses
// again, until `checks` of them have failed or `over` says no reply can come.
QByteArray checkForReply(SerialPort& port, int firstPauseMs, qint64 checks, int pauseMs,
                         const std::function<bool(const QByteArray&)>& complete, const std::function<bool()>& over,
                         const std::function<void(int)>& pause)
{
    if (over())
        return QByteArray();
    pause(firstPauseMs);
    for (qint64 failed = 0;;) {
        if (over())
            return QByteArray();
        if (complete(port.LookAhead()))
            return port.ReadAll();
        pause(pauseMs);
        if (++failed >= checks)
            return QByteArray();
    }
}
}   // namespace

QByteArray WaitForReply(SerialPort& port, int firstPauseMs, qint64 checks, int pauseMs,
                        const std::function<bool(const QByteArray&)>& complete, const std::function<bool()>& stop)
{
    // A closed port, or a lost line, can bring no reply.
    const auto over = [&] { return !port.isOpen() || (stop && stop()); };
    return checkForReply(port, firstPauseMs, checks, pauseMs, complete, over, [](int ms) { Platform::DoEvents(ms); });
}

QByteArray WaitForReplyAsItArrives(SerialPort& port, int firstPauseMs, qint64 checks, int pauseMs)
{
    const auto over = [&] { return !port.isOpen(); };
    // The port reads the reply as it comes and ends the pause once it is complete; a pause that
    // ends early is followed by a check that succeeds (or finds the port closed), so the checks
    // that fail and the time-out stay as they are.
    const auto pause = [&](int ms) {
        Platform::DoEventsUntil(ms, [&] { return over() || endsReply(port.LookAhead()); });
    };
    port.setInputWatch(endsReply);
    const auto unwatch = qScopeGuard([&] { port.setInputWatch({}); });
    return checkForReply(port, firstPauseMs, checks, pauseMs, endsReply, over, pause);
}

}   // namespace SerialEngine
