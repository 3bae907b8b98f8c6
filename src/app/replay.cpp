/*
 * Turns replay text into a time-sorted list of input events and hands them out as game time
 * advances. Load passes a file's contents to Parse, which takes the time and name from each line
 * and leaves the arguments to ReadEvent. A line gives either one complete event or one warning, so
 * a bad line does not stop the rest. TakeDue then walks the sorted list with a cursor that only
 * moves forward.
 */
#include "app/replay.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "backends/sdl/sdl_keys.h"
#include "platform/log.h"

namespace hueleaf {

namespace {

using Type = InputEvent::Type;

bool ReadFloat(std::istringstream& in, float& out) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    out = std::strtof(word.c_str(), &end);
    // The whole word must be used up, so "1.5s" fails at the "s". strtof also accepts "inf" and
    // "nan"; isfinite rejects them, and a NaN time would break the ordering the sort relies on.
    return end == word.c_str() + word.size() && std::isfinite(out);
}

bool ReadInt(std::istringstream& in, int& out) {
    float value = 0;
    // The range is checked before the cast, since converting a float that int cannot hold is
    // undefined. "2.0" passes as 2, "1.5" fails.
    if (!ReadFloat(in, value) || value != std::floor(value) || std::fabs(value) > 1e9f) return false;
    out = static_cast<int>(value);
    return true;
}

// The rest of the line: an SDL key name, which may hold spaces ("AC Back", "Left Shift"), or a
// keycode number. Keys SDL knows but the game has no name for are read as Key::Unknown, as the
// window delivers them. "Shift+Tab" is Tab with Shift held, as the window reports it.
bool ReadKey(std::istringstream& in, Key& out) {
    std::string name;
    std::getline(in >> std::ws, name);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    if (name.empty()) return false;
    if (name == "Shift+Tab") {
        out = Key::BackTab;
        return true;
    }
    char* end = nullptr;
    const long code = std::strtol(name.c_str(), &end, 10);
    // Only text that is a number to its last character counts as a keycode; anything else goes to
    // the name lookup.
    if (end == name.c_str() + name.size()) {
        out = KeyFromSdl(static_cast<SDL_Keycode>(code));
        return true;
    }
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    out = KeyFromSdl(key);
    return key != SDLK_UNKNOWN;
}

// One line's event after its time; empty `error` and false: not an event line.
bool ReadEvent(std::istringstream& in, const std::string& name, InputEvent& e, std::string& error) {
    bool ok = true;
    if (name == "press" || name == "move" || name == "release") {
        e.type = name == "press" ? Type::PointerDown : name == "move" ? Type::PointerMove : Type::PointerUp;
        ok = ReadFloat(in, e.position.x) && ReadFloat(in, e.position.y);
        if (!ok) error = name + " wants X Y";
    } else if (name == "touch-down" || name == "touch-move" || name == "touch-up") {
        e.type = name == "touch-down"   ? Type::TouchDown
                 : name == "touch-move" ? Type::TouchMove
                                        : Type::TouchUp;
        // && reads the words left to right and stops at the first bad one.
        ok = ReadInt(in, e.touchId) && ReadFloat(in, e.position.x) && ReadFloat(in, e.position.y);
        if (!ok) error = name + " wants ID X Y";
    } else if (name == "wheel") {
        e.type = Type::Wheel;
        ok = ReadFloat(in, e.wheel);
        if (!ok) error = "wheel wants a number of notches";
    } else if (name == "key") {
        e.type = Type::KeyDown;
        ok = ReadKey(in, e.key);
        if (!ok) error = "key wants an SDL key name or keycode";
    } else if (name == "quit") {
        e.type = Type::Quit;
    } else if (name == "context-loss") {
        e.type = Type::GraphicsLost;
    } else if (name == "drop") {
        // The rest of the line is the file's path, spaces and all.
        e.type = Type::FileDropped;
        std::getline(in >> std::ws, e.path);
        while (!e.path.empty() && std::isspace(static_cast<unsigned char>(e.path.back()))) e.path.pop_back();
        ok = !e.path.empty();
        if (!ok) error = "drop wants a file path";
    } else {
        error = "unknown event \"" + name + "\"";
        return false;
    }
    std::string extra;
    // "3.00 quit now" is refused here because of "now". After a failed argument the check is
    // skipped, which keeps the more exact error. Key and drop have already read to the end of the
    // line.
    if (ok && in >> extra) {
        error = "unexpected \"" + extra + "\" after " + name;
        ok = false;
    }
    return ok;
}

}  // namespace

Replay Replay::Parse(std::string_view text, const std::string& sourceName) {
    Replay replay;
    std::istringstream lines{std::string(text)};
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream in(line);
        std::string first;
        if (!(in >> first)) continue;  // blank or comment
        TimedEvent timed;
        std::string error;
        // The time gets a stream of its own, so `in` stays placed at the event name.
        std::istringstream timeIn(first);
        std::string name;
        if (!ReadFloat(timeIn, timed.time) || timed.time < 0) {
            error = "a time in seconds comes first, got \"" + first + "\"";
        } else if (!(in >> name)) {
            error = "an event name follows the time";
        } else if (ReadEvent(in, name, timed.event, error)) {
            replay.events_.push_back(timed);
            continue;
        }
        Log::Warning(sourceName + ":" + std::to_string(number) + ": " + error + "; line skipped");
    }
    // Lines may stand in any time order. TakeDue stops at the first event not yet due, so without
    // the sort a late event would hold back earlier ones behind it.
    std::stable_sort(replay.events_.begin(), replay.events_.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
    return replay;
}

Replay Replay::Load(const std::string& path) {
    // Binary mode leaves line ends as they are; the "\r" of a CRLF file counts as white space and
    // is dropped by the readers.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Log::Error("Replay: cannot read " + path + "; no events are played");
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str(), path);
}

// Appends without clearing `out`. With events at 0.50 and 0.55, a call with 0.55 delivers both,
// and a repeated call adds nothing.
void Replay::TakeDue(float time, std::vector<InputEvent>& out) {
    while (next_ < events_.size() && events_[next_].time <= time) out.push_back(events_[next_++].event);
}

}  // namespace hueleaf
