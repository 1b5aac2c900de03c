/*
 * Keeps the macro labels and commands in two parallel lists that share one index. Text passes
 * through the same line-break filter whether it is loaded or set, so saving can write the lists as
 * they stand. Preference access comes in as functions, and a caption signal reports each set.
 */
#include "link/CommandMacros.h"

#include <QRegularExpression>

namespace {

// Stored names count from one: index 0 is "Macro1Button", index 15 "Macro16Button".
QString buttonKey(int index) { return QStringLiteral("Macro%1Button").arg(index + 1); }
QString commandKey(int index) { return QStringLiteral("Macro%1Command").arg(index + 1); }

QString lineBreaksReplaced(const QString& text, const QString& replacement)
{
    // CR LF stands first so that the pair is one match and a label gets one blank for it, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QString out = text;
    return out.replace(lineBreak, replacement);
}

}   // namespace

CommandMacros& CommandMacros::store()
{
    static CommandMacros macros;
    return macros;
}

QString CommandMacros::labelText(const QString& text) { return lineBreaksReplaced(text, QStringLiteral(" ")); }

QString CommandMacros::commandText(const QString& text) { return lineBreaksReplaced(text, QString()); }

void CommandMacros::load(const PrefReader& read)
{
    // The loops below append, so old macros left here would keep indexes 0 to 15 on a second load.
    reset();
    for (int i = 0; i < MacroCount; ++i)
        mCommandMacroButtonText.append(labelText(read(buttonKey(i), QStringLiteral("Macro %1").arg(i + 1))));
    for (int i = 0; i < MacroCount; ++i)
        mCommandMacroCommandText.append(commandText(read(commandKey(i), QString())));
}

void CommandMacros::save(const PrefWriter& write) const
{
    for (int i = 0; i < MacroCount; ++i)
        write(buttonKey(i), label(i));
    for (int i = 0; i < MacroCount; ++i)
        write(commandKey(i), command(i));
}

void CommandMacros::reset()
{
    mCommandMacroButtonText.clear();
    mCommandMacroCommandText.clear();
}

void CommandMacros::set(int index, const QString& label, const QString& command)
{
    const QString caption = labelText(label);
    if (index >= 0 && index < mCommandMacroButtonText.size())
        mCommandMacroButtonText[index] = caption;
    if (index >= 0 && index < mCommandMacroCommandText.size())
        mCommandMacroCommandText[index] = commandText(command);
    // Listeners get the filtered caption, not the text as typed.
    emit captionChanged(index, caption);
}
