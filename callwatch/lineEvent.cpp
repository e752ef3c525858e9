/*
 * Turns the line box's raw callback arguments into LineEvent values, and those values into status
 * bar text. fixedText is the one table of events with fixed wording; an id counts as known when it
 * has such text or is CallerNumber or KeyPressed, and fromDevice drops every other id. The box's
 * texts are decoded from GBK at once, since its pointers last only for the callback.
 */
#include "lineEvent.h"

#include "gbk.h"

namespace {

QString deviceText(std::intptr_t param)
{
    // A null pointer stands for a text the box did not send, giving an empty string instead of a
    // read through it.
    if (param == 0)
        return {};
    return gbk::decode(QByteArray(reinterpret_cast<const char *>(param)));
}

QString fixedText(int id)
{
    switch (id) {
    case DeviceFound: return QStringLiteral("设备找到");
    case DeviceUnplugged: return QStringLiteral("设备已拔出");
    case DeviceFault:
    case DeviceFaultAgain: return QStringLiteral("设备故障：故障代码：退出软件，重插拨硬件，再启动软件");
    case LineReset: return QStringLiteral("复位");
    case Ringing: return QStringLiteral("振铃");
    case OffHook: return QStringLiteral("摘机");
    case LineOpen: return QStringLiteral("线路悬空");
    case RingingCancelled: return QStringLiteral("振铃取消");
    case Recording: return QStringLiteral("正在录音");
    case PlaybackEnded: return QStringLiteral("放音结束");
    case PlaybackFileError: return QStringLiteral("放音文件错误");
    case BusyTone: return QStringLiteral("检测到忙音");
    case DialingDone: return QStringLiteral("拨号完成");
    case PolarityReversed: return QStringLiteral("线路反极");
    case HungUp: return QStringLiteral("挂机");
    case RingingStopped: return QStringLiteral("停振");
    // The null QString marks an id without fixed text; isKnownLineEvent tests isNull, so a known
    // event's text must never be null.
    default: return {};
    }
}

} // namespace

bool isKnownLineEvent(int id)
{
    return id == CallerNumber || id == KeyPressed || !fixedText(id).isNull();
}

std::optional<LineEvent> LineEvent::fromDevice(std::int32_t id, std::intptr_t param1, std::intptr_t param2)
{
    if (!isKnownLineEvent(id))
        return std::nullopt;
    LineEvent event;
    event.id = id;
    if (id == CallerNumber) {
        event.number = deviceText(param1);
        event.time = deviceText(param2);
    } else if (id == KeyPressed) {
        // The key comes as a byte in the low 8 bits of param1; e.g. 0x35 gives '5'. The second
        // parameter is not used.
        event.key = QChar(QLatin1Char(static_cast<char>(param1 & 0xFF)));
    }
    return event;
}

QString statusText(const LineEvent &event, int keysSinceRinging)
{
    switch (event.id) {
    case CallerNumber:
        return QStringLiteral("来电号码：") + event.number + QStringLiteral(" 来电时间：") + event.time;
    case KeyPressed:
        // The count apart from the key, so that key 5 pressed first does not read as "51".
        return QStringLiteral("用户按了") + event.key + QStringLiteral("键（第%1次按键）").arg(keysSinceRinging);
    default:
        return fixedText(event.id);
    }
}
