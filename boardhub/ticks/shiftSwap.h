#pragma once

class HubContext;

// The collector's tick every 10 seconds: the morning and evening shifts swap at their time, and the technicians' rotation order is set anew.
class ShiftSwap
{
public:
    explicit ShiftSwap(HubContext &hub) : m_hub(hub) {}
    void run();

private:
    HubContext &m_hub;
    bool m_running = false;
};
