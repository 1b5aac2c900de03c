#pragma once
// The serial port to the tuner: a small POSIX port of our own.
//
// Reads return what the operating system holds at that moment, also inside waits that run no
// events. Incoming data raises DataAvailable on the user-interface thread; the bytes stay
// buffered until somebody reads them. While an exchange holds the line (ExchangeLock) the
// exchange reads the port itself: the event waits until events run again with the line free,
// so the event loop is not woken by the bytes of a reply.
//
// The port is opened for this program alone: a port that another program (or another copy of
// this one) holds does not open. A write or a speed setting that the system refuses means the
// line is gone (an adapter pulled out): the port closes, reports LineLost once, and takes
// nothing more for the rest of that exchange, so the exchange's waits end at once. The first
// write of a later exchange opens the port again. Once the program quits, nothing is written.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QSocketNotifier;
class QTimer;

struct SerialPortInfo {
    QString name;             // as shown to the user ("ttyUSB0")
    QString systemLocation;   // device path ("/dev/ttyUSB0")
};

class SerialPort : public QObject {
    Q_OBJECT
public:
    // Speed codes of the port: 12 = 38400, 10 = 19200, 8 = 9600, 6 = 4800 bit/s.
    static int bitsPerSecondForCode(int code);
    static int codeForBitsPerSecond(int bitsPerSecond);

    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // The system's serial ports. Tests may replace the list.
    static QList<SerialPortInfo> systemPorts();
    static void setPortListProvider(std::function<QList<SerialPortInfo>()> provider);

    // Assigns the port to open: a name from the list or any device path.
    void setPort(const QString& nameOrPath);
    QString port() const { return m_path; }

    bool Open();   // 8N1, no handshake, at the current speed, exclusively; true on success
    void Close();
    bool isOpen() const { return m_fd >= 0; }
    // The line was lost and not opened again yet.
    bool isLost() const { return m_lost; }

    // Takes effect once what was written has left the port (bytes on their way go at the speed
    // they were written at), at once when nothing was.
    void setBaud(int speedCode);
    int baud() const { return m_speedCode; }
    int bitsPerSecond() const { return bitsPerSecondForCode(m_speedCode); }

    void setRTS(bool on);   // a line that the device refuses is not an error

    // All bytes, in order; false when nothing or not all of it went out (port closed, line
    // lost, program quitting).
    bool Write(const QByteArray& data);
    // When the port last sent a write whole (Platform::Microseconds), or -1 when it has sent
    // nothing since it was opened.
    qint64 lastWriteAt() const { return m_lastWriteAt; }
    QByteArray ReadAll();         // everything received and not yet read
    QByteArray Read(int count);   // at most count bytes
    QByteArray LookAhead();       // everything received, left in the buffer
    int bytesAvailable();
    // Nothing the program wrote is ever discarded: the tuner's last command ("PS1;" after a
    // firmware load) is often followed at once by an identification that flushes and resets.
    void Flush();   // discards pending input
    void Reset();   // waits until what was written has left, then discards pending input; used after a speed change
    // Waits up to ms (real) milliseconds for input; true when some is buffered.
    bool waitForData(int ms);
    // While set, the exchange that holds the line reads input as the system reports it, and its
    // Platform::DoEventsUntil is woken (Platform::wakeWait) once `toCome` answers 0 for everything
    // buffered: what the exchange waits for is in. An answer n > 0, the bytes still to come (a
    // reply of known length), lets the port rest while all but the last of them cross the wire;
    // below 0 (not known), it looks again at the next input. Empty: off.
    void setInputWatch(std::function<qsizetype(const QByteArray& buffered)> toCome);

    QString errorText() const { return m_error; }

signals:
    void DataAvailable();
    // The line is gone: a write or a speed setting failed (reason: the system's words).
    void LineLost(const QString& reason);

private:
    void drain();           // moves what the system holds into m_buffer
    void awaitSent();       // until what was written has left the port (bounded)
    bool applySettings();   // false when the system refuses the settings
    void onReadable();
    void listenAgain();   // the line is free: data events again
    // For an input watch, after input arrived: wakes the wait once nothing more is to come, else
    // rests while the bytes known to come cross the wire.
    void lookAtWatchedInput();
    void loseLine(const QString& reason);

    QString m_path;
    int m_fd = -1;
    int m_speedCode = 12;
    QByteArray m_buffer;
    QSocketNotifier* m_notifier = nullptr;
    QString m_error;
    std::optional<bool> m_rts;       // the request-to-send state asked for, kept for a reopen
    qint64 m_lastWriteAt = -1;       // lastWriteAt()
    bool m_lost = false;             // closed because the line failed
    bool m_mayReopen = false;        // a lost line may be opened again (a new exchange has begun)
    bool m_listenWhenIdle = false;   // the line came free since the port last listened again
    std::function<qsizetype(const QByteArray&)> m_inputWatch;
    QTimer* m_restTimer = nullptr;
};
