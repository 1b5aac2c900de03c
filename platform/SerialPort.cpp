#include "platform/SerialPort.h"

#include <QAbstractEventDispatcher>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/ExchangeLock.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
std::function<QList<SerialPortInfo>()> g_portListProvider;

// A write that makes no progress for this long finds the line gone (real time).
constexpr qint64 kWriteStallMicroseconds = 2'000'000;

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

speed_t termiosSpeed(int bitsPerSecond)
{
    switch (bitsPerSecond) {
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    default: return B38400;
    }
}
}   // namespace

int SerialPort::bitsPerSecondForCode(int code)
{
    switch (code) {
    case 12: return 38400;
    case 10: return 19200;
    case 8: return 9600;
    case 6: return 4800;
    default: return 0;
    }
}

int SerialPort::codeForBitsPerSecond(int bitsPerSecond)
{
    switch (bitsPerSecond) {
    case 38400: return 12;
    case 19200: return 10;
    case 9600: return 8;
    case 4800: return 6;
    default: return -1;
    }
}

SerialPort::SerialPort(QObject* parent) : QObject(parent)
{
    // The port listens again the next time events run with the line free: a poll pass goes from
    // one exchange to the next without the port listening in between.
    QAbstractEventDispatcher* events = QAbstractEventDispatcher::instance();
    if (events) {
        connect(events, &QAbstractEventDispatcher::aboutToBlock, this, &SerialPort::listenAgain);
        connect(events, &QAbstractEventDispatcher::awake, this, &SerialPort::listenAgain);
    }
    ExchangeLock::line().onFree(this, [this, idleHook = events != nullptr] {
        if (m_lost)
            m_mayReopen = true;   // the exchange that lost the line is over
        m_listenWhenIdle = true;
        if (!idleHook)
            listenAgain();
    });
}

void SerialPort::listenAgain()
{
    if (!m_listenWhenIdle || !ExchangeLock::line().isFree())
        return;
    m_listenWhenIdle = false;
    if (!m_notifier || m_notifier->isEnabled())
        return;
    m_notifier->setEnabled(true);
    if (!m_buffer.isEmpty())   // read ahead by the exchange but left for others
        QTimer::singleShot(0, this, [this] {
            if (!m_buffer.isEmpty())
                emit DataAvailable();
        });
}

SerialPort::~SerialPort() { Close(); }

QList<SerialPortInfo> SerialPort::systemPorts()
{
    if (g_portListProvider)
        return g_portListProvider();
    QList<SerialPortInfo> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append({info.portName(), info.systemLocation()});
    return ports;
}

void SerialPort::setPortListProvider(std::function<QList<SerialPortInfo>()> provider)
{
    g_portListProvider = std::move(provider);
}

void SerialPort::setPort(const QString& nameOrPath)
{
    m_path = nameOrPath.contains(QLatin1Char('/')) ? nameOrPath : QStringLiteral("/dev/") + nameOrPath;
}

bool SerialPort::Open()
{
    Close();
    m_error.clear();
    m_lost = false;
    m_mayReopen = false;
    m_lastWriteAt = -1;
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("No port assigned");
        return false;
    }
    const int fd = ::open(m_path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_error = systemError(errno);
        return false;
    }
    // Ours alone: another copy of the program holds the lock; any other program is kept out by
    // the terminal's exclusive mode.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_error = errno == EWOULDBLOCK ? QStringLiteral("The port is in use by another program") : systemError(errno);
        ::close(fd);
        return false;
    }
    ::ioctl(fd, TIOCEXCL);   // not a terminal: nothing to keep exclusive
    m_fd = fd;
    if (!applySettings()) {
        m_error = systemError(errno);
        Close();
        return false;
    }
    m_buffer.clear();
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SerialPort::onReadable);
    return true;
}

void SerialPort::Close()
{
    if (m_notifier) {
        m_notifier->setEnabled(false);
        delete m_notifier;
        m_notifier = nullptr;
    }
    if (m_fd >= 0) {
        ::ioctl(m_fd, TIOCNXCL);   // the terminal outlives this descriptor
        ::close(m_fd);
        m_fd = -1;
    }
    m_buffer.clear();
    m_lost = false;
}

void SerialPort::loseLine(const QString& reason)
{
    Close();
    m_error = reason;
    m_lost = true;
    // Nothing more in this exchange; outside one the next write may try again.
    m_mayReopen = !ExchangeLock::line().isHeld();
    emit LineLost(reason);
}

bool SerialPort::applySettings()
{
    if (m_fd < 0)
        return true;
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0)
        return errno == ENOTTY;   // not a terminal: it has no settings
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = termiosSpeed(bitsPerSecond());
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    return ::tcsetattr(m_fd, TCSANOW, &tio) == 0;
}

void SerialPort::setBaud(int speedCode)
{
    if (bitsPerSecondForCode(speedCode) == 0)
        return;
    awaitSent();
    m_speedCode = speedCode;
    if (!applySettings())
        loseLine(systemError(errno));
}

