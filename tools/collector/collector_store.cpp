/*
 * Unpacks and parses posted event batches and appends the events to daily files, once per id. A
 * body goes through Unpack if it was compressed, then through ReadBody, which yields flat event
 * objects for EventStore::Add. The store's memory is a set of ids, filled from the files at
 * construction and extended only after a file's lines are written. One mutex guards that set and
 * the writing, so connections can share a store.
 */
#include "collector_store.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

namespace hueleaf::collector {

// Inflates in 16 KiB steps and checks the size after each, so a small input that expands
// enormously is given up at most one buffer past `maxBytes`.
std::optional<std::string> Unpack(std::string_view packed, size_t maxBytes) {
    z_stream stream{};
    // 15 + 32: a gzip or a zlib header, whichever comes.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) return std::nullopt;
    std::string out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
        // Overrides even Z_STREAM_END, so a stream that ends just past the limit is refused too.
        if (out.size() > maxBytes) result = Z_DATA_ERROR;
        if (result == Z_BUF_ERROR && stream.avail_in == 0) break;  // cut short
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

// Tries the body as one JSON document first. NDJSON of several lines fails that parse without
// throwing and is read line by line; a single event object has no "events" and takes the same
// path.
std::optional<std::vector<nlohmann::ordered_json>> ReadBody(std::string_view body) {
    using Json = nlohmann::ordered_json;
    std::vector<Json> events;
    const Json whole = Json::parse(body, nullptr, false);
    if (whole.is_object() && whole.contains("events")) {
        const Json& list = whole["events"];
        if (!list.is_array()) return std::nullopt;
        for (const Json& event : list) {
            if (!event.is_object()) return std::nullopt;
            Json line = Json::object();
            for (const char* field : {"installId", "appVersion", "platform", "sessionId"}) {
                if (whole.contains(field)) line[field] = whole[field];
            }
            // Copied after the sender fields, so an event's own value wins: a batch platform "a"
            // and an event platform "b" store "b".
            for (const auto& [key, value] : event.items()) line[key] = value;
            events.push_back(std::move(line));
        }
        // An empty "events" list is a valid batch of none, while a body with no lines to read is
        // refused below.
        return events;
    }
    for (size_t start = 0; start < body.size();) {
        // The last line may lack its newline: find then gives npos, and min turns that into the
        // body's end.
        const size_t end = std::min(body.find('\n', start), body.size());
        const std::string_view line = body.substr(start, end - start);
        start = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
        Json event = Json::parse(line, nullptr, false);
        if (!event.is_object()) return std::nullopt;
        events.push_back(std::move(event));
    }
    if (events.empty()) return std::nullopt;
    return events;
}

std::string EventStore::DailyFileName(int64_t timeMs) {
    // Whole seconds are enough to find the day: 86400000 ms is 86400 s, which gives
    // "events-1970-01-02.ndjson".
    const std::time_t seconds = static_cast<std::time_t>(timeMs / 1000);
    std::tm day{};
    gmtime_r(&seconds, &day);
    char name[64];
    std::strftime(name, sizeof name, "events-%Y-%m-%d.ndjson", &day);
    return name;
}

EventStore::EventStore(std::string folder) : folder_(std::move(folder)) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("events-") || !name.ends_with(".ndjson")) continue;
        if (entry.symlink_status(ec).type() != fs::file_type::regular) continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            // A line a crash cut short is no event: its id is not known, so it comes again.
            const auto event = nlohmann::json::parse(line, nullptr, false);
            if (event.is_object() && event.contains("id") && event["id"].is_string())
                ids_.insert(event["id"]);
        }
    }
}

size_t EventStore::Size() const {
    std::lock_guard lock(mutex_);
    return ids_.size();
}

// Sorts the batch into new, duplicate and rejected events, then writes each day's lines together.
// The lock is held throughout, so two connections posting the same id cannot both find it new.
AddResult EventStore::Add(const std::vector<nlohmann::ordered_json>& events) {
    AddResult result;
    std::lock_guard lock(mutex_);
    struct Lines {
        std::string text;
        std::vector<std::string> ids;
    };
    std::map<std::string, Lines> lines;  // by file name
    std::unordered_set<std::string> inBatch;
    for (const auto& event : events) {
        const auto id = event.find("id");
        const auto time = event.find("time");
        if (id == event.end() || !id->is_string() || id->get<std::string>().empty() || time == event.end() ||
            !time->is_number_integer()) {
            ++result.rejected;
            continue;
        }
        const std::string key = id->get<std::string>();
        // The second test catches an id repeated within the batch, which `ids_` does not hold yet.
        if (ids_.count(key) || !inBatch.insert(key).second) {
            ++result.duplicates;
            continue;
        }
        Lines& file = lines[DailyFileName(time->get<int64_t>())];
        // The `replace` handler substitutes invalid UTF-8 where dump would otherwise throw. dump
        // escapes newlines inside strings, so an event stays on one line.
        file.text += event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
        file.ids.push_back(key);
    }
    for (auto& [name, file] : lines) {
        const std::string& text = file.text;
        const std::string path = folder_ + "/" + name;
        // O_APPEND adds to the day's earlier events, and O_NOFOLLOW refuses a symbolic link in the
        // file's place.
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        bool ok = fd >= 0;
        for (size_t at = 0; ok && at < text.size();) {
            // write may take only part of the text, so the loop goes on from where it stopped.
            const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
            ok = n > 0;
            at += ok ? static_cast<size_t>(n) : 0;
        }
        if (fd >= 0) ::close(fd);
        if (!ok) {
            // What went to other files stays known; these come again with the retry.
            result.written = false;
            return result;
        }
        result.accepted += file.ids.size();
        // Only now do the ids count as known; recorded earlier, a failed write would turn the
        // client's retry into duplicates and lose the events.
        for (std::string& key : file.ids) ids_.insert(std::move(key));
    }
    return result;
}

}  // namespace hueleaf::collector
