// The key-value preference store: 32-bit integers under string keys, kept across runs.
//
// Game code reaches it only through SaveManager (catalog/save_manager.h), which names every
// key. Backends: SqlitePreferenceStore (backends/sqlite/) on the desktop, on a file in the data
// folder or in memory for tests; MemoryPreferenceStore below for code that needs no file at all.
//
// A setter is durable when it returns (the store commits every write at once). Implementations
// are safe to call from any thread; callers still keep to the main thread where they can.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hueleaf {

// Why a store keeps its values in memory only, although it was opened for a file: nothing written
// to it survives the run, and the file is left as it was.
enum class PreferenceFallback {
    None,      // the store keeps what it is given (or was never meant for a file)
    DiskFull,  // the file could not be opened for want of space
    Unusable,  // the file could not be opened for another reason (no access, say)
};

class IPreferenceStore {
  public:
    virtual ~IPreferenceStore() = default;

    // Whether, and why, this store stands in memory for the file it could not open.
    virtual PreferenceFallback Fallback() const { return PreferenceFallback::None; }

    // The value under `key`, or none when the key is missing (or the store cannot be read,
    // which is logged).
    virtual std::optional<int32_t> GetInt(std::string_view key) = 0;
    // Writes `value` under `key` and commits it. False (and a log line) when the write failed.
    virtual bool SetInt(std::string_view key, int32_t value) = 0;
    // Removes `key`; a missing key is not an error. False only when the store failed.
    virtual bool DeleteKey(std::string_view key) = 0;
    // Removes every key. False only when the store failed.
    virtual bool DeleteAll() = 0;
    // Every key with its value, sorted by key (byte order).
    virtual std::vector<std::pair<std::string, int32_t>> All() = 0;

    bool HasKey(std::string_view key) { return GetInt(key).has_value(); }
};

// A store that lives only as long as the object: nothing is written anywhere.
class MemoryPreferenceStore final : public IPreferenceStore {
  public:
    std::optional<int32_t> GetInt(std::string_view key) override {
        std::lock_guard lock(mutex_);
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    bool SetInt(std::string_view key, int32_t value) override {
        std::lock_guard lock(mutex_);
        values_.insert_or_assign(std::string(key), value);
        return true;
    }
    bool DeleteKey(std::string_view key) override {
        std::lock_guard lock(mutex_);
        auto it = values_.find(key);
        if (it != values_.end()) values_.erase(it);
        return true;
    }
    bool DeleteAll() override {
        std::lock_guard lock(mutex_);
        values_.clear();
        return true;
    }
    std::vector<std::pair<std::string, int32_t>> All() override {
        std::lock_guard lock(mutex_);
        return {values_.begin(), values_.end()};
    }

  private:
    std::mutex mutex_;
    std::map<std::string, int32_t, std::less<>> values_;
};

}  // namespace hueleaf
