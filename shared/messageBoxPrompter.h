#pragma once

#include "prompter.h"

class QWidget;

// Message boxes over a window. The box nests the event loop, so datagrams and timer ticks go
// on while it waits, as the club's operators are used to.
class MessageBoxPrompter : public Prompter
{
public:
    // How the program's default error message stands to the window.
    enum class ErrorBoxes
    {
        Modal,   // the window waits behind the box until it is answered
        // The window goes on answering its user while the box waits: a window that is often
        // left alone (the bar's) must still end at the first close, whatever box it shows.
        Beside,
    };
    explicit MessageBoxPrompter(QWidget *parent = nullptr, ErrorBoxes errorBoxes = ErrorBoxes::Modal)
        : m_parent(parent), m_errorBoxes(errorBoxes)
    {
    }
    void setParent(QWidget *parent) { m_parent = parent; }
    Answer ask(const Message &message) override;
    void showError(const QString &text, const std::function<void(const QString &)> &overflow) override;

private:
    QWidget *m_parent;
    const ErrorBoxes m_errorBoxes;
    bool m_errorOpen = false;
};
