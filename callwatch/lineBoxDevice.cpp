/*
 * Opens the workstation's line box through the line box library, which reports events to
 * DeviceEventProc, and words its open result.
 */
#include "lineBoxDevice.h"

#include "deviceEvents.h"
#include "ubox.h"

std::int32_t UboxLineBox::open()
{
    return ubox_open(DeviceEventProc, 0);
}

void UboxLineBox::close()
{
    ubox_close();
}

QString openResultText(std::int32_t result)
{
    QString meaning;
    // Zero and UBOX_NO_DEVICE both mean no box was found; other non-positive results mean failure.
    if (result > 0)
        meaning = QStringLiteral("设备已打开");
    else if (result == 0 || result == UBOX_NO_DEVICE)
        meaning = QStringLiteral("未找到来电盒");
    else
        meaning = QStringLiteral("打开设备失败");
    return QStringLiteral("%1（%2）").arg(result).arg(meaning);
}
