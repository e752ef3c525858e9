#pragma once

#include "coreLog.h"

// A core log whose lines a test reads as they come: it drains itself on every line, the way
// a window drains it a few times a second.
class MemoryLog : public CoreLog
{
public:
    MemoryLog()
    {
        connect(this, &CoreLog::linesWaiting, this, [this] {
            Batch batch = take();
            if (batch.cleared)
                lines.clear();
            lines += batch.lines;
        });
    }
    // Forgets what was recorded so far (the core log is emptied too).
    void clear()
    {
        CoreLog::clear();
        take();
        lines.clear();
    }

    QStringList lines;
};
