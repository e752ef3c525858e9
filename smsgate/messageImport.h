#pragma once

#include <QString>

class Clock;
class OperatorActions;

// 导入短信: one text to a pasted list of mobile numbers, one number a line.
class MessageImport
{
public:
    static inline const QString ImportedName = QStringLiteral("导入");

    MessageImport(OperatorActions &actions, const Clock &clock);

    struct Outcome
    {
        int queued = 0;
        // Lines that are not 11 characters (bytes) long, and numbers that have this text
        // queued already; empty lines are not counted.
        int skipped = 0;
    };

    // 保存: every line of exactly 11 characters, as it stands, gets the text unless it has had it
    // queued already. Lines of another length are skipped. All or nothing, in one unit, so
    // ten thousand numbers go in at once; the operator is told how many were queued and
    // skipped ("短信导入成功"), or why none were. Nothing happens when either box is empty.
    Outcome save(const QString &numbers, const QString &text);

private:
    OperatorActions &m_actions;
    const Clock &m_clock;
};
