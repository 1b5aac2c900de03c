#pragma once
// A tiny FTP server whose replies a test writes, for what a real server never sends.

#include "FtpTestSupport.h"

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

namespace FtpTest {

// Hands out QSslSocket connections, in the clear until the peer secures one.
class SecurableServer : public QTcpServer {
protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (socket->setSocketDescriptor(descriptor))
            addPendingConnection(socket);
        else
            delete socket;
    }
};

// A tiny FTP server whose replies the test writes. Commands it is not told about get ordinary
// answers; the data connection is a passive listener on 127.0.0.1, or the test connects to the
// client's "PORT" itself.
class ScriptedPeer : public QObject {
public:
    explicit ScriptedPeer(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost))
    {
        m_ok = m_server.listen(address, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            control = m_server.nextPendingConnection();
            connect(control, &QTcpSocket::readyRead, this, [this] { readControl(); });
            reply(greeting);
            if (onConnect)
                onConnect(control);
        });
        connect(&m_dataServer, &QTcpServer::newConnection, this, [this] {
            data = m_dataServer.nextPendingConnection();
            if (m_onData) {
                auto action = std::move(m_onData);
                m_onData = nullptr;
                action(data);
            }
        });
    }

    bool listening() const { return m_ok; }
    quint16 port() const { return m_server.serverPort(); }
    void reply(const QByteArray& text)
    {
        if (!control)
            return;
        control->write(bareLineFeeds ? QByteArray(text).replace("\r\n", "\n") : text);
        if (prompt)
            control->flush();
    }
    // The "227" reply for the peer's data listener, naming hostPart as the host.
    QByteArray passiveReply(const QByteArray& hostPart = "127,0,0,1")
    {
        data = nullptr;   // the next transfer uses the connection the client makes now
        if (!m_dataServer.isListening())
            m_dataServer.listen(QHostAddress::LocalHost, 0);
        const quint16 p = m_dataServer.serverPort();
        return "227 Entering Passive Mode (" + hostPart + ',' + QByteArray::number(p / 256) + ','
               + QByteArray::number(p % 256) + ").\r\n";
    }
    // Runs action with the passive data connection, now or once the client has made it.
    void withData(std::function<void(QTcpSocket*)> action)
    {
        if (data)
            action(data);
        else
            m_onData = std::move(action);
    }
    // Answers a transfer command: announcement ("150"), the payload on the data connection (the
    // passive one, or a connection to the client's "PORT"), then "226" once the data connection
    // has closed.
    void transfer(const QByteArray& payload, const QByteArray& announcement = "150 Opening data connection.\r\n")
    {
        reply(announcement);
        const auto send = [this, payload](QTcpSocket* socket) {
            connect(socket, &QTcpSocket::disconnected, this, [this] { reply("226 Transfer complete.\r\n"); });
            socket->write(payload);
            socket->disconnectFromHost();
        };
        if (activePort == 0) {
            withData(send);
            return;
        }
        auto* socket = new QTcpSocket(this);
        connect(socket, &QTcpSocket::connected, this, [socket, send] { send(socket); });
        socket->connectToHost(QHostAddress::LocalHost, activePort);
    }

    // Answers an upload command: "150", collects what arrives on the data connection (the passive
    // one, or a connection to the client's "PORT"), then "226" once the client has closed it.
    void receive()
    {
        reply("150 Ok to send data.\r\n");
        const auto collect = [this](QTcpSocket* socket) {
            auto* bytes = new QByteArray(socket->readAll());
            connect(socket, &QTcpSocket::readyRead, this, [socket, bytes] { *bytes += socket->readAll(); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket, bytes] {
                uploads << *bytes + socket->readAll();
                delete bytes;
                reply("226 Transfer complete.\r\n");
            });
        };
        if (activePort == 0) {
            withData(collect);
            return;
        }
        auto* socket = new QTcpSocket(this);
        connect(socket, &QTcpSocket::connected, this, [socket, collect] { collect(socket); });
        socket->connectToHost(QHostAddress::LocalHost, activePort);
    }

    QByteArray greeting = "220 Scripted peer ready.\r\n";
    std::function<void(QTcpSocket*)> onConnect;      // runs once the greeting has been written
    bool bareLineFeeds = false;                      // every reply line ends with LF alone
    bool prompt = false;                             // a reply leaves at once, not at the event loop's next turn
    const TestPki* tls = nullptr;                    // set: "AUTH TLS" secures the control connection
    quint16 activePort = 0;                          // the client's port of the last "PORT"
    std::function<bool(const QByteArray&)> script;   // true: the command has been answered
    QList<QByteArray> commands;
    QList<QByteArray> uploads;   // what each upload delivered
    QPointer<QTcpSocket> control;
    QPointer<QTcpSocket> data;

