#pragma once

#include "lineEvent.h"

#include <QObject>
#include <cstdint>

// The line box calls DeviceEventProc on a thread of its own. The relay hands each event to the
// window thread: its signal is queued when it is emitted from another thread, and delivered at
// once on its own, so the events keep the box's order either way.
class LineEventRelay : public QObject
{
    Q_OBJECT
public:
    // The newest relay is the one DeviceEventProc reports to.
    explicit LineEventRelay(QObject *parent = nullptr);
    ~LineEventRelay() override;

signals:
    void lineEvent(const LineEvent &event);
};

// The line box's event callback. Nothing raised here reaches the box.
extern "C" void DeviceEventProc(std::int32_t device, std::int32_t id, std::intptr_t param1,
                                std::intptr_t param2, std::intptr_t param3, std::intptr_t param4);
