#pragma once

class HubContext;

// The collector's tick every 20 seconds while collecting: the boards are reminded of services ending, queued board commands go out one at a time, the door lamps follow the rooms.
class BoardReminders
{
public:
    explicit BoardReminders(HubContext &hub) : m_hub(hub) {}
    void run();

private:
    HubContext &m_hub;
    bool m_running = false;
};
