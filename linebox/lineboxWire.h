#pragma once

// How the line box talks to the programs on this workstation, over a Unix domain stream socket.
//
// The socket is the line box's: `uboxsend serve` stands in for the box on the telephone line and
// listens at the path that LINEBOX_SOCKET names (default: $XDG_RUNTIME_DIR/linebox.sock, or
// /tmp/linebox-<uid>.sock when there is no runtime folder). Everything on it is lines of bytes
// ending in LF:
//   a program's library   -> box:  "listen"            box -> library:  "ready", then events
//   the injector          -> box:  an event            box -> injector: "ok <n>" (n programs
//                                                                          reached) or "bad"
// An event is its id in decimal, then up to two texts, each after a TAB:
//   "11"   "21<TAB>13800138001<TAB>2026-12-12 14:00:00"   "22<TAB>5"   "30"
// Texts are GBK bytes, as the box reports caller numbers, and hold no TAB, LF or NUL.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linebox {

inline constexpr std::string_view ListenLine = "listen";
inline constexpr std::string_view ReadyLine = "ready";
inline constexpr std::string_view BadLine = "bad";
// Longer lines are not events of the box; they are dropped whole.
inline constexpr std::size_t MaxLineBytes = 512;
inline constexpr std::size_t MaxTexts = 2;

struct WireEvent
{
    std::int32_t id = 0;
    std::vector<std::string> texts;
};

// The socket path: LINEBOX_SOCKET, or the default above.
std::string socketPath();

// One line without its LF; nothing for a line that is no event.
std::optional<WireEvent> parseEvent(std::string_view line);

// The line of an event, with its LF; nothing when a text holds TAB, LF or NUL or the line would
// be too long.
std::optional<std::string> formatEvent(const WireEvent &event);

} // namespace linebox
