#pragma once

#include "prompter.h"

class QWidget;

// Message boxes over a window. The box nests the event loop, so datagrams and timer ticks go
// on while it waits, as the club's operators are used to.
class MessageBoxPrompter : public Prompter
{
public:
    explicit MessageBoxPrompter(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    Answer ask(const Message &message) override;
    void showError(const QString &text, const std::function<void(const QString &)> &overflow) override;

private:
    QWidget *m_parent;
    bool m_errorOpen = false;
};
