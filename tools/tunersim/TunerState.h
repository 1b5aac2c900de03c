#pragma once
// The simulated tuner's state. Each group of commands keeps its state in a part of its own.

#include "BootLoaderState.h"
#include "EepromState.h"
#include "LiveState.h"

#include <QByteArray>
#include <QString>

struct TunerState {
    enum Program { MainFirmware, BootLoader };

    int bitsPerSecond = 38400;   // the tuner's own line speed
    Program program = MainFirmware;
    QByteArray version = "01.78";   // the five characters of the "RV" reply
    int serialNumber = 12345;
    bool poweredOff = false;   // answers nothing at all
    int factoryResets = 0;     // how many times "EEINIT" ran
    int workMs = 0;            // set by a command that keeps the tuner busy before it answers
                               // (taken only with pacing on)
    // Idle sleep: with "sleep when idle" on (the SL option), the tuner stops its oscillator once
    // no input came for idleSleepMs (0: it never sleeps). The input that comes then wakes it and
    // is lost, and so is input within wakeMs after it: only a command sent after the wake-up
    // (the link's ";" handshake, say) is heard.
    int idleSleepMs = 0;
    int wakeMs = 20;
    int wakeUps = 0;       // how many times input woke the sleeping tuner
    int wakeQuietUs = 0;   // the main firmware answers the wake-up ";" only once the line
                           // has been quiet this long after it (taken only with pacing on)
    // A slow wake-up: the main firmware answers the first ";" of a handshake (one that follows a
    // command other than ";", or comes first) wakeLateMs late, busy meanwhile, and the ";"s that
    // came in the meantime at once after it; on every wakeLateEvery-th handshake only.
    int wakeLateMs = 0;
    int wakeLateEvery = 1;
    int lateWakeAnswers = 0;   // how many wake-ups were answered late
    // Late within a burst: each answer goes out answerGapMs after the one before it at the
    // earliest, so that the answers to ";;" or "MDM;MD;" come apart and later than the program
    // may read them, as an adapter that hands bytes over in pieces or a busy machine delivers
    // them (0: as they come). The main firmware's replies and the boot loader's answers, byte
    // for byte.
    int answerGapMs = 0;
    // What the line or an adapter adds behind each answer to ";" (a line end, a blank, a zero
    // byte): the late answers to the wake-up and to the speed test come with it.
    QByteArray wakeAnswerTail;

    LiveState live;
    EepromState eeprom;
    BootLoaderState boot;
};

// A tuner in use on 20 m, as the help shows it: firmware 01.80, tuned with the amplifier key
// interrupt on, some power going out.
inline void simTunedOn20m(TunerState& s)
{
    s.version = "01.80";
    s.live.frequencyKHz = 14070;
    s.live.ampInterrupt = 1;
    s.live.capacitors = 0x5A;
    s.live.inductors = 0x21;
    s.live.tuneState = "TUNED";
    s.live.vfwd = 812;
    s.live.vrfl = 35;
    s.live.vswr = 1.18;
}
