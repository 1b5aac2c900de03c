// tunersim: a simulated tuner on a pseudo-terminal, for trying the program by hand.
//
//   tunersim [--speed 38400|19200|9600|4800] [--bootloader] [--version 01.78] [--serial 12345]
//            [--pacing [--write-ms 5] [--wake-quiet-us 2000]] [--fault-log] [--idle-sleep ms]
//            [--wake-late-ms ms [--wake-late-every n]] [--answer-gap-ms ms] [--off]
//
// Prints the path of the terminal to open in the program, then serves until interrupted.
// SIGUSR1 switches the tuner off and on (a switched-off tuner answers nothing).

#include "FaultLog.h"
#include "TunerSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <QTimer>

#include <atomic>
#include <csignal>

// Runs a simulated tuner as a command-line program until it is told to quit. The options are
// parsed first and copied into the simulator's state under its lock, and only then does the
// simulator start serving, so the first command already meets the chosen settings. The terminal
// path is printed once the start has succeeded. From there the main thread only runs the Qt event
// loop, where a timer turns SIGUSR1 into a power switch, while the simulator answers from its own
// thread.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated WQP640 tuner on a pseudo-terminal"));
    parser.addHelpOption();
    QCommandLineOption speed(QStringLiteral("speed"), QStringLiteral("Line speed in bit/s."), QStringLiteral("bps"),
                             QStringLiteral("38400"));
    QCommandLineOption boot(QStringLiteral("bootloader"), QStringLiteral("Start in the boot loader."));
    QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Firmware version text (5 characters)."),
                               QStringLiteral("text"), QStringLiteral("01.78"));
    QCommandLineOption serial(QStringLiteral("serial"), QStringLiteral("Serial number."), QStringLiteral("number"),
                              QStringLiteral("12345"));
    QCommandLineOption pacing(QStringLiteral("pacing"), QStringLiteral("Send and receive at the line rate."));
    QCommandLineOption writeMs(
        QStringLiteral("write-ms"),
        QStringLiteral("With pacing: time of one EEPROM write (a write command, or a setting stored)."),
        QStringLiteral("ms"), QStringLiteral("0"));
    QCommandLineOption wakeQuiet(QStringLiteral("wake-quiet-us"),
                                 QStringLiteral("With pacing: quiet time before the wake-up answer."),
                                 QStringLiteral("us"), QStringLiteral("0"));
    QCommandLineOption faultLog(QStringLiteral("fault-log"),
                                QStringLiteral("Start with some records in the fault log."));
    QCommandLineOption idleSleep(
        QStringLiteral("idle-sleep"),
        QStringLiteral("With \"sleep when idle\" on, sleep after this many ms without input (0: never)."),
        QStringLiteral("ms"), QStringLiteral("0"));
    QCommandLineOption wakeLate(
        QStringLiteral("wake-late-ms"),
        QStringLiteral("Answer the first \";\" of a wake-up handshake this many ms late (0: at once)."),
        QStringLiteral("ms"), QStringLiteral("0"));
    QCommandLineOption wakeLateEvery(QStringLiteral("wake-late-every"),
                                     QStringLiteral("With --wake-late-ms: late on every n-th handshake only."),
                                     QStringLiteral("n"), QStringLiteral("1"));
    QCommandLineOption answerGap(
        QStringLiteral("answer-gap-ms"),
        QStringLiteral("Send each answer this many ms after the one before at the earliest (0: as they come)."),
        QStringLiteral("ms"), QStringLiteral("0"));
    QCommandLineOption off(QStringLiteral("off"),
                           QStringLiteral("Start switched off (SIGUSR1 switches it on and off)."));
    parser.addOptions({speed, boot, version, serial, pacing, writeMs, wakeQuiet, faultLog, idleSleep, wakeLate,
                       wakeLateEvery, answerGap, off});
    // Ends the process itself on --help or an unknown option, so nothing below runs in those
    // cases.
    parser.process(app);

    TunerSim sim;
    // Every field set here is overwritten even when its option is absent, so the defaults given to
    // the options count, not those in TunerState. Text that is no number makes toInt() return 0:
    // "--serial abc" gives serial number 0.
    sim.withState([&](TunerState& s) {
        s.bitsPerSecond = parser.value(speed).toInt();
        s.program = parser.isSet(boot) ? TunerState::BootLoader : TunerState::MainFirmware;
        // Cuts a longer text but does not pad a shorter one: "01.80b" becomes "01.80", while "1.8"
        // stays three characters.
        s.version = parser.value(version).toLatin1().left(5);
        s.serialNumber = parser.value(serial).toInt();
        s.idleSleepMs = parser.value(idleSleep).toInt();
        s.eeprom.writeMs = parser.value(writeMs).toInt();
        s.wakeQuietUs = parser.value(wakeQuiet).toInt();
        s.wakeLateMs = parser.value(wakeLate).toInt();
        s.wakeLateEvery = parser.value(wakeLateEvery).toInt();
        s.answerGapMs = parser.value(answerGap).toInt();
        if (parser.isSet(faultLog))
            simWriteSampleFaultLog(s.eeprom);
        s.poweredOff = parser.isSet(off);
    });
    // Pacing is an atomic member outside the locked state, so it is set without withState().
    sim.setPacing(parser.isSet(pacing));
    if (!sim.start()) {
        QTextStream(stderr) << "tunersim: cannot open a pseudo-terminal\n";
        return 1;
    }
    // Qt::endl also flushes, so a script reading the path through a pipe gets it at once.
    QTextStream(stdout) << sim.slavePath() << Qt::endl;
    // The power switch: the signal only flags the turn, the event loop flips the state.
    static std::atomic<bool> switchPower{false};
    // withState() takes a mutex, which a signal handler must not do, hence the flag. It is static
    // because a lambda that captures nothing is needed to convert to a plain handler function.
    std::signal(SIGUSR1, [](int) { switchPower = true; });
    // Declared after the simulator and so destroyed before it: the reference its lambda holds
    // stays valid.
    QTimer power;
    QObject::connect(&power, &QTimer::timeout, [&sim] {
        // Reads and clears the flag in one step, so a signal arriving just after is kept for the
        // next tick. Two signals within one tick set the same flag and switch only once.
        if (switchPower.exchange(false)) {
            // The assignment yields the new value, so the message tells the state after the
            // switch.
            const bool nowOff = sim.withState([](TunerState& s) { return s.poweredOff = !s.poweredOff; });
            QTextStream(stdout) << (nowOff ? "switched off" : "switched on") << Qt::endl;
        }
    });
    // A switch takes effect up to about 50 ms after its signal.
    power.start(50);
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
