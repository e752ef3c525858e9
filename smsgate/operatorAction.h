#pragma once

#include <QString>
#include <functional>

class ClubDb;
class CoreLog;
class Prompter;

// What an operator's button or box does to the club database. The work runs as one unit (run
// once more on a new connection when the link to the server was lost); a failure is told in
// one error box, in Chinese with its reason, logged for whoever looks after the workstation,
// and the window goes on.
class OperatorActions
{
public:
    OperatorActions(ClubDb &db, Prompter &prompter, CoreLog &log);

    // False when the work failed (`failed` says what did not happen, e.g. "信息删除失败").
    bool run(const QString &failed, const std::function<void()> &work);

    ClubDb &db() { return m_db; }
    Prompter &prompter() { return m_prompter; }
    CoreLog &log() { return m_log; }

private:
    ClubDb &m_db;
    Prompter &m_prompter;
    CoreLog &m_log;
};
