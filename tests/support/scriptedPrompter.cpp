#include "scriptedPrompter.h"

Prompter::Answer ScriptedPrompter::ask(const Message &message)
{
    shown.append(message);
    if (!answers.isEmpty())
        return answers.takeFirst();
    return defaultAnswer;
}

void ScriptedPrompter::showError(const QString &text, const std::function<void(const QString &)> &)
{
    errors.append(text);
}
