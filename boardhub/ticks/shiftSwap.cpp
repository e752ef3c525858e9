#include "shiftSwap.h"

#include "clock.h"
#include "hubContext.h"
#include "tickGuard.h"

void ShiftSwap::run()
{
    const TickGuard guard(m_running);
    if (!guard.entered())
        return;
    // no swap in the small hours, whatever the settings say
    const QString hour = m_hub.clock.now().toString(QStringLiteral("HH"));
    if (hour == QLatin1String("00") || hour == QLatin1String("01") || hour == QLatin1String("03")
        || hour == QLatin1String("04"))
        return;
}
