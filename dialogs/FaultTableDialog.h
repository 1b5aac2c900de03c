#pragma once
// The fault table: the tuner's fault log, newest entry at the top.
//
// Creating the window reads the tuner: the index of the newest record (bank 0, offset 2) and
// the 4096-byte ring in 64 blocks of 64 bytes, all with one budget of five re-sends. Then the
// window lists every used record and reads nothing more. There is at most one fault table;
// asking for it while it is open shows the same window. Closing it while it reads ends the
// reading after the exchange under way; nothing touches the closed window.

#include "windows/SingleWindow.h"

#include <QColor>
#include <QVector>
#include <QWidget>

#include <memory>

class ProgressWheel;
class QPainter;
class QPushButton;
class QTreeWidget;
class ControlBuilder;

class FaultTableDialog : public QWidget, public SingleWindow<FaultTableDialog> {
    Q_OBJECT
public:
    ~FaultTableDialog() override;

    QVector<quint8> m_faultTable;   // the ring while it is read, else empty
    quint8 m_FaultTableIndex = 0;   // ring index of the newest record
    qint64 m_retries = 0;           // re-sends used in this opening (at most 5)

    QTreeWidget* Listbox1() const;
    ProgressWheel* ProgressWheel1() const;
    QPushButton* PushButton1() const;

    // Paints a cell's background and sets the colour its text is drawn in (cellTextColour()).
    // Returns false: the list draws the text itself.
    bool Listbox1_CellBackgroundPaint(QPainter& g, const QRect& cell, int row, int column);
    QColor cellTextColour() const { return m_cellTextColour; }
    void PushButton1_Action();
    void Event_Open();

    bool ReadTable();
    void AddLines();
    bool GetLastUsedIndex();

protected:
    friend SingleWindow;
    FaultTableDialog();
    // The opening of a new fault table: it reads the tuner. nullptr when the window was closed
    // while it was reading.
    static FaultTableDialog* openNew(FaultTableDialog* window);
    void closeEvent(QCloseEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void CreateControls0();
    // Sends an EEPROM read until its reply is good or the opening's budget is spent; on the
    // last failure leaves errorText in the configuration module and shows the address.
    bool readBlock(const QByteArray& command, QByteArray& reply, const QString& errorText, unsigned first,
                   unsigned second);

    std::unique_ptr<ControlBuilder> m_controls;
    QColor m_cellTextColour = Qt::black;
    bool m_reading = false;
    bool m_closed = false;
};
