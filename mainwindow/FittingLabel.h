#pragma once
// A one-line label that keeps its whole text in view: when the platform's font draws the text
// wider than the designed box, the text is drawn in a smaller size of the same font instead of
// being cut off. Text that fits is drawn exactly as by a plain label.

#include <QLabel>

class FittingLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittingLabel(QWidget* parent = nullptr);

    // The font the text is drawn in for the present text and width.
    QFont fittedFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
