#pragma once

#include "clubError.h"

#include <QList>
#include <QString>
#include <optional>

class ClubDb;
class HubContext;

// The club's rotation (轮钟): who is sent next when a room asks for technicians without naming
// one, and how long a room waits when nobody is free. The same order serves the rotation
// requests of the boards, the change of a technician and the collector's assignment of rooms
// that still wait, and it is the order the boards' head-of-rotation list shows.
namespace rotation {

// The two rules a club can choose (zy_dm flzgz, read at start-up).
enum class Rule {
    ByRotationTime, // "大轮牌": whoever was sent longest ago comes first (fsdtime)
    ByCount,        // "定位牌": fewest turns today first (flzcount + fjl), then the fixed place fxh
};
std::optional<Rule> ruleOf(const QString &flzgz);

// A rotation request brings the turn counts behind "定位牌" up to date before it picks; the
// single picks (a technician change, the collector's tick) read them as last counted.
enum class Counts { Refreshed, AsStored };

// What a room asks for: technicians of a sex for an item, as many as `count`.
struct Wanted
{
    QString room;     // technicians kept away from this room (zy_hjs) are never sent there
    QString itemName; // zy_sp fspname, as the technicians' items name it
    QString sex;      // "男" or "女"
    qint64 count = 1;
};

struct Technician
{
    QString fygid;
    QString fygname;
    QString fstate;
};

// The club's rule is neither "大轮牌" nor "定位牌": nobody can be picked by rotation.
class NoRule : public ClubError
{
public:
    explicit NoRule(const QString &flzgz);
};

// The technicians' own rows (zy_yg) in rotation order under a rule, as an "order by": the order
// the rule's view gives them (its flzs is flzcount + fjl), ties by id as in pick(). The shift
// swap sets the rotation times and places anew in this order.
QString staffOrder(Rule rule);

// The next free technicians in rotation order, at most wanted.count, first in turn first.
// Technicians who rank equally come in the order of their ids, so every engine sends the
// same one. Raises NoRule for an unknown rule.
QList<Technician> pick(ClubDb &db, const QString &flzgz, const Wanted &wanted, Counts counts);

// A free technician at the head of the club's rotation, as the boards list them.
struct HeadOfRotation
{
    QString fygid;
    QString fxb; // sex
    QString fzw; // group
};

// The first free technicians of the whole rotation, whatever they do and wherever they are kept
// away from, at most `count`, in the order `pick` takes them (equal ranks by id). An unknown rule
// lists nobody. Under "定位牌" with Counts::Refreshed the turn counts are brought up to date first.
QList<HeadOfRotation> head(ClubDb &db, const QString &flzgz, qint64 count, Counts counts);

// The text that tells a board how long its room will wait for the technicians it lacks (may be
// empty). men and women are decimal texts: the numbers short when the club assigns at once, or
// the numbers already queued ahead when it only queues requests ("" for a sex not asked for).
// Reads the club's fautolz afresh, as every rotation request does.
QString RotationWaitText(HubContext &hub, const QString &men, const QString &women, const QString &item);

} // namespace rotation
