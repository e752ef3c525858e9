#pragma once

#include <QString>
#include <optional>

class ClubDb;

// What the front desk sees of the member behind a call.
struct Member
{
    QString name; // fhyname
    QString type; // fhytype
    QString note; // fnote: the member's consumption habits
};

// The first member, by card number, whose phone holds the number anywhere in it: an 8-digit
// landline number finds the member whose phone is that line with its area code. The number is a
// literal: a quote, "%" or "_" typed into the box matches only itself. Errors of the database
// reach the caller.
std::optional<Member> findMemberByPhone(ClubDb &db, const QString &number);

// The LIKE pattern for a text that must stand anywhere in a column, with "!" escaping.
QString containsPattern(const QString &text);