void SerialPort::setRTS(bool on)
{
    m_rts = on;
    if (m_fd < 0)
        return;
    int bits = TIOCM_RTS;
    ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits);   // refused by pseudo-terminals: fine
}

bool SerialPort::Write(const QByteArray& data)
{
    if (Platform::quitRequested())
        return false;
    if (m_fd < 0) {
        if (!m_lost || !m_mayReopen)
            return false;
        // A new exchange on a lost line: try the port again, once per exchange.
        const std::optional<bool> rts = m_rts;
        if (!Open()) {
            m_lost = true;
            m_mayReopen = false;
            return false;
        }
        if (rts)
            setRTS(*rts);
    }
    // The exchange that writes reads its reply itself: no event for its bytes until the line
    // is free again, unless the exchange watches its input as it comes.
    if (m_notifier && m_notifier->isEnabled() && ExchangeLock::line().isHeld() && !m_inputWatch)
        m_notifier->setEnabled(false);
    qsizetype done = 0;
    qint64 lastProgress = Platform::Microseconds();
    while (done < data.size()) {
        const ssize_t n = ::write(m_fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            lastProgress = Platform::Microseconds();
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            loseLine(systemError(errno));
            return false;
        }
        if (Platform::Microseconds() - lastProgress > kWriteStallMicroseconds) {
            loseLine(QStringLiteral("The port takes no more data"));
            return false;
        }
        pollfd p{m_fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
    if (!data.isEmpty())
        m_lastWriteAt = Platform::Microseconds();
    return true;
}

void SerialPort::drain()
{
    if (m_fd < 0)
        return;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n > 0) {
            m_buffer.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
}

void SerialPort::onReadable()
{
    if (!ExchangeLock::line().isFree() && !m_inputWatch) {
        m_notifier->setEnabled(false);   // until the line is free again
        return;
    }
    const qsizetype before = m_buffer.size();
    drain();
    if (m_buffer.size() > before) {
        if (ExchangeLock::line().isFree())
            emit DataAvailable();
        else
            lookAtWatchedInput();
    } else if (m_fd >= 0) {
        // Nothing to read although the descriptor was readable: the other side hung up.
        // Keep the notifier from firing in a loop until the port is reopened.
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) && m_notifier)
            m_notifier->setEnabled(false);
    }
}

QByteArray SerialPort::ReadAll()
{
    drain();
    QByteArray out;
    out.swap(m_buffer);
    return out;
}

QByteArray SerialPort::Read(int count)
{
    drain();
    const QByteArray out = m_buffer.left(count);
    m_buffer.remove(0, out.size());
    return out;
}

QByteArray SerialPort::LookAhead()
{
    drain();
    return m_buffer;
}

int SerialPort::bytesAvailable()
{
    drain();
    return int(m_buffer.size());
}

void SerialPort::Flush()
{
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIFLUSH);
    drain();
    m_buffer.clear();
}

void SerialPort::Reset()
{
    awaitSent();
    Flush();
}

void SerialPort::awaitSent()
{
    if (m_fd < 0)
        return;
    // The queue first, with a bound of our own: a line that takes nothing more is found lost by
    // the next write. Then the last characters out of the transmitter.
    const qint64 start = Platform::Microseconds();
    int queued = 0;
    while (::ioctl(m_fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
        if (Platform::Microseconds() - start > kWriteStallMicroseconds)
            return;
        ::poll(nullptr, 0, 1);
    }
    ::tcdrain(m_fd);
}

void SerialPort::lookAtWatchedInput()
{
    const qsizetype toCome = m_inputWatch(m_buffer);
    if (toCome == 0) {
        Platform::wakeWait();
        return;
    }
    // Bytes still to come take their time on the wire: the port rests while all but the last of
    // them cross it and then listens again (what came meanwhile raises the event at once), rather
    // than taking every byte with an event of its own. A reply slower than the line finds the
    // port listening early, never late.
    const qint64 restMs = toCome > 1 ? (toCome - 1) * 10 * 1000 / std::max(bitsPerSecond(), 1) : 0;
    if (restMs <= 0 || !m_notifier)
        return;
    m_notifier->setEnabled(false);
    if (!m_restTimer) {
        m_restTimer = new QTimer(this);
        m_restTimer->setSingleShot(true);
        m_restTimer->setTimerType(Qt::PreciseTimer);
        connect(m_restTimer, &QTimer::timeout, this, [this] {
            if (m_inputWatch && m_notifier)
                m_notifier->setEnabled(true);
        });
    }
    m_restTimer->start(int(restMs));
}

void SerialPort::setInputWatch(std::function<qsizetype(const QByteArray&)> toCome)
{
    m_inputWatch = std::move(toCome);
    if (m_restTimer)
        m_restTimer->stop();
    if (m_inputWatch && m_notifier)
        m_notifier->setEnabled(true);
}

bool SerialPort::waitForData(int ms)
{
    drain();
    if (!m_buffer.isEmpty())
        return true;
    if (m_fd < 0)
        return false;
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, ms) > 0)
        drain();
    return !m_buffer.isEmpty();
}
