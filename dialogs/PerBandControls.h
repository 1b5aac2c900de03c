#pragma once
// Builds the designed controls of the "Edit Configuration" window (or of one of its option
// tabs) from their layout rows, keeps them placed by their edge locks, and finds them again by
// name.

#include "dialogs/PerBandLayout.h"

#include <QHash>
#include <QString>

#include <span>
#include <stdexcept>

class ControlLayout;
class QWidget;
class TabPanel;

class PerBandControls {
public:
    // content: the window's (or option tab's) content area, designed at designedSize.
    PerBandControls(QWidget* content, const QSize& designedSize);

    // Creates the rows' controls in row order, each in its parent, and chains the focus.
    void build(std::span<const PerBandLayout::ControlRow> rows);

    // A control by name (and index for an array member); a missing one is an error.
    QWidget* control(const char* name, int index = -1) const;
    template <typename T>
    T* typed(const char* name, int index = -1) const
    {
        if (auto* t = qobject_cast<T*>(control(name, index)))
            return t;
        throw std::logic_error(std::string("control ") + name + " is not of the expected kind");
    }

    // Adds a control that is not in the rows (an option tab on an appended page) to the layout.
    void place(QWidget* control, const QRect& designed, unsigned locks);

private:
    QWidget* create(const PerBandLayout::ControlRow& row);
    static QString key(const char* name, int index);

    QWidget* m_content;
    ControlLayout* m_layout;
    TabPanel* m_panel = nullptr;
    QHash<QString, QWidget*> m_controls;
};
