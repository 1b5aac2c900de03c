#pragma once
// The macro store of the "Command Tester" page: entry i of each list is the label (the caption
// of macro button i) and the command of macro i + 1. The main window's start-up fills both with
// sixteen entries from the preferences and its close writes them back; the macro editor changes
// them, and the page's buttons follow their captions.

#include <QObject>
#include <QString>
#include <QStringList>

class CommandMacros : public QObject {
    Q_OBJECT
public:
    // The program's store.
    static CommandMacros& store();

    QStringList mCommandMacroButtonText;
    QStringList mCommandMacroCommandText;

    // Sets the label of macro i (0 to 15) where the store has one, and tells the page's button.
    void setCaption(int index, const QString& caption);

signals:
    void captionChanged(int index, const QString& caption);
};