private:
    void readControl()
    {
        m_pending += control->readAll();
        qsizetype end;
        while ((end = m_pending.indexOf("\r\n")) >= 0) {
            const QByteArray command = m_pending.left(end);
            m_pending.remove(0, end + 2);
            commands << command;
            if (script && script(command))
                continue;
            answer(command);
        }
    }
    void answer(const QByteArray& command)
    {
        const QByteArray verb = command.split(' ').first().toUpper();
        if (verb == "USER")
            reply("331 Password required.\r\n");
        else if (verb == "PASS")
            reply("230 Logged in.\r\n");
        else if (verb == "TYPE")
            reply("200 Type set.\r\n");
        else if (verb == "PWD")
            reply("257 \"/\" is the current directory.\r\n");
        else if (verb == "CWD" || verb == "CDUP")
            reply("250 Directory changed.\r\n");
        else if (verb == "NOOP")
            reply("200 NOOP ok.\r\n");
        else if (verb == "AUTH" && tls) {
            reply("234 Proceed with negotiation.\r\n");
            auto* ssl = static_cast<QSslSocket*>(control.data());
            ssl->setLocalCertificate(tls->serverCertificate);
            ssl->setPrivateKey(tls->serverKey, QSsl::Ec);
            ssl->startServerEncryption();
        } else if ((verb == "PBSZ" || verb == "PROT") && tls)
            reply("200 OK.\r\n");
        else if (verb == "PASV")
            reply(passiveReply());
        else if (verb == "PORT") {
            const QList<QByteArray> parts = command.mid(5).split(',');
            activePort = parts.size() == 6 ? quint16(parts[4].toUInt() * 256 + parts[5].toUInt()) : 0;
            reply("200 PORT command successful.\r\n");
        } else if (verb == "QUIT") {
            reply("221 Goodbye.\r\n");
            control->disconnectFromHost();
        } else
            reply("502 Command not implemented.\r\n");
    }

    SecurableServer m_server;
    QTcpServer m_dataServer;
    QByteArray m_pending;
    std::function<void(QTcpSocket*)> m_onData;
    bool m_ok = false;
};

// A server tree for the scripted peer: CWD (to listed directories only), CDUP, PWD, "LIST -a",
// SIZE, RETR, DELE and RMD act on it.
struct PeerTree {
    QMap<QByteArray, QByteArray> listings;                          // directory -> listing text
    QMap<QByteArray, QByteArray> files;                             // full path -> content, for RETR
    QMap<QByteArray, QByteArray> sizes;                             // full path -> reply to SIZE (others: "502")
    QByteArray announcement = "150 Opening data connection.\r\n";   // the reply that opens a RETR
    QByteArray cwd = "/";
    QByteArray cdupReply = "250 Okay.\r\n";
    QByteArray strayAfter;            // the command after which PWD names...
    QByteArray reported;              // ...this path instead of the current directory
    bool listingAfterReply = false;   // a listing's data arrives after its 226

    void install(ScriptedPeer& peer)
    {
        peer.script = [this, &peer](const QByteArray& command) {
            if (command.startsWith("CWD ")) {
                const QByteArray path = command.mid(4);
                if (!listings.contains(path)) {
                    peer.reply("550 No such directory.\r\n");
                    return true;
                }
                cwd = path;
                peer.reply("250 Okay.\r\n");
            } else if (command == "CDUP") {
                cwd = cwd.left(qMax(qsizetype(1), cwd.lastIndexOf('/')));
                peer.reply(cdupReply);
            } else if (command == "PWD") {
                const bool stray = !strayAfter.isEmpty() && peer.commands.size() >= 2
                                   && peer.commands.at(peer.commands.size() - 2) == strayAfter;
                peer.reply("257 \"" + (stray ? reported : cwd) + "\" is the current directory.\r\n");
            } else if (command == "LIST -a") {
                if (listingAfterReply)
                    listLate(peer, listings.value(cwd));
                else
                    peer.transfer(listings.value(cwd));
            } else if (command.startsWith("RETR ")) {
                const QByteArray path = command.mid(5);
                if (!files.contains(path))
                    peer.reply("550 No such file.\r\n");
                else
                    peer.transfer(files.value(path), announcement);
            } else if (command.startsWith("SIZE ") && sizes.contains(command.mid(5))) {
                peer.reply(sizes.value(command.mid(5)));
            } else if (command.startsWith("DELE ") || command.startsWith("RMD ")) {
                peer.reply("250 Removed.\r\n");
            } else {
                return false;
            }
            return true;
        };
    }

private:
    static void listLate(ScriptedPeer& peer, const QByteArray& text)
    {
        peer.reply("150 Here it comes.\r\n226 Done.\r\n");
        QTimer::singleShot(300, &peer, [&peer, text] {
            peer.withData([text](QTcpSocket* socket) {
                socket->write(text);
                socket->disconnectFromHost();
            });
        });
    }
};

}   // namespace FtpTest
