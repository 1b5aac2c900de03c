/*
 * Plays a tuner at the far end of a serial line: a worker thread reads what the program writes to
 * a pseudo-terminal and answers from the master side. Received bytes pass the checks for power,
 * line speed and sleep, then go to the boot loader or, cut at ";", to a chain of command handlers.
 * Queued faults change how a command is treated or how its reply goes out. m_mutex guards the
 * state, log, faults and handlers shared with other threads; sleeps and writes happen with it
 * released, so callers can look at the state meanwhile.
 */
#include "TunerSim.h"

#include <QElapsedTimer>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

// An unlisted speed gives 0, which matches no positive tuner speed, so receive() and reply() treat
// such a line as unreadable.
int bitsPerSecondOf(speed_t speed)
{
    switch (speed) {
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
    }
}

// Time counts from the first call in the process, so only differences between two values mean
// anything.
qint64 nowMicroseconds()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.nsecsElapsed() / 1000;
}

// Zero and negative times return at once, so callers can pass "deadline minus now" without
// checking whether the deadline has passed.
void sleepMicroseconds(qint64 us)
{
    if (us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

}   // namespace

// Faults are matched against this text. Letter values of set forms count as part of it: "AN2"
// gives "AN", but "MDM" gives "MDM", so a fault set for "MD" does not hit it. An empty command
// gives an empty mnemonic.
QByteArray simMnemonic(const QByteArray& command)
{
    // The EEPROM commands carry hex digits right after their three letters ("ERSFFC04001").
    for (const char* eeprom : {"ERP", "ERS", "EWP", "EWS"}) {
        if (command.startsWith(eeprom))
            return command.left(3);
    }
    qsizetype n = 0;
    while (n < command.size() && command[n] >= 'A' && command[n] <= 'Z')
        ++n;
    return command.left(n);
}

TunerSim::TunerSim() = default;

TunerSim::~TunerSim() { stop(); }

bool TunerSim::start()
{
    // A second call while running changes nothing and reports success.
    if (m_running)
        return true;
    m_masterFd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_masterFd < 0)
        return false;
    if (::grantpt(m_masterFd) != 0 || ::unlockpt(m_masterFd) != 0) {
        ::close(m_masterFd);
        m_masterFd = -1;
        return false;
    }
    m_slavePath = QString::fromLocal8Bit(::ptsname(m_masterFd));
    // Keep the slave open so that the line stays up while the program opens and closes it.
    m_slaveFd = ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (m_slaveFd >= 0) {
        // Raw mode keeps the terminal layer from echoing the tuner's replies back or translating
        // bytes, and 38400 is the speed the line shows until the program sets its own.
        termios tio{};
        ::tcgetattr(m_slaveFd, &tio);
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B38400);
        ::cfsetospeed(&tio, B38400);
        ::tcsetattr(m_slaveFd, TCSANOW, &tio);
    }
    ::fcntl(m_masterFd, F_SETFL, ::fcntl(m_masterFd, F_GETFL) | O_NONBLOCK);
    if (::pipe(m_wakePipe) != 0)
        return false;
    m_lastInputAt = nowMicroseconds();   // idle since it was switched on
    // Must be set before the thread starts, because run() leaves its loop as soon as it reads
    // false.
    m_running = true;
    m_thread = std::thread([this] { run(); });
    return true;
}

