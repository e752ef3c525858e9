#include "deviceEvents.h"

#include <mutex>

namespace {

// Held while an event is handed over, so that a relay cannot go away meanwhile. Recursive: on
// the window thread the signal is delivered inside the hand-over.
std::recursive_mutex relayMutex;
LineEventRelay *currentRelay = nullptr;

void relayDeviceEvent(std::int32_t id, std::intptr_t param1, std::intptr_t param2)
{
    // The texts are copied here, while the box still holds them.
    const std::optional<LineEvent> event = LineEvent::fromDevice(id, param1, param2);
    if (!event)
        return;
    std::lock_guard lock(relayMutex);
    if (currentRelay)
        emit currentRelay->lineEvent(*event);
}

} // namespace

LineEventRelay::LineEventRelay(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<LineEvent>();
    std::lock_guard lock(relayMutex);
    currentRelay = this;
}

LineEventRelay::~LineEventRelay()
{
    std::lock_guard lock(relayMutex);
    if (currentRelay == this)
        currentRelay = nullptr;
}

extern "C" void DeviceEventProc(std::int32_t, std::int32_t id, std::intptr_t param1, std::intptr_t param2,
                                std::intptr_t, std::intptr_t)
{
    try {
        relayDeviceEvent(id, param1, param2);
    } catch (...) {
        // An event that cannot be handled is lost; the box goes on reporting.
    }
}
