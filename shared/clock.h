#pragma once

#include <QDateTime>

// The workstation's time. With the embedded database it is also the server's clock
// (getdate()), so tests that set a clock set both.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
