#pragma once
// Simulated tuner: the main firmware's live operating state.

#include <QByteArray>

struct LiveState {
    char mode = 'A';         // 'A' automatic, 'M' manual, 'B' bypass
    int antenna = 1;         // 1 to 3
    char side = 'T';         // capacitors on the 'A'ntenna or 'T'ransmitter side
    int attenuator = 0;      // 0 / 1
    int ampInterrupt = 0;    // amplifier key interrupt 0 / 1
    char bypass = 'N';       // 'B' bypassed, 'N' not
    int power = 1;           // 0 off, 1 on
    quint8 capacitors = 0;   // relay patterns
    quint8 inductors = 0;

    int frequencyKHz = 14070;   // the band follows from it
    int fault = 0;              // 0 none .. 4 high SWR
    QByteArray tuneState = "IDLE";
    int vfwd = 0;   // readings, 0..9999
    int vrfl = 0;
    double vswr = 1.0;   // 0..99.99
    double vswrBypass = 1.0;

    // What the next "T" settles on; with tuneFindsMatch false it ends in fault 1 ("No match").
    bool tuneFindsMatch = true;
    quint8 tunedCapacitors = 0x5A;
    quint8 tunedInductors = 0x21;
    double tunedVswr = 1.1;

    int tunes = 0;       // how many times "T" ran
    int memorized = 0;   // how many times "SM" ran
};

// Band index 0 (160 m) to 10 (6 m) of a frequency: the highest band whose lower edge is at or
// below it.
int simBandOfFrequency(int kHz);
