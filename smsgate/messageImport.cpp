/*
 * Turns a pasted block of numbers into queued copies of one text. The lines are split first; then,
 * in one transaction, the numbers that already hold this text are loaded and each line is claimed
 * against them. The lines that pass go in through a single batched insert, and the operator is
 * shown the queued and skipped counts. On failure, OperatorActions has already told the operator,
 * and an empty outcome comes back.
 */
#include "messageImport.h"

#include "clock.h"
#include "clubDb.h"
#include "gbk.h"
#include "messageEntry.h"
#include "messageQueue.h"
#include "operatorAction.h"
#include "prompter.h"

#include <QCoreApplication>
#include <QRegularExpression>

MessageImport::MessageImport(OperatorActions &actions, const Clock &clock) : m_actions(actions), m_clock(clock) {}

MessageImport::Outcome MessageImport::save(const QString &numbers, const QString &text)
{
    if (numbers.isEmpty() || text.isEmpty())
        return {};
    // A list pasted from another program may end its lines in any of the three ways.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    const QStringList lines = numbers.split(lineEnd);

    Outcome outcome;
    ClubDb &db = m_actions.db();
    const bool saved = m_actions.run(QStringLiteral("短信导入失败，没有导入任何号码"), [&] {
        // The counts start again from zero inside the work, so a second run of the unit on a new
        // connection does not add to the first run's numbers.
        outcome = {};
        Transaction unit(db);
        MessageQueue queue(db, m_clock.now());
        queue.loadNumbersWith(text);
        QList<QueuedMessage> messages;
        for (const QString &line : lines) {
            if (line.isEmpty())
                continue;
            // The line counts as it stands, blanks included; its characters are not checked.
            if (gbk::byteLength(line) != 11 || !queue.claim(line)) {
                ++outcome.skipped;
                continue;
            }
            // No type is given, so these rows go through the batch insert, which does not write
            // the type column.
            messages.append({ImportedName, line, text, MessageEntry::ListProductId, std::nullopt});
        }
        queue.addAll(messages);
        outcome.queued = static_cast<int>(messages.size());
        unit.commit();
    });
    // A zero outcome here means either empty input or a failed unit, and the caller cannot tell
    // them apart from the counts.
    if (!saved)
        return {};

    Prompter::Message told{QCoreApplication::applicationName(), QStringLiteral("短信导入成功"), Prompter::Icon::NoIcon,
                           Prompter::Buttons::Ok};
    told.detail = queuedAndSkipped(QStringLiteral("导入"), outcome.queued, outcome.skipped,
                                   QStringLiteral("不是11位的行，或已有同一信息的号码"));
    m_actions.prompter().ask(told);
    return outcome;
}
