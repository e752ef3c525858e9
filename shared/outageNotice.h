#pragma once

#include <QString>
#include <exception>
#include <functional>

class Prompter;

// What the operator is told about a tick that works on the club database every few seconds,
// while the database stays out of reach (a removed or unwritable file, a stopped server) or keeps
// refusing it: one error box per outage with the reason in the club's words, none while that box
// is open, none again until the database has answered. The loss and the recovery of the link go to
// the log once each through the database's own reporter; a fault that is no lost link (a refused
// statement) is logged here, once, and its end in the reporter's words. The database's own text
// goes to the console.
class OutageNotice
{
public:
    // `log`: the program's log. `changed`: called as an outage begins (before its box) and ends.
    OutageNotice(Prompter &prompter, std::function<void(const QString &)> log, std::function<void()> changed = {});

    // The tick has been through: a later failure is a new outage.
    void answered();
    // The tick failed with `error` (a std::exception as a rule).
    void failed(const std::exception_ptr &error);

    // True from a failure until the tick goes through again.
    bool out() const { return m_out; }
    // Why, as the box told it: the outage's first reason.
    const QString &reason() const { return m_reason; }

    // A tick's error in the operator's words.
    static QString reasonFor(const std::exception &e);

private:
    Prompter &m_prompter;
    std::function<void(const QString &)> m_log;
    std::function<void()> m_changed;
    bool m_out = false;
    bool m_logged = false;  // the outage's beginning is in the log from here, not the reporter
    QString m_reason;
};
