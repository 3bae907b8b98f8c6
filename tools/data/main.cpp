// hueleaf-data: looks into and edits a data folder's progress files and preferences, for
// support and for checks.
//
//   hueleaf-data progress show FILE
//   hueleaf-data progress write FILE [--id ID] [--flags 1011] [--library NAME]
//   hueleaf-data prefs list DIR
//   hueleaf-data prefs get DIR KEY
//   hueleaf-data prefs set DIR KEY VALUE
//   hueleaf-data timelapse DIR ID OUT.png
//
// Exit codes: 0 done, 1 the file or key is not usable (the reason is printed), 2 bad usage.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "backends/sqlite/sqlite_preference_store.h"
#include "catalog/catalog_storage.h"
#include "catalog/file_manager.h"
#include "catalog/picture_loader.h"
#include "catalog/save_data.h"
#include "catalog/timelapse.h"
#include "platform/files.h"
#include "platform/log.h"

namespace hueleaf {
namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

int Usage() {
    std::cerr << "usage:\n"
                 "  hueleaf-data progress show FILE\n"
                 "  hueleaf-data progress write FILE [--id ID] [--flags 1011] [--library NAME]\n"
                 "  hueleaf-data prefs list DIR\n"
                 "  hueleaf-data prefs get DIR KEY\n"
                 "  hueleaf-data prefs set DIR KEY VALUE\n"
                 "  hueleaf-data timelapse DIR ID OUT.png\n"
                 "Exit codes: 0 done, 1 failed (the reason is printed), 2 bad usage.\n";
    return kUsage;
}

// Prints what the log said while a step failed, as the reason.
void PrintReasons(const Log::ScopedCapture& log) {
    // Prints lines of every level, Info included, and prints nothing if the log stayed silent.
    for (const LogLine& line : log.Lines()) std::cerr << line.text << "\n";
}

int ShowProgress(const std::string& file) {
    Log::ScopedCapture log;
    const auto bytes = Files::ReadBytes(file);
    if (!bytes) {
        // Missing reads as none without a log line; anything else (a FIFO, a folder) says why.
        if (log.Lines().empty()) std::cerr << file << ": no such file\n";
        PrintReasons(log);
        return kFailed;
    }
    const auto data = SaveDataCodec::Decode(*bytes, file);
    if (!data) {
        PrintReasons(log);
        return kFailed;
    }
    std::string flags;
    size_t set = 0;
    for (bool flag : data->filledColors) {
        flags += flag ? '1' : '0';
        set += flag;
    }
    std::cout << "id: " << (data->num ? *data->num : "(null)") << "\n"
              << "flags: " << flags << "\n"
              << "count: " << data->filledColors.size() << " (" << set << " set)\n";
    return kDone;
}

int WriteProgress(const std::string& file, const std::vector<std::string>& options) {
    SaveData data;
    std::string library = SaveDataCodecSettings{}.libraryName;
    for (size_t i = 0; i < options.size(); i += 2) {
        if (i + 1 >= options.size()) return Usage();
        const std::string& name = options[i];
        const std::string& value = options[i + 1];
        if (name == "--id") {
            data.num = value;
        } else if (name == "--library") {
            library = value;
        } else if (name == "--flags") {
            data.filledColors.clear();
            for (char c : value) {
                if (c != '0' && c != '1') {
                    std::cerr << "--flags takes only 0 and 1: " << value << "\n";
                    return kUsage;
                }
                data.filledColors.push_back(c == '1');
            }
        } else {
            return Usage();
        }
    }
    Log::ScopedCapture log;
    if (!Files::WriteAtomic(file, SaveDataCodec::Encode(data, library))) {
        PrintReasons(log);
        return kFailed;
    }
    return kDone;
}

// Accepts a decimal number only if it takes up the whole text. "12x" stops at the x, so ptr is
// short of the end; 2147483648 is out of range; a leading space or "+" is refused by from_chars.
// Each gives nullopt.
std::optional<int32_t> ParseInt32(const std::string& text) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end) return std::nullopt;
    return value;
}

