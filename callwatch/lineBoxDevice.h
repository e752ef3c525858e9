#pragma once

#include <QString>
#include <cstdint>

// The line box as the alert opens and closes it. Its events reach the alert through
// DeviceEventProc whichever box it is.
class LineBoxDevice
{
public:
    virtual ~LineBoxDevice() = default;
    // The box's own result: the number of boxes opened, or a negative failure. Only shown.
    virtual std::int32_t open() = 0;
    // Returns when no event can be reported any more.
    virtual void close() = 0;
};

// The box on the workstation, through the line box library.
class UboxLineBox final : public LineBoxDevice
{
public:
    std::int32_t open() override;
    void close() override;
};

// The status text for the result of opening the box: the result as the box gave it, with what
// it means for the desk, e.g. "-1（未找到来电盒）".
QString openResultText(std::int32_t result);
