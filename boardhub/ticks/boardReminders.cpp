#include "boardReminders.h"

#include "hubContext.h"
#include "tickGuard.h"

void BoardReminders::run()
{
    const TickGuard guard(m_running);
    if (!guard.entered())
        return;
    // the pass over the boards is done: datagrams may use the socket freely again
    m_hub.settings.FBusyFlag = QStringLiteral("0");
}
