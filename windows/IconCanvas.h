#pragma once
// A canvas that shows a picture as its backdrop, at the picture's own size from its top left
// corner. It is transparent, takes no focus and leaves clicks to the window behind it. With no
// picture (its file did not load) it shows nothing.

#include <QWidget>

class QPixmap;

class IconCanvas : public QWidget {
public:
    explicit IconCanvas(QWidget* parent = nullptr);

    void setBackdrop(const QPixmap* picture);
    const QPixmap* backdrop() const { return m_backdrop; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QPixmap* m_backdrop = nullptr;
};