void TunerSim::stop()
{
    // The exchange lets only one call do the shutdown, so the destructor may follow an explicit
    // stop().
    if (!m_running.exchange(false))
        return;
    // One byte in the pipe ends the worker's poll at once instead of after its timeout.
    const char c = 'x';
    (void)::write(m_wakePipe[1], &c, 1);
    // Join before closing: the worker still reads and writes these descriptors until it returns.
    if (m_thread.joinable())
        m_thread.join();
    for (int* fd : {&m_masterFd, &m_slaveFd, &m_wakePipe[0], &m_wakePipe[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

TunerState TunerSim::snapshot()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

void TunerSim::addFault(const Fault& fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.append(fault);
}

void TunerSim::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

QList<TunerSim::LogEntry> TunerSim::log()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

// Lists only entries marked as understood. Boot loader input is logged so too, hence it appears
// here as the raw chunks that arrived, not as single commands.
QList<QByteArray> TunerSim::commands()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QList<QByteArray> out;
    for (const LogEntry& e : m_log) {
        if (e.understood)
            out.append(e.data);
    }
    return out;
}

void TunerSim::clearLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
}

// Added handlers are asked in the order they were added, ahead of the built-in commands, so they
// can override them; returning nullopt passes the command on.
void TunerSim::addHandler(CommandHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers.append(std::move(handler));
}

void TunerSim::switchOffAfter(const QByteArray& command, const QByteArray& reply)
{
    addHandler([=](TunerSim&, TunerState& s, const QByteArray& received) -> std::optional<QByteArray> {
        if (received != command)
            return std::nullopt;
        // The reply still goes out, because the power state is checked only when the next bytes
        // arrive in receive().
        s.poweredOff = true;
        return reply;
    });
}

int TunerSim::answerGapMs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state.answerGapMs;
}

// Keeps at least answerGapMs between the end of one answer and the start of the next. With a gap
// of 20 ms and the last answer finished 5 ms ago, it sleeps the remaining 15 ms.
void TunerSim::sendAnswer(const QByteArray& bytes, const QByteArray& mnemonic)
{
    const int gapMs = answerGapMs();
    if (gapMs > 0)
        sleepMicroseconds(m_lastAnswerAt + qint64(gapMs) * 1000 - nowMicroseconds());
    reply(bytes, mnemonic);
    m_lastAnswerAt = nowMicroseconds();
}

// The terminal settings are read through the master, which on Linux reports what the program set
// on the slave. A failed query gives 0, like an unknown speed.
int TunerSim::programSpeed() const
{
    termios tio{};
    if (::tcgetattr(m_masterFd, &tio) != 0)
        return 0;
    return bitsPerSecondOf(::cfgetospeed(&tio));
}

void TunerSim::run()
{
    while (m_running) {
        pollfd fds[2] = {{m_masterFd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        // The timeout makes the loop look at m_running again even when nothing arrives.
        const int n = ::poll(fds, 2, 200);
        if (n <= 0)
            continue;
        if (fds[1].revents & POLLIN)
            break;
        if (fds[0].revents & POLLIN) {
            char buf[4096];
            const ssize_t got = ::read(m_masterFd, buf, sizeof buf);
            if (got > 0)
                receive(QByteArray(buf, got), programSpeed());
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Nobody holds the slave side open for the moment: wait for it.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

void TunerSim::receive(const QByteArray& bytes, int speed)
{
    // Copied once under the lock, so the whole chunk is judged by the state at its arrival and the
    // pacing sleep below runs unlocked.
    int tunerSpeed;
    bool off;
    bool inBootLoader;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        tunerSpeed = m_state.bitsPerSecond;
        off = m_state.poweredOff;
        inBootLoader = m_state.program == TunerState::BootLoader;
    }
    // Ten bits per byte with start and stop bit: 64 bytes at 38400 take 64 * 10 * 1000000 / 38400
    // = 16666 microseconds.
    if (m_pacing && tunerSpeed > 0)
        sleepMicroseconds(qint64(bytes.size()) * 10 * 1000000 / tunerSpeed);

    if (off || speed != tunerSpeed) {
        // Powered off, or framed at another speed: nothing the tuner can read.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.append({bytes, speed, false, nowMicroseconds()});
        m_pending.clear();
        return;
    }

    if (!inBootLoader) {
        // A sleeping tuner hears nothing until its oscillator runs again.
        const qint64 now = nowMicroseconds();
        std::lock_guard<std::mutex> lock(m_mutex);
        // The chunk that wakes the tuner is lost, and so is whatever arrives before wakeMs has
        // passed.
        bool lost = now < m_wakingUntil;
        if (m_state.idleSleepMs > 0 && now - m_lastInputAt > qint64(m_state.idleSleepMs) * 1000
            && simSleepsWhenIdle(m_state)) {
            m_wakingUntil = now + qint64(m_state.wakeMs) * 1000;
            ++m_state.wakeUps;
            lost = true;
        }
        // Lost bytes count as input too, so the idle time starts anew with them.
        m_lastInputAt = now;
        if (lost) {
            m_log.append({bytes, speed, false, now});
            m_pending.clear();
            return;
        }
    }

    if (inBootLoader) {
        QByteArray out;
        QByteArray tail;
        int delayMs = 0;
        int newSpeed = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            tail = m_state.wakeAnswerTail;
            m_log.append({bytes, speed, true, nowMicroseconds()});
            m_pending += bytes;
            out = simBootLoaderBytes(*this, m_state, m_pending);
            if (m_state.program != TunerState::BootLoader)
                m_pending.clear();                                   // the main firmware starts with an empty line
            // Taken and reset together, so the delay applies to one answer only.
            delayMs = std::exchange(m_state.boot.replyDelayMs, 0);   // a late answer
            // The boot loader answers the closing frame at its own speed; the main firmware it
            // starts listens at its speed from then on.
            if (m_state.bitsPerSecond != tunerSpeed)
                newSpeed = std::exchange(m_state.bitsPerSecond, tunerSpeed);
        }
        sleepMicroseconds(qint64(delayMs) * 1000);
        // The boot loader answers byte for byte; what the line adds behind a ";" comes with it.
        if (answerGapMs() > 0) {
            // Sends one byte per step, each with its own gap, except that a ";" followed by the
            // tail goes out with it as one piece.
            for (qsizetype i = 0, n; i < out.size(); i += n) {
                n = out[i] == ';' && !tail.isEmpty() && QByteArrayView(out).sliced(i + 1).startsWith(tail)
                        ? 1 + tail.size()
                        : 1;
                sendAnswer(out.mid(i, n), QByteArray());
            }
        } else if (!out.isEmpty()) {
            sendAnswer(out, QByteArray());
        }
        // Only now, since reply() compares the program's speed with bitsPerSecond and would have
        // sent noise instead of the closing answer.
        if (newSpeed) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_state.bitsPerSecond = newSpeed;
        }
        return;
    }

    // An unfinished command stays for the next chunk: "MD;AN" serves "MD" and keeps "AN".
    m_pending += bytes;
    for (;;) {
        const qsizetype end = m_pending.indexOf(';');
        if (end < 0)
            break;
        QByteArray command = m_pending.left(end).trimmed();
        // Removed before serving, because awaitQuietLine() may append new bytes to m_pending
        // during serveCommand(); for the same reason the search for ";" starts afresh each round.
        m_pending.remove(0, end + 1);
        serveCommand(command, speed);
        std::lock_guard<std::mutex> lock(m_mutex);
        // The command just served started the boot loader, so the rest of the line is dropped
        // rather than read as main firmware commands.
        if (m_state.program == TunerState::BootLoader) {
            m_pending.clear();
            break;
        }
    }
    if (m_pending.size() > 4096)
        m_pending.clear();   // no command is that long: line noise
}

// The caller must hold m_mutex. The first matching fault in the order added wins, and one with an
// empty mnemonic matches every command.
std::optional<TunerSim::Fault> TunerSim::takeFault(const QByteArray& mnemonic)
{
    for (qsizetype i = 0; i < m_faults.size(); ++i) {
        Fault& f = m_faults[i];
        if (!f.mnemonic.isEmpty() && f.mnemonic != mnemonic)
            continue;
        // Copied first, since removeAt() invalidates the reference. A count of 2 hits twice and is
        // then removed; a count of 0 stays until clearFaults().
        const Fault hit = f;
        if (f.count > 0 && --f.count == 0)
            m_faults.removeAt(i);
        return hit;
    }
    return std::nullopt;
}

// Works in two stages: under the lock it picks the fault, carries out the command and logs it;
// unlocked, it waits, distorts the reply as the fault asks and sends it.
void TunerSim::serveCommand(const QByteArray& command, int speed)
{
    const QByteArray mnemonic = simMnemonic(command);
    std::optional<QByteArray> answer;
    std::optional<Fault> fault;
    int newSpeed = 0;
    int workMs = 0;
    qint64 quietUs = 0;
    int lateMs = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        fault = takeFault(mnemonic);
        // Silence stops before the handlers, so the command has no effect; Drop, further down,
        // carries it out and only withholds the reply.
        if (fault && fault->kind == Fault::Silence) {
            m_log.append({command, speed, false, nowMicroseconds()});
            return;
        }
        // A refused command is not carried out, and its reply is "?;", which holds no echo.
        const bool refused = fault && fault->kind == Fault::Refuse;
        if (refused)
            answer = QByteArrayLiteral("?;");
        const int speedBefore = m_state.bitsPerSecond;
        // Handlers run with m_mutex held and must work on the state they are given: calling
        // snapshot(), addFault() or another locking method from one would deadlock.
        for (const CommandHandler& h : m_handlers) {
            if (answer)
                break;
            answer = h(*this, m_state, command);
        }
        if (!answer)
            answer = simCoreCommand(*this, m_state, command);
        if (!answer)
            answer = simLiveCommand(*this, m_state, command);
        if (!answer)
            answer = simEepromCommand(*this, m_state, command);
        if (!answer)
            answer = simPerBandCommand(*this, m_state, command);
        if (!answer)
            answer = simFactoryCommand(*this, m_state, command);
        if (!answer)
            answer = simBootLoaderCommand(*this, m_state, command);
        if (!answer)
            answer = simMemoryCommand(*this, m_state, command);
        // A speed change takes effect after the reply, which still goes out at the old speed.
        if (m_state.bitsPerSecond != speedBefore) {
            newSpeed = m_state.bitsPerSecond;
            m_state.bitsPerSecond = speedBefore;
        }
        // Logged before the reply is sent, so whoever has received the reply finds the command in
        // the log.
        m_log.append({command, speed, answer.has_value() && !refused, nowMicroseconds()});
        workMs = std::exchange(m_state.workMs, 0);
        if (command.isEmpty() && m_state.program == TunerState::MainFirmware) {
            quietUs = m_state.wakeQuietUs;
            // A run of empty commands counts as one handshake. With wakeLateEvery 3, the third,
            // sixth and so on are answered late; the max() avoids a division by zero.
            if (!m_lastServedWasEmpty && m_state.wakeLateMs > 0
                && ++m_handshakes % std::max(1, m_state.wakeLateEvery) == 0) {
                lateMs = m_state.wakeLateMs;
                ++m_state.lateWakeAnswers;
            }
        }
        m_lastServedWasEmpty = command.isEmpty();
    }
    if (m_pacing && quietUs > 0)
        awaitQuietLine(quietUs);
    if (m_pacing)
        sleepMicroseconds(qint64(workMs) * 1000);
    sleepMicroseconds(qint64(lateMs) * 1000);
    // A command the tuner does not understand, or a value it cannot take, gets no reply at all.
    QByteArray out = answer.value_or(QByteArray());
    if (fault) {
        switch (fault->kind) {
        case Fault::Silence:
        case Fault::Refuse: break;
        case Fault::Drop: out.clear(); break;
        // The last byte is spared, so the reply still ends: "MDA;" becomes "###;".
        case Fault::Garble:
            for (qsizetype i = 0; i + 1 < out.size(); ++i)
                out[i] = '#';
            break;
        case Fault::Delay: sleepMicroseconds(qint64(fault->delayMs) * 1000); break;
        case Fault::Split: {
            // Clamped so that any splitAt is valid. With 2, "MDA;" goes out as "MD", then after
            // the delay "A;".
            const int cut = std::clamp<int>(fault->splitAt, 0, int(out.size()));
            reply(out.left(cut), mnemonic);
            sleepMicroseconds(qint64(fault->delayMs) * 1000);
            out = out.mid(cut);
            break;
        }
        // Sent even when the command itself has no reply.
        case Fault::Replace: out = fault->text; break;
        case Fault::GarbleBehind:
            // Without a text, the top bit of one byte is set: splitAt 2 turns the "A" of "MDA;"
            // from 0x41 into 0xC1. A text overwrites from splitAt on, but only if at least one
            // byte remains behind it.
            if (fault->text.isEmpty() && fault->splitAt < out.size())
                out[fault->splitAt] = char(out[fault->splitAt] | 0x80);
            else if (fault->splitAt + fault->text.size() < out.size())
                out.replace(fault->splitAt, fault->text.size(), fault->text);
            break;
        case Fault::GarbleMnemonic:
            // A text overwrites the start of a longer reply; otherwise the first letter moves up
            // by one, "MDA;" to "NDA;", with "Z" wrapping to "A".
            if (!fault->text.isEmpty() && out.size() > fault->text.size())
                out.replace(0, fault->text.size(), fault->text);
            else if (!out.isEmpty() && out[0] >= 'A' && out[0] <= 'Z')
                out[0] = out[0] == 'Z' ? 'A' : char(out[0] + 1);
            break;
        case Fault::RepeatEarlier:
        case Fault::CutOffFirst:
        case Fault::NoiseInFront: sendInFront(*fault, out); break;
        }
    }
    if (!out.isEmpty())
        sendAnswer(out, mnemonic);
    // Stored after the fault is applied, so RepeatEarlier sends the reply of a previous command
    // and not the present one.
    if (!command.isEmpty() && !out.isEmpty())
        m_lastReply = out;
    if (newSpeed) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state.bitsPerSecond = newSpeed;
    }
}

// Returns once nothing has arrived for the given time; each arrival starts the wait again. What is
// read here must be kept in m_pending, or those commands would be lost.
void TunerSim::awaitQuietLine(qint64 us)
{
    for (;;) {
        pollfd p{m_masterFd, POLLIN, 0};
        const timespec quiet{time_t(us / 1000000), long(us % 1000000) * 1000};
        if (::ppoll(&p, 1, &quiet, nullptr) <= 0 || !(p.revents & POLLIN))
            return;
        char buf[4096];
        const ssize_t got = ::read(m_masterFd, buf, sizeof buf);
        if (got <= 0)
            return;
        // Served after the command at hand, once their time on the wire is over.
        int tunerSpeed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            tunerSpeed = m_state.bitsPerSecond;
        }
        if (tunerSpeed > 0)
            sleepMicroseconds(qint64(got) * 10 * 1000000 / tunerSpeed);
        m_pending.append(buf, got);
    }
}

