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
