/*
 * ask() records each message and pops the scripted answers in order. While whileErrorOpen runs,
 * m_errorOpen sends any nested error to the overflow instead of errors.
 */
#include "scriptedPrompter.h"

Prompter::Answer ScriptedPrompter::ask(const Message &message)
{
    shown.append(message);
    if (!answers.isEmpty())
        return answers.takeFirst();
    return defaultAnswer;
}

void ScriptedPrompter::showError(const QString &text, const std::function<void(const QString &)> &overflow)
{
    if (m_errorOpen) {
        if (overflow)
            overflow(text);
        return;
    }
    errors.append(text);
    if (!whileErrorOpen)
        return;
    m_errorOpen = true;
    whileErrorOpen();
    m_errorOpen = false;
}
