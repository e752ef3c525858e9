#pragma once

#include "prompter.h"

// Records every message and answers from a script (then with the default answer).
class ScriptedPrompter : public Prompter
{
public:
    Answer ask(const Message &message) override;
    void showError(const QString &text, const std::function<void(const QString &)> &overflow) override;

    QList<Message> shown;
    QStringList errors;
    QList<Answer> answers;          // taken from the front
    Answer defaultAnswer = Answer::Ok;
    // Runs while an error box is open (the ticks that come while a real box waits); an error
    // raised meanwhile goes to the overflow, as with the real boxes.
    std::function<void()> whileErrorOpen;

private:
    bool m_errorOpen = false;
};
