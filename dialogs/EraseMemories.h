#pragma once
// "Erase Antenna Tuner Memories": erases the tuner's tuning memories of one band (or all
// bands) and one antenna.
//
// The user picks a band (or "All"), then clicks an antenna button; each click sends one line at
// once: the erase command for the band (or for every band in turn) and the version query
// "RV;" at its end. The tuner answers each erase when it has done it and the version query
// last, so the answer to "RV;" tells that the whole line has been worked through. The dialog is
// modal and starts afresh, at "All", every time it opens.

#include "windows/ArrayMember.h"
#include "windows/SingleWindow.h"

#include <QDialog>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

class QGroupBox;
class QLabel;
class ControlBuilder;

// A band button of the erase dialog (0 to 10 for 160 to 6 m, 11 for "All").
class MemoriesBandButton : public ArrayMember<QRadioButton> {
    Q_OBJECT
public:
    using ArrayMember::ArrayMember;
};

// An antenna button of the erase dialog (0 to 2 for antennas 1 to 3).
class AntennaButton : public ArrayMember<QPushButton> {
    Q_OBJECT
public:
    using ArrayMember::ArrayMember;
};

class EraseMemories : public QDialog, public SingleWindow<EraseMemories> {
    Q_OBJECT
public:
    static constexpr qint64 AllBands = 11;
    static constexpr qint64 PollCount = 500;   // looks at the input per send, 10 ms apart

    // Opens the dialog modally and returns when it has closed; the dialog goes away then.
    static void run();
    ~EraseMemories() override;

    qint64 m_currentMemoriesBand = AllBands;

    QPushButton* CloseButton() const;
    QGroupBox* GroupBox5() const;
    ::MemoriesBandButton* MemoriesBandButton(int index) const;
    QGroupBox* GroupBox7() const;
    ::AntennaButton* AntennaButton(int index) const;
    QLabel* Label1() const;

    void CloseButton_Action();
    void MemoriesBandButton_Action(::MemoriesBandButton* button);
    void AntennaButton_Action(::AntennaButton* button);
    void Event_Activate();
    void Event_Open();
    // Sends the line until the tuner has answered its version query; true when it did.
    bool WriteEraseMemories(const QByteArray& command, qint64 maxPolls);

    // The line that erases the memories of a band (0-10, or AllBands) and antenna (1-3).
    static QByteArray EraseLine(qint64 band, int antenna);

protected:
    friend SingleWindow;
    EraseMemories();
    // The opening of a new dialog: set to "All", not shown yet (run shows it).
    static EraseMemories* openNew(EraseMemories* dialog);
    void reject() override;

private:
    void Layout();
    void CreateControls();
    void CreateControls0();
    // Sends the erase line of a band and antenna and reports a tuner that never answered.
    void erase(qint64 band, int antenna);
    void setButtonsEnabled(bool enabled);
    void reportFailure(qint64 band, int antenna);

    std::unique_ptr<ControlBuilder> m_controls;
    bool m_sending = false;
    bool m_closed = false;
    QMap<int, qint64> m_waiting;   // antenna -> band of the clicks waiting for the line
};
