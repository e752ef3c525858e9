#pragma once

#include "barSettings.h"
#include "dialect.h"
#include "requestList.h"
#include "theadvoice.h"

#include <atomic>
#include <memory>

class Clock;
class ClubDb;
class CoreLog;
class IniFile;
class Prompter;
class Voice;

// The bar counter's side of the request queue zy_jshuiyy that boardhub fills: the three
// lists, the announcement of new requests and the waiter's confirmation. Everything here
// runs on the window thread; only the speaking runs on the speech thread.
class BarCounter
{
public:
    // log gets what the bar drops without a message (an error of a tick's lists or
    // announcements, a speech failure); never a secret.
    // clock: the workstation's, for what the lists call today.
    BarCounter(ClubDb &db, const Clock &clock, BarSettings settings, std::unique_ptr<Voice> voice, CoreLog &log);
    ~BarCounter();

    // The bar's start-up: the club database that connect.ini names and the workstation's
    // floor and counter. Null when the database cannot be opened: the bar has been shown the
    // club's message with the reason, and the program ends.
    static std::unique_ptr<BarCounter> start(const IniFile &ini, const Clock &clock, Prompter &prompter,
                                             std::unique_ptr<Voice> voice, CoreLog &log);
    BarCounter(const BarCounter &) = delete;
    BarCounter &operator=(const BarCounter &) = delete;

    // The 3-second tick. An error of the two clean-up statements at its start is raised (it
    // is the program's default error message) once the lists have been read all the same;
    // nothing is announced in that tick. Every later error is logged and dropped: the lists keep
    // what they showed, the next tick starts afresh.
    void tick();

    // The tick's first step: requests without text go, goods never announced count as
    // confirmed and announced. Only rows not yet so are written: the queue's history grows
    // without end and boardhub waits while the bar writes.
    void cleanUp();

    enum class Confirmation
    {
        Confirmed,         // by this double-click
        AlreadyConfirmed,  // by another bar, or by boardhub, since the list was loaded
        Gone,              // deleted since the list was loaded
    };
    // The waiter's double-click: the request is confirmed and leaves the lists at the next
    // tick. A request another bar confirmed, or that is gone, is told in the bar's log. A
    // failed write is raised with the bar's text (which request, what failed); the request
    // stays unconfirmed and in the lists.
    Confirmation confirm(qint64 fid);

    RequestList &goods() { return m_goods; }
    RequestList &smallItems() { return m_smallItems; }
    RequestList &allRequests() { return m_allRequests; }

    // True while no text is being spoken, so that an announcement may start. Written by
    // the speech thread, read by the tick.
    std::atomic<bool> &fpf() { return m_fpf; }
    Tvoicespeak &speech() { return m_speech; }

    // The window closes: what is being said ends, the speech thread is joined.
    void closeSpeech() { m_speech.close(); }

    const BarSettings &settings() const { return m_settings; }

private:
    void reload(RequestList &list, const Statement &query);
    void announceFirstOf(const Statement &query);
    void drop(const std::exception &error);

    std::unique_ptr<ClubDb> m_ownDb;  // first: the database outlives everything that uses it
    ClubDb &m_db;
    const Clock &m_clock;
    const BarSettings m_settings;
    CoreLog &m_log;
    QString m_lastDropped;  // the last failure logged since a tick last read the lists
    Statement m_goodsQuery;
    Statement m_firstQuery;
    Statement m_smallItemQuery;
    Statement m_allQuery;
    Statement m_secondQuery;
    Statement m_neverAnnouncedQuery;  // goods never announced, not yet confirmed and announced
    RequestList m_goods;
    RequestList m_smallItems;
    RequestList m_allRequests;
    std::atomic<bool> m_fpf{true};
    Tvoicespeak m_speech;  // after m_fpf: joined before the flag goes
};
