#pragma once
// The fault table: the tuner's fault log, newest entry at the top.
//
// Creating the window reads the tuner: the index of the newest record (bank 0, offset 2) and
// the 4096-byte ring in 64 blocks of 64 bytes, all with one budget of five re-sends. Then the
// window lists every used record and reads nothing more. There is at most one fault table;
// asking for it while it is open shows the same window. Closing it while it reads ends the
// reading after the exchange under way; nothing touches the closed window.

#include <QColor>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <memory>

class ProgressWheel;
class QPainter;
class QPushButton;
class QTreeWidget;
class ControlBuilder;

class FaultTableDialog : public QWidget {
    Q_OBJECT
public:
    // The open fault table; when none is open, creates one, which reads the tuner while it
    // opens. Returns nullptr when the new window was closed while it was reading.
    static FaultTableDialog* instance();
    // The open fault table, or nullptr.
    static FaultTableDialog* existing();
    ~FaultTableDialog() override;

    QVector<quint8> m_faultTable;   // the ring while it is read, else empty
    quint8 m_FaultTableIndex = 0;   // ring index of the newest record
    qint64 m_retries = 0;           // re-sends used in this opening (at most 5)

    QTreeWidget* Listbox1() const;
    ProgressWheel* ProgressWheel1() const;
    QPushButton* PushButton1() const;

    // Paints a cell's background and sets the colour its text is drawn in (cellTextColour()).
    // Returns false: the list draws the text itself.
    virtual bool Listbox1_CellBackgroundPaint(QPainter& g, const QRect& cell, int row, int column);
    QColor cellTextColour() const { return m_cellTextColour; }
    virtual void PushButton1_Action();
    virtual void Event_Open();

    virtual bool ReadTable();
    virtual void AddLines();
    virtual bool GetLastUsedIndex();

protected:
    FaultTableDialog();
    void closeEvent(QCloseEvent* event) override;

private:
    void Layout();
    void CreateControls();
    void CreateControls0();
    // Sends an EEPROM read until its reply is good or the opening's budget is spent; on the
    // last failure leaves errorText in the configuration module and shows the address.
    bool readBlock(const QByteArray& command, QByteArray& reply, const QString& errorText, unsigned first, unsigned second);

    std::unique_ptr<ControlBuilder> m_controls;
    QColor m_cellTextColour = Qt::black;
    bool m_reading = false;
    bool m_closed = false;
    static QPointer<FaultTableDialog> s_instance;
};
