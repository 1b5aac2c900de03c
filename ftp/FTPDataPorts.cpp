// Where a data connection goes: the active-mode port range and "PORT" argument, the passive
// port of a "227" reply, and the shared steps that open a data connection.

#include "ftp/FTPSessionEngine.h"

#include "ftp/FTPDataSocket.h"

#include <QRandomGenerator>

#include <cmath>

namespace {

// The IPv4 form of an address (also of an IPv4-mapped IPv6 address).
bool ipv4Of(const QHostAddress& address, quint32* value)
{
    bool ok = false;
    // The conversion also succeeds for a mapped address such as ::ffff:10.0.0.5. When it fails,
    // the caller's value stays as it was.
    const quint32 v4 = address.toIPv4Address(&ok);
    if (ok && value)
        *value = v4;
    return ok;
}

// The text between the first "(" and the following ")" of a "227" reply.
QString passiveNumbers(const QString& line)
{
    // A reply without "(" gives an empty text. Splitting always yields at least one piece, so
    // taking the first is valid even then.
    const QStringList afterOpen = line.split(QLatin1Char('('));
    const QString inner = afterOpen.size() > 1 ? afterOpen.at(1) : QString();
    return inner.split(QLatin1Char(')')).first();
}

}   // namespace

// Steps through the range in a circle, both ends included: with 50000 to 50010, 50010 is followed
// by 50000.
void FTPSessionClass::NextDataPort()
{
    DataPort = DataPort + 1;
    if (DataPort > DataPortEnd)
        DataPort = DataPortStart;
}

void FTPSessionClass::SetDataPortRange(qint64 start, qint64 end)
{
    DataPortStart = start;
    DataPortEnd = end;
    // A random start within the range. The factor stays below 1, so for 50000 to 50010 a draw of
    // 0.55 gives 50005, and 50010 is reached only through NextDataPort.
    DataPort = qint64(double(start) + QRandomGenerator::global()->generateDouble() * double(end - start));
}

QString FTPSessionClass::BuildPortString() const
{
    QString address;
    if (CommandSocket) {
        const QHostAddress local = CommandSocket->localAddress();
        quint32 v4 = 0;
        address = ipv4Of(local, &v4) ? QHostAddress(v4).toString() : local.toString();
    }
    address.replace(QLatin1Char('.'), QLatin1Char(','));
    const qint64 high = qint64(std::floor(double(DataPort) / 256.0));
    return address + QLatin1Char(',') + QString::number(high) + QLatin1Char(',') + QString::number(DataPort % 256);
}

// Fields count from 1, and the fifth and sixth hold the port: "(10,0,0,5,195,80)" gives 195 * 256
// + 80 = 50000. The result is not checked here; SetPassivePort refuses one out of range.
qint64 FTPSessionClass::CalculatePassivePort(const QString& line) const
{
    const QStringList fields = passiveNumbers(line).split(QLatin1Char(','));
    const auto field = [&fields](int number) { return number <= fields.size() ? fields.at(number - 1) : QString(); };
    const qint64 low = NumericValue(field(6), true);
    const qint64 high = NumericValue(field(5), true);
    return high * 256 + low;
}

QString FTPSessionClass::CalculatePassiveAddress(const QString& line) const
{
    const QStringList fields = passiveNumbers(line).split(QLatin1Char(','));
    QStringList host;
    for (qsizetype i = 0; i < 4 && i < fields.size(); ++i)
        host.append(fields.at(i).trimmed());
    return host.join(QLatin1Char('.'));
}

bool FTPSessionClass::CalcSetPassivePort(const QString& line) { return SetPassivePort(CalculatePassivePort(line)); }

bool FTPSessionClass::SetPassivePort(qint64 port)
{
    if (!DataSocket || !CommandSocket) {
        m_Engine->EndWithError(QStringLiteral("Connection Lost."), true);
        return false;
    }
    // Checked before the cast to 16 bits, which would turn 65557 into port 21.
    if (port < 1 || port > 65535) {
        m_Engine->EndWithError(QStringLiteral("Error: The server named no valid data port (") + QString::number(port)
                                   + QStringLiteral(")."),
                               true);
        return false;
    }
    // Whatever host the reply names, the data connection goes to the server we talk to.
    DataSocket->BeginTransfer(m_Engine->m_DataProtection, m_Engine->DataTlsConfiguration(), ServerAddress);
    // BeginTransfer must come first: it resets the state of the previous transfer and sets the
    // protection flag by which ConnectTo chooses a plain or a TLS socket.
    DataSocket->ConnectTo(CommandSocket->peerAddress(), quint16(port));
    return true;
}

