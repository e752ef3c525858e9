#pragma once

#include "memberLookup.h"

// The caller alert window as the alert drives it; every call comes on the window thread.
class CallAlertView
{
public:
    virtual ~CallAlertView() = default;
    // The device status in the status bar, replacing the one before.
    virtual void showStatus(const QString &text) = 0;
    // The caller number box, without the lookup that typing into it runs.
    virtual void showCallerNumber(const QString &number) = 0;
    // The member boxes: name, type and consumption habits; an empty member empties them.
    virtual void showMember(const Member &member) = 0;
    // The member boxes when the number could not be looked up: emptied of the member they
    // held, saying why in the desk's words.
    virtual void showLookupFailure(const QString &number, const QString &why) = 0;
    // The member boxes while the number is being looked up: emptied of the member they held.
    virtual void showLookupPending(const QString &number) = 0;
    // The program's error message in a box beside the window that leaves the keyboard where it
    // was (the desk may be typing a number); never more than one such box at a time.
    virtual void showErrorBox(const QString &text) = 0;
    // Shows the window and brings it to the front of the desk's screen.
    virtual void bringToFront() = 0;
    // Puts the window out of the way (into the tray where there is one).
    virtual void hideWindow() = 0;
};
