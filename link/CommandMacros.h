#pragma once
// The macro store of the "Command Tester" page: macro i (0 to 15) has a label, the caption of
// macro button i, and a command, the text that button sends. The main window's start-up loads
// the store from the preferences and its close saves it back; the macro editor changes it, and
// the page's buttons follow its labels.
//
// The store keeps line ends out of every macro, whether typed, pasted or read from a
// preferences file edited by hand: in a label each line break (CR LF, CR or LF) becomes one
// blank, from a command it is dropped, so that a macro button never sends two lines.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class CommandMacros : public QObject {
    Q_OBJECT
public:
    static constexpr int MacroCount = 16;

    // The program's store.
    static CommandMacros& store();

    // What the store reads and writes the preferences with (EasyPrefs::GetPrefString and
    // EasyPrefs::SetPrefString).
    using PrefReader = std::function<QString(const QString& name, const QString& defaultValue)>;
    using PrefWriter = std::function<void(const QString& name, const QString& value)>;

    // Replaces the store with the sixteen macros of the preferences "Macro1Button" to
    // "Macro16Button" and "Macro1Command" to "Macro16Command", line ends kept out; a label the
    // preferences lack is "Macro n", a command they lack is empty.
    void load(const PrefReader& read);
    // Writes every label, then every command, back under the same names.
    void save(const PrefWriter& write) const;
    // Empty, as before the first load.
    void reset();

    // Macro i's label and command; empty where the store has no macro i.
    QString label(int index) const { return mCommandMacroButtonText.value(index); }
    QString command(int index) const { return mCommandMacroCommandText.value(index); }
    const QStringList& labels() const { return mCommandMacroButtonText; }
    const QStringList& commands() const { return mCommandMacroCommandText; }

    // Sets macro i's label and command, line ends kept out, where the store has macro i, and
    // tells the page's button its label.
    void set(int index, const QString& label, const QString& command);

    // A label or command as the store keeps it.
    static QString labelText(const QString& text);
    static QString commandText(const QString& text);

signals:
    void captionChanged(int index, const QString& caption);

private:
    QStringList mCommandMacroButtonText;
    QStringList mCommandMacroCommandText;
};
