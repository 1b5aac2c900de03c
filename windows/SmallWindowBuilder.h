#pragma once
// What every small window does as it is made: it is deleted when it closes, takes its title and
// its designed content size, is modal or not, and builds its designed controls from its rows.
//
//   SmallWindowBuilder controls(this, {.title = QStringLiteral("About"), .size = kDesignedSize}, kControls,
//                               SmallWindowBuilder::programIcon());
//   m_pushButton1 = controls.get<QPushButton>(Id::PushButton1);

#include "platformui/ControlRows.h"

#include <QSize>
#include <QString>
#include <qnamespace.h>

#include <span>

class QDialog;

// The buttons of a small window's title bar: the title and these, no others.
constexpr Qt::WindowFlags titleBarWith(Qt::WindowFlags buttons)
{
    return Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | buttons;
}

class SmallWindowBuilder : public ControlBuilder {
public:
    enum class Sizing {
        Fixed,     // the designed size, always
        AtLeast,   // the designed size to begin with, larger at the user's wish
    };

    struct Design {
        QString title;
        QSize size;
        Sizing sizing = Sizing::Fixed;
        bool modal = false;   // modal to the application from the window's first showing
    };

    // Sets the window up as designed, then builds the rows' controls, chains their focus and
    // places them.
    SmallWindowBuilder(QDialog* window, const Design& design, std::span<const ControlRow> rows, Factory factory = {});

    // The factory of a window whose one custom control is the program icon: every Custom row
    // is an IconCanvas showing Pictures::icon48().
    static Factory programIcon();
};
