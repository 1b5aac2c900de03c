#pragma once
// A pair of small up and down arrows stacked in one narrow control. A press on the upper half
// raises Up, on the lower half Down. The control never takes the keyboard focus.

#include <QWidget>

class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(13, 23); }

signals:
    void Up();
    void Down();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum Part { NoPart, UpPart, DownPart };
    Part m_pressed = NoPart;
};
