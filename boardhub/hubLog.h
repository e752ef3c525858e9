#pragma once

#include <QStringList>

// The collector's log window: one line per event. Only the datagram road clears it.
class HubLog
{
public:
    virtual ~HubLog() = default;
    virtual void append(const QString &line) = 0;
    virtual int lineCount() const = 0;
    virtual void clear() = 0;
};

// The log kept in memory, for tests and for a collector without a window.
class MemoryLog : public HubLog
{
public:
    void append(const QString &line) override { lines.append(line); }
    int lineCount() const override { return static_cast<int>(lines.size()); }
    void clear() override { lines.clear(); }
    QStringList lines;
};
