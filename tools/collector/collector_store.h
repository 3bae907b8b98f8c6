// The collector's store: reads the bodies the game posts and keeps each event once.
//
//     collector::EventStore store("/var/lib/hueleaf-events");   // ids of the files there are known
//     const auto events = collector::ReadBody(body);             // none: not a batch
//     const collector::AddResult added = store.Add(*events);
//
// Events go, one JSON object per line, to "events-YYYY-MM-DD.ndjson" (the UTC day of the event's
// "time", milliseconds since 1970) in the store's folder, each with the batch's sender fields
// (installId, appVersion, platform, sessionId). An event whose id the store already holds, from
// this run or from the files of an earlier one, is counted as a duplicate and not written again.
// Lines are written before Add returns, so an answer sent after it never covers a lost event.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

namespace hueleaf::collector {

// The bytes of a gzip (or zlib) stream, unpacked; none when it is not one whole stream or unpacks
// to more than `maxBytes`.
std::optional<std::string> Unpack(std::string_view packed, size_t maxBytes);

// The events of a body: a batch object {"installId", ..., "events": [...]} (the sender fields
// copied into each event) or NDJSON, one event object per line. None when it is neither.
std::optional<std::vector<nlohmann::ordered_json>> ReadBody(std::string_view body);

struct AddResult {
    size_t accepted = 0;    // new events, written
    size_t duplicates = 0;  // ids the store had
    size_t rejected = 0;    // no string "id", or no integer "time"
    bool written = true;    // false: a file could not be written (the events are not counted)
};

class EventStore {
  public:
    explicit EventStore(std::string folder);

    AddResult Add(const std::vector<nlohmann::ordered_json>& events);
    size_t Size() const;

    // "events-YYYY-MM-DD.ndjson" for a time in milliseconds since 1970.
    static std::string DailyFileName(int64_t timeMs);

  private:
    std::string folder_;
    mutable std::mutex mutex_;
    std::unordered_set<std::string> ids_;
};

}  // namespace hueleaf::collector
