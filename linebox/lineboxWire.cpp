/*
 * Parses and formats the line protocol described in lineboxWire.h, and finds the socket path.
 * parseEvent and formatEvent keep the same limits (MaxLineBytes, MaxTexts, no NUL), so an event
 * one side parses can be formatted for the other.
 */
#include "lineboxWire.h"

#include <charconv>
#include <cstdlib>
#include <unistd.h>

namespace linebox {

std::string socketPath()
{
    // An empty variable counts as unset and falls through to the next choice.
    if (const char *named = std::getenv("LINEBOX_SOCKET"); named && *named)
        return named;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/linebox.sock";
    return "/tmp/linebox-" + std::to_string(getuid()) + ".sock";
}

std::optional<WireEvent> parseEvent(std::string_view line)
{
    if (line.empty() || line.size() > MaxLineBytes)
        return std::nullopt;
    WireEvent event;
    const std::size_t idEnd = line.find('\t');
    const std::string_view id = line.substr(0, idEnd);
    // The box numbers its events with a sign at most; "+5" or " 5" are no events of it.
    if (id.empty() || (id.front() != '-' && (id.front() < '0' || id.front() > '9')))
        return std::nullopt;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), event.id);
    // An id past the int32 range, or trailing characters as in "11x", rejects the line.
    if (error != std::errc() || end != id.data() + id.size())
        return std::nullopt;
    // pos starts at the first TAB and each step takes the text up to the next one: "21\ta\tb"
    // gives "a" and "b", "21\t" one empty text, and "11" none.
    std::size_t pos = idEnd;
    while (pos != std::string_view::npos) {
        const std::size_t next = line.find('\t', pos + 1);
        event.texts.emplace_back(line.substr(pos + 1, next == std::string_view::npos ? next : next - pos - 1));
        // A third text rejects the whole line rather than cutting it short.
        if (event.texts.size() > MaxTexts || event.texts.back().find('\0') != std::string::npos)
            return std::nullopt;
        pos = next;
    }
    return event;
}

std::optional<std::string> formatEvent(const WireEvent &event)
{
    if (event.texts.size() > MaxTexts)
        return std::nullopt;
    std::string line = std::to_string(event.id);
    for (const std::string &text : event.texts) {
        // The explicit length 3 keeps the NUL in the set of forbidden characters.
        if (text.find_first_of(std::string_view("\t\n\0", 3)) != std::string::npos)
            return std::nullopt;
        line += '\t';
        line += text;
    }
    // The limit counts the line without its LF, as parseEvent does.
    if (line.size() > MaxLineBytes)
        return std::nullopt;
    return line + '\n';
}

} // namespace linebox
