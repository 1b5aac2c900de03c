#pragma once
// A small turning wheel that marks a wait of unknown length. It turns while it is visible.

#include <QWidget>

class QTimer;

class ProgressWheel : public QWidget {
public:
    explicit ProgressWheel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer = nullptr;
    int m_step = 0;
};
