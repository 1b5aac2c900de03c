#include "link/CommandMacros.h"

CommandMacros& CommandMacros::store()
{
    static CommandMacros macros;
    return macros;
}

void CommandMacros::setCaption(int index, const QString& caption)
{
    if (index >= 0 && index < mCommandMacroButtonText.size())
        mCommandMacroButtonText[index] = caption;
    emit captionChanged(index, caption);
}
