#pragma once
// The other end of a bare pseudo-terminal, for what the simulated tuner cannot show: what the
// program writes, byte for byte, and bytes sent to the program as they are. It reads nothing
// until asked, as a far end that is busy.

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

class PtyPeer {
public:
    PtyPeer()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            m_slavePath = QString::fromLocal8Bit(::ptsname(m_master));
        // Keep the slave open so that the master never sees a hang-up between opens.
        if (!m_slavePath.isEmpty())
            m_slave = ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    }
    ~PtyPeer()
    {
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    QString slavePath() const { return m_slavePath; }

    void send(const QByteArray& bytes)
    {
        [[maybe_unused]] auto n = ::write(m_master, bytes.constData(), size_t(bytes.size()));
    }

    // Everything that arrived, until nothing more comes for `ms`.
    QByteArray received(int ms = 100)
    {
        QByteArray out;
        for (;;) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0)
                break;
            char buf[512];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, n);
        }
        return out;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};
