#pragma once

// The line box library: the calls a program makes to hear what happens on the club's telephone
// line. This one reaches the line box through the local socket of lineboxWire.h.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Called on the library's own reader thread, one event at a time, in the box's order.
// device: the box (always 0); id: the event; param1..param4 by event:
//   21 (caller number): param1 and param2 point to zero-terminated GBK texts, the caller number
//      and the call time, valid only during the call;
//   22 (key pressed): the low byte of param1 is the key's character;
//   other events with texts: param1 and param2 point to them as for 21;
//   otherwise 0. param3 and param4 are always 0.
typedef void (*UboxEventProc)(int32_t device, int32_t id, intptr_t param1, intptr_t param2,
                              intptr_t param3, intptr_t param4);

// Results of ubox_open.
enum {
    UBOX_NO_DEVICE = -1,  // no line box answers at the socket
    UBOX_BAD_CALLBACK = -2
};

// Opens the line box and starts reporting its events through `callback`; `reserved` is 0.
// Returns the number of boxes opened (1), or a negative failure above. Opening again while the
// box is open only replaces the callback: every event is still reported once. When the box goes
// away, event 2 (unplugged) is reported and reporting stops until the next open.
int32_t ubox_open(UboxEventProc callback, intptr_t reserved);

// Stops reporting. Returns when no callback runs and none can run any more; called from inside
// a callback, the reader ends as soon as that callback returns. Safe to call when not open.
void ubox_close(void);

#ifdef __cplusplus
}
#endif