bool FTPSessionEngine::ListenForData()
{
    if (!Session.DataSocket || !Session.CommandSocket) {
        EndWithError(QStringLiteral("Connection Lost."), true);
        return false;
    }
    quint32 local = 0;
    // "PORT" has room for four address bytes only, so an IPv6 address that maps to no IPv4 one
    // ends the session here.
    if (!ipv4Of(Session.CommandSocket->localAddress(), &local)) {
        EndWithError(QStringLiteral("Error: Active mode needs an IPv4 address on the control connection; "
                                    "use passive mode."),
                     false);
        return false;
    }
    Session.DataSocket->BeginTransfer(m_DataProtection, DataTlsConfiguration(), Session.ServerAddress);
    // One attempt for each port of the range, 11 for 50000 to 50010; a reversed range still gets
    // one.
    qint64 span = Session.DataPortEnd - Session.DataPortStart + 1;
    span = std::clamp<qint64>(span, 1, 65536);
    for (qint64 attempt = 0; attempt < span; ++attempt) {
        // On success DataPort stays at the port now listening, which is the one BuildPortString
        // then names to the server.
        if (Session.DataPort >= 1 && Session.DataPort <= 65535
            && Session.DataSocket->Listen(QHostAddress(local), quint16(Session.DataPort),
                                          Session.CommandSocket->peerAddress()))
            return true;
        Session.NextDataPort();   // taken: try the next port of the range
    }
    EndWithError(QStringLiteral("Error: No local data port is free from ") + QString::number(Session.DataPortStart)
                     + QStringLiteral(" to ") + QString::number(Session.DataPortEnd) + QLatin1Char('.'),
                 false);
    return false;
}

// Passive mode asks the server for a port at once. Active mode sends nothing yet: a local reply
// leads to the step in which DataConnectionSteps opens the listener.
void FTPSessionEngine::OpenDataConnection(const FTPStepName::DataConnection& steps, const QString& statusPrefix)
{
    if (Session.PassiveMode)
        Session.NextFTPStep(steps.passive, QStringLiteral("PASV"), statusPrefix + QStringLiteral("Passive Mode"));
    else
        Session.NextFTPStep(steps.notPassive, FTPStepCommand::LocalReply, QString());
}

// True means that the current step was one of these and has been dealt with, also when it ended in
// an error; false leaves the reply to the caller.
bool FTPSessionEngine::DataConnectionSteps(const QString& line, qint64 code, const std::function<void()>& onReady,
                                           const FTPStepName::DataConnection& steps, const QString& statusPrefix)
{
    if (SameStep(steps.passive)) {
        // When CalcSetPassivePort returns false it has already ended the session. Otherwise
        // onReady runs with the connection only begun, not yet established.
        if (code != 227)
            ErrorEnding(line, code);
        else if (Session.CalcSetPassivePort(line))
            onReady();
        return true;
    }
    if (SameStep(steps.notPassive)) {
        if (code != 200) {
            ErrorEnding(line, code);
            return true;
        }
        // Listen first, so that the port named in "PORT" is ready when the server connects.
        if (!ListenForData())
            return true;
        // BuildPortString must run after ListenForData, which may have moved DataPort past ports
        // in use.
        Session.NextFTPStep(steps.port, QStringLiteral("PORT ") + Session.BuildPortString(),
                            statusPrefix + QStringLiteral("Set data port to: ") + QString::number(Session.DataPort));
        return true;
    }
    if (SameStep(steps.port)) {
        if (code != 200)
            ErrorEnding(line, code);
        else
            onReady();
        return true;
    }
    return false;
}

// The server's final reply and the end of the data connection can come in either order. A caller
// that gets false must wait; the flag set here brings it back.
bool FTPSessionEngine::TransferEndReached()
{
    if (Session.DataSocket && Session.DataSocket->TransferEnded())
        return true;
    m_WaitingForTransferEnd = true;   // the end of the data connection feeds the local reply again
    return false;
}
