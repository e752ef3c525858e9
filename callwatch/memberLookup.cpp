#include "memberLookup.h"

#include "clubDb.h"

QString containsPattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        // "[" opens a set of characters on SQL Server; the other engines take an escaped
        // character as itself whatever it is, so one escaping serves all three.
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('['))
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

std::optional<Member> findMemberByPhone(ClubDb &db, const QString &number)
{
    // "!" rather than "\" as the escape: MariaDB would read a backslash inside the quotes as an
    // escape of the literal itself.
    const Statement lookup = db.dialect().selectTop(
        1, QStringLiteral("fhyname, fhytype, fnote from zy_hyxx where fphone like ? escape '!' order by fhyid"),
        {containsPattern(number)});
    const QList<QStringList> rows = db.textRows(lookup);
    if (rows.isEmpty())
        return std::nullopt;
    const QStringList &row = rows.first();
    return Member{row.value(0), row.value(1), row.value(2)};
}
