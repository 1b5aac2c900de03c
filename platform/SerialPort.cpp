#include "platform/SerialPort.h"

#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/ExchangeLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
std::function<QList<SerialPortInfo>()> g_portListProvider;

speed_t termiosSpeed(int bitsPerSecond)
{
    switch (bitsPerSecond) {
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    default: return B38400;
    }
}
} // namespace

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
    ExchangeLock::line().onRelease(this, [this] {
        if (!m_notifier || m_notifier->isEnabled())
            return;
        m_notifier->setEnabled(true);
        if (!m_buffer.isEmpty())   // read ahead by the exchange but left for others
            QTimer::singleShot(0, this, [this] {
                if (!m_buffer.isEmpty())
                    emit DataAvailable();
            });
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
    if (m_path.isEmpty()) {
        m_error = QStringLiteral("No port assigned");
        return false;
    }
    m_fd = ::open(m_path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    applySettings();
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
        ::close(m_fd);
        m_fd = -1;
    }
    m_buffer.clear();
}

void SerialPort::applySettings()
{
    if (m_fd < 0)
        return;
    termios tio{};
    if (::tcgetattr(m_fd, &tio) != 0)
        return;
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = termiosSpeed(bitsPerSecond());
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    ::tcsetattr(m_fd, TCSANOW, &tio);
}

void SerialPort::setBaud(int speedCode)
{
    if (bitsPerSecondForCode(speedCode) == 0)
        return;
    m_speedCode = speedCode;
    applySettings();
}

void SerialPort::setRTS(bool on)
{
    if (m_fd < 0)
        return;
    int bits = TIOCM_RTS;
    ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &bits);   // refused by pseudo-terminals: fine
}

void SerialPort::Write(const QByteArray& data)
{
    if (m_fd < 0)
        return;
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(m_fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        pollfd p{m_fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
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
    if (ExchangeLock::line().isHeld()) {
        m_notifier->setEnabled(false);   // until the line is free again
        return;
    }
    const qsizetype before = m_buffer.size();
    drain();
    if (m_buffer.size() > before)
        emit DataAvailable();
    else if (m_fd >= 0) {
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
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIOFLUSH);
    drain();
    m_buffer.clear();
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