int Prefs(const std::string& verb, const std::string& folder, const std::vector<std::string>& rest) {
    if (!((verb == "list" && rest.empty()) || (verb == "get" && rest.size() == 1) ||
          (verb == "set" && rest.size() == 2)))
        return Usage();
    const std::string path = (std::filesystem::path(folder) / SqlitePreferenceStore::kFileName).string();
    // A FIFO or a folder there is no database (SQLite would block reading a FIFO's header).
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !Files::Exists(path)) {
        std::cerr << path << ": not a file\n";
        return kFailed;
    }
    if (verb != "set" && !Files::Exists(path)) {
        std::cerr << folder << ": no preference database (" << SqlitePreferenceStore::kFileName << ")\n";
        return kFailed;
    }
    std::optional<int32_t> newValue;
    if (verb == "set" && !(newValue = ParseInt32(rest[1]))) {
        std::cerr << "not a 32-bit integer: " << rest[1] << "\n";
        return kUsage;
    }
    Log::ScopedCapture log;
    auto store = SqlitePreferenceStore::Open(path);
    if (!store) {
        PrintReasons(log);
        return kFailed;
    }
    if (verb == "list") {
        for (const auto& [key, value] : store->All()) std::cout << key << "=" << value << "\n";
    } else if (verb == "get") {
        const auto value = store->GetInt(rest[0]);
        if (!value) {
            PrintReasons(log);
            std::cerr << rest[0] << ": no such key\n";
            return kFailed;
        }
        std::cout << *value << "\n";
    } else if (!store->SetInt(rest[0], *newValue)) {
        PrintReasons(log);
        return kFailed;
    }
    return log.Lines().empty() ? kDone : (PrintReasons(log), kFailed);
}

// The picture's timelapse as the finished page makes it: its drawing (svg_ID) and its colour order
// (colorOrder_ID) from the data folder DIR, written atomically to OUT.
int Timelapse(const std::string& dir, const std::string& id, const std::vector<std::string>& rest) {
    if (rest.size() != 1) return Usage();
    Log::ScopedCapture log;
    if (!FileManager::IsValidId(id)) {
        std::cerr << id << ": not a picture id\n";
        return kFailed;
    }
    // The folder's files as the game keeps them; no preference is read or written.
    CatalogStorage storage(
        CatalogStorageSettings{.dataFolder = dir, .cacheFolder = dir, .codec = {}, .image = {}});
    const std::optional<std::string> svg = FileManager::LoadSvg(storage, id);
    if (!svg) {
        std::cerr << FileManager::PathSVG(storage) + id << ": no drawing\n";
        PrintReasons(log);
        return kFailed;
    }
    const PictureLoadResult picture = LoadPicture(svg, {.name = "Picture " + id, .threads = 0});
    const std::vector<uint32_t> sequence =
        TimelapseSequence(picture, FileManager::LoadColorOrder(storage, id));
    std::vector<uint8_t> bytes;
    const bool ok = EncodeTimelapse(picture, sequence, id, [&](const uint8_t* data, size_t size) {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    });
    if (!ok || !Files::WriteAtomic(rest[0], bytes)) {
        std::cerr << rest[0] << ": the timelapse could not be written\n";
        PrintReasons(log);
        return kFailed;
    }
    return kDone;
}

int Run(const std::vector<std::string>& args) {
    if (args.size() < 3) return Usage();
    const std::vector<std::string> rest(args.begin() + 3, args.end());
    if (args[0] == "progress" && args[1] == "show" && rest.empty()) return ShowProgress(args[2]);
    if (args[0] == "progress" && args[1] == "write") return WriteProgress(args[2], rest);
    if (args[0] == "prefs") return Prefs(args[1], args[2], rest);
    if (args[0] == "timelapse") return Timelapse(args[1], args[2], rest);
    return Usage();
}

}  // namespace
}  // namespace hueleaf

int main(int argc, char** argv) {
    hueleaf::Log::SetQuiet(true);  // reasons are printed by the tool itself
    return hueleaf::Run(std::vector<std::string>(argv + 1, argv + argc));
}
