#pragma once
// The tuner's live operating state as the "Operate" tab shows it, the values the user wants the
// tuner to take with their change flags, and the queries that carry them between tuner and
// program.
//
// The tab's handlers store a wanted value and set its change flag; the next poll pass sends the
// value in the set form of that value's query. The queries run on the poll thread (the power
// query also on the user-interface thread); they give way only inside their waits.

#include <QByteArray>
#include <QList>
#include <QString>

namespace Operate {

extern QString m_currentMode;   // "A" automatic, "M" manual, "B" bypass
extern bool m_ModeChanged;
extern bool m_AntennaChanged;
extern qint64 m_currentAntenna;   // 1 to 3
extern QString m_currentSide;     // "A" capacitors on the antenna side, "T" transmitter side
extern bool m_SideChanged;
extern bool m_AttenuatorChanged;
extern qint64 m_currentAttenuator;   // 0 off, 1 on
extern bool m_AmpIChanged;
extern qint64 m_currentAmpI;   // amplifier key interrupt: 0 off, 1 on
extern qint64 m_currentBand;   // band index 0 (160 m) to 10 (6 m)
extern bool m_BypassChanged;
extern QString m_currentBypass;   // "B" bypassed, "N" not
extern qint64
    m_currentFault;   // 0 none, 1 no match, 2 power above limit for SWR, 3 power too high for tune, 4 high SWR
extern QString m_currentTuneState;   // as the tuner reports it
extern bool m_CapacitorChanged;
extern quint8 m_currentCapacitor;   // capacitor relay pattern, bit n = s_rgwCapacitors[n]
extern quint8 m_currentInductor;    // inductor relay pattern, bit n = s_rgwInductors[n]
extern bool m_InductorChanged;
extern qint64 m_currentVfwd;
extern qint64 m_currentVrfl;
extern double m_currentVswr;
extern double m_currentVswrBypass;
extern bool m_SetTuneChanged;           // a tune is wanted
extern bool m_MemorizeChanged;          // storing the present setting is wanted
extern QString m_currentFrequency;      // five characters of the tuner's reply
extern QList<qint64> s_rgwCapacitors;   // pF of capacitor relay n
extern QList<qint64> s_rgwInductors;    // nH of inductor relay n
extern bool m_updatingControls;         // true while the Operate tab's controls are being filled
extern quint8 m_currentPowerStatus;     // 0 off, 1 on
extern bool m_PowerStatusChanged;

// Discards pending input, writes the command (after the wake-up handshake only when the line
// has been quiet long enough for the tuner to fall asleep: SerialEngine::Send) and returns the
// reply to it (SerialEngine::FindReply: echo and ";" included; late answers in front of it are
// dropped) once it is complete, or an empty text after pollCount + 1 checks 10 ms apart (at
// least one check).
QByteArray sendCommandResponse(const QByteArray& command, qint64 pollCount);

// The queries: true when the exchange ended with a reply (value stored, or the set form sent),
// false when six sends brought no reply at all (the link is then re-established once). A value
// is read only from a reply of the form the query reads (its length; digits or hex digits where
// it reads a number; for mode, side and bypass one of their letters, A/M/B, A/T and B/N; for the
// tune state a text behind the filler character that holds no second answer); a reply of
// another form counts as none and is sent again, and after the sixth send leaves the value, and
// a change flag, as they were.
bool queryMode();
bool queryAntenna();
bool querySide();
bool queryAttenuator();
bool queryAmpInterupt();
bool queryBand();
bool queryBypass();
bool queryFault();
bool queryTuneState();
bool queryCapacitor();
bool queryInductor();
bool queryFrequency();
bool queryVfwd();
bool queryVrfl();
bool queryVswr();
bool queryVswrBypass();
bool queryPowerStatus();

// Pending requests: send "SM;" / "T;" when the request flag is set, then clear it. Always true.
bool memorize();
bool setTune();

// Back to the values the program starts with (tests only).
void ResetToDefaults();

}   // namespace Operate
