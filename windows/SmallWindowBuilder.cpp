/*
 * Sets a dialog's attributes, title and size before handing it to the base class, which then
 * builds the controls from the rows.
 */
#include "windows/SmallWindowBuilder.h"
#include "windows/IconCanvas.h"
#include "windows/Pictures.h"

#include <QDialog>

namespace {

// Returns the window so that the call fits in the base initialiser and runs before the
// ControlBuilder constructor.
QDialog* setUp(QDialog* window, const SmallWindowBuilder::Design& design)
{
    // Closing deletes the window, so it must be created with new.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Qt applies a changed modality only at the next showing, so it has to be set before the
    // window is shown.
    if (design.modal)
        window->setWindowModality(Qt::ApplicationModal);
    window->setWindowTitle(design.title);
    if (design.sizing == SmallWindowBuilder::Sizing::Fixed) {
        window->setFixedSize(design.size);
    } else {
        window->resize(design.size);
        window->setMinimumSize(design.size);
    }
    return window;
}

}   // namespace

SmallWindowBuilder::SmallWindowBuilder(QDialog* window, const Design& design, std::span<const ControlRow> rows,
                                       Factory factory)
    : ControlBuilder(setUp(window, design), design.size, std::move(factory))
{
    build(rows);
    finish();
}

ControlBuilder::Factory SmallWindowBuilder::programIcon()
{
    return [](const ControlRow& row, QWidget* parent) -> QWidget* {
        if (row.kind != ControlKind::Custom)
            return nullptr;
        auto* icon = new IconCanvas(parent);
        icon->setBackdrop(Pictures::icon48());
        return icon;
    };
}