void TunerSim::reply(const QByteArray& bytes, const QByteArray&)
{
    int tunerSpeed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        tunerSpeed = m_state.bitsPerSecond;
    }
    // The noise is as long as the reply, so the program sees traffic it cannot parse rather than
    // silence.
    if (programSpeed() != tunerSpeed) {
        // The program listens at another speed: it receives noise, never a ";".
        QByteArray noise(bytes.size(), '\xF0');
        writeRaw(noise);
        return;
    }
    if (!m_pacing || tunerSpeed <= 0) {
        writeRaw(bytes);
        return;
    }
    // A byte reaches the program once its ten bits are on the wire.
    const qint64 byteTime = 10LL * 1000000 / tunerSpeed;
    // Deadlines add up from the start, so a sleep that runs over shortens the next one instead of
    // slowing the whole reply. At 38400 a byte takes 260 microseconds.
    qint64 next = nowMicroseconds();
    for (char c : bytes) {
        next += byteTime;
        sleepMicroseconds(next - nowMicroseconds());
        writeRaw(QByteArray(1, c));
    }
}

// Sends extra bytes ahead of a reply that then follows whole: CutOffFirst with splitAt 2 gives
// "MD", a pause, then "MDA;".
void TunerSim::sendInFront(const Fault& fault, const QByteArray& out)
{
    QByteArray front;
    switch (fault.kind) {
    case Fault::RepeatEarlier: front = m_lastReply; break;
    case Fault::CutOffFirst: front = out.left(fault.splitAt); break;
    default: front = fault.text.isEmpty() ? QByteArray(1, '\0') : fault.text; break;
    }
    // Nothing goes out when there is no reply to precede, or no earlier reply to repeat yet.
    if (front.isEmpty() || out.isEmpty())
        return;
    reply(front, QByteArray());
    sleepMicroseconds(qint64(fault.delayMs) * 1000);
}

// Bypasses pacing, the answer gap and the speed check. During a paced reply, which writes byte by
// byte, these bytes can land in the middle of it.
void TunerSim::send(const QByteArray& bytes) { writeRaw(bytes); }

void TunerSim::writeRaw(const QByteArray& bytes)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    qsizetype done = 0;
    while (done < bytes.size() && m_masterFd >= 0) {
        // The master is non-blocking, so a write may take only part of the bytes or none when the
        // buffer is full; the loop then waits for room and goes on from done.
        const ssize_t n = ::write(m_masterFd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        pollfd p{m_masterFd, POLLOUT, 0};
        ::poll(&p, 1, 50);
    }
}
