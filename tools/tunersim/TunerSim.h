#pragma once
// A simulated tuner on a pseudo-terminal.
//
// The simulator opens a pseudo-terminal, keeps its slave side open and serves the tuner's
// command language on the master side from a thread of its own. It listens at its own line
// speed only: it reads the speed the program set on the line (the slave's settings, as the
// master sees them) and takes traffic at another speed for noise. Tests reach its state
// through withState(), and can inject faults per command.

#include "TunerState.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class TunerSim {
public:
    struct LogEntry {
        QByteArray data;         // a command (without ";") or, in the boot loader, raw bytes
        int bitsPerSecond = 0;   // the speed the program had set when it arrived
        bool understood = false;
        qint64 atMicroseconds = 0;
    };

    struct Fault {
        enum Kind {
            Silence,   // the command is ignored: nothing happens, nothing is answered
            Drop,      // the command takes effect but its reply is lost
            Garble,    // every character of the reply but the final ";" is replaced by '#'
            Delay,     // the reply comes delayMs later
            Split,     // the reply comes in two pieces, delayMs apart (cut after splitAt chars)
            Replace,   // the reply is replaced by `text`
            Refuse,    // the command is not carried out, and is answered "?;" (a reply without its echo)
            // The reply's first letter arrives as the letter after it ("MDA;" as "NDA;"): a garbled
            // mnemonic. With `text`, its first characters arrive as `text` ("L": "MDA;" as
            // "LDA;"): a garble that may spell another of the tuner's mnemonics.
            GarbleMnemonic,
            // A line that carries more than the reply, delayMs in front of it (see sendInFront):
            RepeatEarlier,   // the reply to the command before, once more (a late or repeated answer)
            CutOffFirst,     // the reply's first splitAt characters, cut off, then the whole reply
                             // (a splitAt below the mnemonic's length cuts the mnemonic: "M" + "MDA;")
            NoiseInFront,    // the bytes of `text` (one NUL byte when empty): line noise
            // The reply's characters from splitAt on arrive as `text` ("SN12345;" as "SN123XY;"),
            // or, without a text, the one at splitAt with its top bit set: a garble behind the
            // mnemonic, in the value.
            GarbleBehind,
        };
        QByteArray mnemonic;   // the command's leading capital letters; empty: every command
        Kind kind = Silence;
        int count = 1;   // how many commands it hits; -1: all
        int delayMs = 0;
        int splitAt = 2;
        QByteArray text;
    };

    // Serves a command of the main firmware: returns the reply, or nothing when the command is
    // not this handler's. The state is locked while it runs.
    using CommandHandler = std::function<std::optional<QByteArray>(TunerSim&, TunerState&, const QByteArray& command)>;
    // Serves raw bytes while the boot loader runs: consumes what it can from `input` and
    // returns what the boot loader sends back.
    using RawHandler = std::function<QByteArray(TunerSim&, TunerState&, QByteArray& input)>;

    TunerSim();
    ~TunerSim();
    TunerSim(const TunerSim&) = delete;
    TunerSim& operator=(const TunerSim&) = delete;

    bool start();   // opens the pseudo-terminal and starts serving
    void stop();
    QString slavePath() const { return m_slavePath; }

    // Runs f on the state under the simulator's lock.
    template <typename F>
    auto withState(F&& f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(m_state);
    }
    TunerState snapshot();

    // Sends bytes at the line rate (10 bits a byte at the tuner's speed), and takes the time
    // received bytes need on the wire before acting on them, and the tuner's own time where the
    // state asks for it (TunerState::workMs and wakeQuietUs, EepromState::writeMs). A late
    // wake-up answer (TunerState::wakeLateMs) is late with pacing on or off.
    void setPacing(bool on) { m_pacing = on; }
    bool pacing() const { return m_pacing; }

    void addFault(const Fault& fault);
    void clearFaults();

    QList<LogEntry> log();
    QList<QByteArray> commands();   // understood commands, in order
    void clearLog();

    // Bytes the simulator sends on its own (for example line noise).
    void send(const QByteArray& bytes);

    // Extra command handlers, tried before the built-in ones (tests may add their own).
    void addHandler(CommandHandler handler);
    // A link lost between two steps: `command` (as the tuner reads it, without its ";") is
    // answered `reply`, nothing when it is empty, and the tuner then falls silent as if switched
    // off.
    void switchOffAfter(const QByteArray& command, const QByteArray& reply = {});

private:
    void run();
    void receive(const QByteArray& bytes, int programSpeed);
    void serveCommand(const QByteArray& command, int programSpeed);
    void reply(const QByteArray& bytes, const QByteArray& mnemonic);
    // An answer (a reply, or what the boot loader sends back), TunerState::answerGapMs after the
    // one before it at the earliest.
    void sendAnswer(const QByteArray& bytes, const QByteArray& mnemonic);
    // What a RepeatEarlier, CutOffFirst or NoiseInFront fault sends in front of the reply `out`.
    void sendInFront(const Fault& fault, const QByteArray& out);
    // Waits until nothing has arrived for `us`; what arrives meanwhile waits in m_pending.
    void awaitQuietLine(qint64 us);
    void writeRaw(const QByteArray& bytes);
    int programSpeed() const;
    int answerGapMs();
    std::optional<Fault> takeFault(const QByteArray& mnemonic);

    std::mutex m_mutex;        // guards m_state, m_faults, m_log, m_handlers
    std::mutex m_writeMutex;   // one writer on the master at a time
    TunerState m_state;
    QList<Fault> m_faults;
    QList<LogEntry> m_log;
    QList<CommandHandler> m_handlers;
    QByteArray m_pending;                // received bytes of a command not yet ended by ";"
    qint64 m_lastInputAt = 0;            // microseconds; the idle sleep counts from here
    qint64 m_wakingUntil = 0;            // input before this is lost: the tuner is still waking
    bool m_lastServedWasEmpty = false;   // the last command served was ";" (a handshake under way)
    QByteArray m_lastReply;              // the reply to the last command other than ";"
    int m_handshakes = 0;                // handshakes begun, for TunerState::wakeLateEvery
    qint64 m_lastAnswerAt = 0;           // microseconds; when the last answer went out
    int m_masterFd = -1;
    int m_slaveFd = -1;
    int m_wakePipe[2] = {-1, -1};
    QString m_slavePath;
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_pacing{false};
};

// The leading capital letters of a command ("MD" of "MDA").
QByteArray simMnemonic(const QByteArray& command);

// Handlers of each group of commands (each in a file of its own).
std::optional<QByteArray> simCoreCommand(TunerSim& sim, TunerState& state, const QByteArray& command);
std::optional<QByteArray> simLiveCommand(TunerSim& sim, TunerState& state, const QByteArray& command);
std::optional<QByteArray> simEepromCommand(TunerSim& sim, TunerState& state, const QByteArray& command);
// True when the firmware offers idle sleep and its "sleep when idle" option is on.
bool simSleepsWhenIdle(TunerState& state);
std::optional<QByteArray> simPerBandCommand(TunerSim& sim, TunerState& state, const QByteArray& command);
std::optional<QByteArray> simFactoryCommand(TunerSim& sim, TunerState& state, const QByteArray& command);
QByteArray simBootLoaderBytes(TunerSim& sim, TunerState& state, QByteArray& input);
std::optional<QByteArray> simBootLoaderCommand(TunerSim& sim, TunerState& state, const QByteArray& command);
std::optional<QByteArray> simMemoryCommand(TunerSim& sim, TunerState& state, const QByteArray& command);
