#pragma once

#include <QLatin1String>
#include <utility>

// The windows' controls carry the names the club's manuals and the tests know them by
// ("Button3", "Memo1", ...).
template <class Widget, class... Args>
Widget *namedWidget(const char *name, Args &&...args)
{
    auto *widget = new Widget(std::forward<Args>(args)...);
    widget->setObjectName(QLatin1String(name));
    return widget;
}
