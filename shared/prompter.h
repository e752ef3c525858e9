#pragma once

#include <QList>
#include <QString>
#include <functional>

// Questions and messages to the operator. The windows answer them with message boxes; tests
// script the answers and read what was shown.
class Prompter
{
public:
    enum class Icon { NoIcon, Information, Warning, Critical, Question };
    enum class Buttons { Ok, OkCancel, YesNo };
    enum class Answer { Ok, Cancel, Yes, No };

    struct Message
    {
        QString caption;
        QString text;
        Icon icon = Icon::Information;
        Buttons buttons = Buttons::Ok;
        QString detail = {}; // shown under the text, smaller (the reason of a failure)
    };

    virtual ~Prompter() = default;

    // Shows the message and waits for the answer.
    virtual Answer ask(const Message &message) = 0;

    // The program's default error message: one box at a time; an error raised while one is
    // open goes to `overflow` (the program's log) instead of a second box.
    virtual void showError(const QString &text, const std::function<void(const QString &)> &overflow) = 0;

    Answer information(const QString &caption, const QString &text)
    {
        return ask({caption, text, Icon::Information, Buttons::Ok});
    }
    bool yes(const QString &caption, const QString &text)
    {
        return ask({caption, text, Icon::Question, Buttons::YesNo}) == Answer::Yes;
    }
};
