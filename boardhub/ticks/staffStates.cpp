#include "staffStates.h"

#include "hubContext.h"
#include "tickGuard.h"

void StaffStates::run()
{
    const TickGuard guard(m_running);
    if (!guard.entered())
        return;
    // staff states and the automatic assignment of waiting rooms are carried out here
}
