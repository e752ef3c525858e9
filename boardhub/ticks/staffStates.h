#pragma once

class HubContext;

// The collector's tick every 5 seconds: staff move between their shift states, and technicians are assigned where a room waits for one.
class StaffStates
{
public:
    explicit StaffStates(HubContext &hub) : m_hub(hub) {}
    void run();

private:
    HubContext &m_hub;
    bool m_running = false;
};
