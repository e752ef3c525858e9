#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <functional>

// What a program's core has to tell its operator, line by line. The core appends; the window
// subscribes and drains the waiting lines a few times a second, so a burst of board traffic
// costs one layout of the log window, not one per line.
//
// The club's rule for the log window holds here: once it has shown `limit` lines it is
// emptied and starts again. The rule is applied on every append, so a flood of lines can never
// grow the log without bound, whether or not a window drains it.
class CoreLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultLimit = 5000;

    explicit CoreLog(int limit = DefaultLimit, QObject *parent = nullptr);

    void append(const QString &line);

    // The lines appended since the last take, and whether the log was emptied in between
    // (the window empties its view first).
    struct Batch
    {
        bool cleared = false;
        QStringList lines;
    };
    Batch take();

    // The lines the log holds now: everything appended since it was last emptied.
    int lineCount() const;
    // Empties the log (the next take tells the window to empty its view).
    void clear();
    // The lines not yet taken by a window (tests and programs without a window read these).
    QStringList waitingLines() const;

    // A window's subscription: `show` gets the waiting lines at most every `intervalMs`, all at
    // once, on the window's thread. The timer behind it belongs to `window`.
    void subscribe(QObject *window, int intervalMs, std::function<void(const Batch &)> show);

signals:
    // Emitted once when lines start waiting; the next one after the window has taken them.
    void linesWaiting();

private:
    mutable QMutex m_mutex;
    const int m_limit;
    int m_count = 0; // lines since the log was last emptied
    bool m_cleared = false;
    bool m_signalled = false;
    QStringList m_waiting;
};
