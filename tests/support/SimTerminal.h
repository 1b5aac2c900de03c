#pragma once
// A terminal on the simulated tuner's line: what an owner sees who types commands into the
// Command Tester, one write at a time and without the program's wake-up handshake.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

class SimTerminal {
public:
    // The line at 38400 bit/s, the speed at which the tuner listens unless told otherwise.
    explicit SimTerminal(const QString& path)
    {
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            return;
        termios tio{};
        ::tcgetattr(m_fd, &tio);
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B38400);
        ::cfsetospeed(&tio, B38400);
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    ~SimTerminal()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SimTerminal(const SimTerminal&) = delete;
    SimTerminal& operator=(const SimTerminal&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // Sends `command` and then, `pauseMs` later, `probe` in a second write, and returns what came back in front
    // of the probe's answer `probeAnswer`: the command's reply, empty when it got none. Nothing
    // when the probe's answer did not come within `ms`. The tuner serves its input in order, so
    // once the probe is answered, whatever the command had to say has been said. A command that
    // holds the probe itself is answered with the probe's answer first: that one is not the end.
    std::optional<QByteArray> replyTo(const QByteArray& command, const QByteArray& probe, const QByteArray& probeAnswer,
                                      int pauseMs = 0, int ms = 3000)
    {
        if (!send(command))
            return std::nullopt;
        if (pauseMs > 0)
            ::usleep(useconds_t(pauseMs) * 1000);
        if (!send(probe))
            return std::nullopt;
        QByteArray in;
        QElapsedTimer timer;
        timer.start();
        const qsizetype answers = 1 + command.count(probe);
        while (!in.endsWith(probeAnswer) || in.count(probeAnswer) < answers) {
            const qint64 left = ms - timer.elapsed();
            if (left <= 0)
                return std::nullopt;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, int(left)) <= 0)
                continue;
            char buf[256];
            const ssize_t got = ::read(m_fd, buf, sizeof buf);
            if (got > 0)
                in.append(buf, got);
        }
        in.chop(probeAnswer.size());
        return in;
    }

    // Sends `command`, then `probe` every `everyMs` until `probeAnswer` comes back, and returns
    // what came in front of the first `probeAnswer`: the command's reply, empty when it got none.
    // Nothing when no probe was answered within `ms`. For a command after which the tuner listens
    // again only after a moment, as the boot loader the main firmware hands over to: a probe that
    // reached the tuner with the command is dropped with it, so the tuner is probed until it
    // answers, as the program probes the boot loader. The command's reply must not hold the
    // probe's answer.
    std::optional<QByteArray> replyToProbing(const QByteArray& command, const QByteArray& probe,
                                             const QByteArray& probeAnswer, int everyMs, int ms = 3000)
    {
        if (!send(command))
            return std::nullopt;
        QByteArray in;
        QElapsedTimer timer;
        timer.start();
        for (qint64 nextProbe = 0;;) {
            if (const qsizetype at = in.indexOf(probeAnswer); at >= 0)
                return in.first(at);
            const qint64 now = timer.elapsed();
            if (now >= ms)
                return std::nullopt;
            if (now >= nextProbe) {
                if (!send(probe))
                    return std::nullopt;
                nextProbe = now + everyMs;
            }
            pollfd p{m_fd, POLLIN, 0};
            const qint64 wait = std::min<qint64>(nextProbe, ms) - timer.elapsed();
            if (::poll(&p, 1, int(std::max<qint64>(wait, 0))) <= 0)
                continue;
            char buf[256];
            const ssize_t got = ::read(m_fd, buf, sizeof buf);
            if (got > 0)
                in.append(buf, got);
        }
    }

private:
    bool send(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0)
                return false;
            done += n;
        }
        ::tcdrain(m_fd);
        return true;
    }

    int m_fd = -1;
};
