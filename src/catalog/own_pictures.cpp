/*
 * Turns an imported page into a stored picture with its own id, lists the stored pictures as
 * catalog entries and deletes them again. The JSON list on disk is the only shared state: each
 * operation reads it afresh, and a change writes it back whole. Keep writes the drawing first and
 * the list entry last, while Remove drops the entry before the files, so a step that fails midway
 * does not leave a listed picture without its drawing.
 */
#include "catalog/own_pictures.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

#include "catalog/catalog_storage.h"
#include "catalog/coloring_item.h"
#include "catalog/file_manager.h"
#include "catalog/image_builder.h"
#include "catalog/page_import.h"
#include "catalog/save_manager.h"
#include "platform/files.h"
#include "platform/log.h"
#include "vector/png.h"

namespace hueleaf {

namespace {

// ReadEntries drops ids that lack this prefix, so NextId can cut it off every entry without
// checking.
constexpr const char* kIdPrefix = "own_";

struct Entry {
    std::string id, name;
};

// The list's entries; none (logged) when the file is there but cannot be read as a list, so an
// import never writes over what it could not read.
std::optional<std::vector<Entry>> ReadEntries(const CatalogStorage& storage) {
    const std::string path = OwnPictures::ListPath(storage);
    // No file yet means no pictures yet, an empty list and not a failure, so the first import can
    // create it.
    if (!Files::Exists(path)) return std::vector<Entry>{};
    const std::optional<std::string> text = Files::ReadText(path);
    if (!text) return std::nullopt;
    // Exceptions are off: malformed text gives a discarded value, which is not an object and so
    // ends in the warning below.
    const nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object() || !json.contains("pictures") || !json["pictures"].is_array()) {
        Log::Warning("Own pictures: " + path + " is not a list of pictures; left as it is");
        return std::nullopt;
    }
    std::vector<Entry> entries;
    for (const nlohmann::json& picture : json["pictures"]) {
        if (!picture.is_object() || !picture.contains("id") || !picture["id"].is_string()) continue;
        Entry entry{picture["id"].get<std::string>(), picture.value("name", std::string())};
        // An id serves as a file name and is what Remove deletes by, so one that is malformed or
        // belongs to the downloaded catalog must not enter the list.
        if (!FileManager::IsValidId(entry.id) || entry.id.rfind(kIdPrefix, 0) != 0) continue;
        // Of entries with the same id the first, thus the newest, is kept.
        if (std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.id == entry.id; }))
            entries.push_back(std::move(entry));
    }
    return entries;
}

bool WriteEntries(const CatalogStorage& storage, const std::vector<Entry>& entries) {
    nlohmann::json pictures = nlohmann::json::array();
    for (const Entry& entry : entries) pictures.push_back({{"id", entry.id}, {"name", entry.name}});
    const nlohmann::json json = {{"version", 1}, {"pictures", pictures}};
    return Files::WriteAtomic(OwnPictures::ListPath(storage), json.dump(1) + "\n");
}

// One above the highest listed number, gaps not filled: own_1 and own_3 give own_4, an empty list
// own_1. Once the highest picture is removed, its number is given out again.
std::string NextId(const std::vector<Entry>& entries) {
    unsigned long last = 0;
    for (const Entry& entry : entries) {
        const std::string number = entry.id.substr(std::string_view(kIdPrefix).size());
        // At most nine digits fit even a 32-bit unsigned long, so stoul cannot throw. Other
        // suffixes are passed over.
        if (!number.empty() && number.size() < 10 && std::all_of(number.begin(), number.end(), ::isdigit))
            last = std::max(last, std::stoul(number));
    }
    return kIdPrefix + std::to_string(last + 1);
}

std::string Reason(PageImportFailure failure) {
    switch (failure) {
        case PageImportFailure::NotADrawing:
            return "Файл не похож на рисунок";
        case PageImportFailure::UnreadableImage:
            return "Не удалось прочитать картинку";
        case PageImportFailure::Empty:
            return "Рисунок пуст";
        case PageImportFailure::TooComplex:
            return "Рисунок слишком сложный";
        case PageImportFailure::NothingToColour:
        case PageImportFailure::None:
            break;
    }
    return "В рисунке нет частей, которые можно раскрасить";
}

ColoringItemData DataOf(const Entry& entry) {
    return {entry.id, kOwnCategory, entry.name, false, false};
}

}  // namespace

std::string OwnPictures::ListPath(const CatalogStorage& storage) {
    return FileManager::DataFolder(storage) + "/own_pictures.json";
}

std::vector<ColoringItemData> OwnPictures::List(const CatalogStorage& storage) {
    std::vector<ColoringItemData> list;
    for (const Entry& entry : ReadEntries(storage).value_or(std::vector<Entry>{}))
        list.push_back(DataOf(entry));
    return list;
}

std::shared_ptr<ColoringItem> OwnPictures::MakeItem(ColoringItemData data) {
    auto item = std::make_shared<ColoringItem>(std::move(data));
    // Set before anything loads the drawing, so the thumbnail Keep renders and later loads use the
    // same fit.
    item->fitAcross = kOwnPictureAcross;
    return item;
}

OwnPictureImport OwnPictures::Import(CatalogStorage& storage, std::string_view svgText,
                                     const std::string& name, uint32_t seed) {
    return Keep(storage, ImportPage(svgText, {.seed = seed}), name);
}

OwnPictureImport OwnPictures::Keep(CatalogStorage& storage, const PageImportResult& page,
                                   const std::string& name) {
    OwnPictureImport out;
    // Filled before the checks, so a refused page still reports its notes.
    out.report = page.notes;
    out.report.insert(out.report.end(), page.dropped.begin(), page.dropped.end());
    if (!page.ok) {
        Log::Warning("Own picture " + name + ": not imported: " + page.error);
        out.error = Reason(page.failure);
        return out;
    }
    // Read before any file is written: an unreadable list ends the import with nothing to undo.
    std::optional<std::vector<Entry>> entries = ReadEntries(storage);
    const std::string cannotKeep = "Не удалось сохранить рисунок";
    if (!entries) {
        out.error = cannotKeep;
        return out;
    }
    const Entry entry{NextId(*entries), name};
    // The drawing must be stored before the thumbnail is built, since that build loads it through
    // the item.
    if (!Files::WriteAtomic(FileManager::PathSVG(storage) + entry.id, page.svgText)) {
        out.error = cannotKeep;
        return out;
    }
    SaveManager::SetSvgDownloaded(storage, entry.id, true);
    std::shared_ptr<ColoringItem> item = MakeItem(DataOf(entry));
    // The white image the menu's card shows, as a downloaded picture's is: a fifth of the size.
    if (const std::shared_ptr<Sprite> white = ImageBuilder::BuildCurrentSprite(storage, *item);
        white && white->texture) {
        const std::vector<uint8_t> png = EncodePng(*white->texture);
        if (!png.empty() && Files::WriteAtomic(FileManager::PathWhitePNG(storage) + entry.id, png))
            SaveManager::SetPngDownloaded(storage, entry.id, true);
    }
    entries->insert(entries->begin(), entry);
    if (!WriteEntries(storage, *entries)) {
        // Without its entry the picture could not be found again, so the files just written are
        // taken back.
        FileManager::DeleteAllFilesById(storage, entry.id);
        out.error = cannotKeep;
        return out;
    }
    Log::Info("Own picture " + name + ": kept as " + entry.id);
    // Set only on full success; every earlier return leaves the item null and an error text.
    out.item = std::move(item);
    return out;
}

bool OwnPictures::Remove(CatalogStorage& storage, const std::string& id) {
    std::optional<std::vector<Entry>> entries = ReadEntries(storage);
    if (!entries) return false;
    const auto it =
        std::find_if(entries->begin(), entries->end(), [&](const Entry& e) { return e.id == id; });
    if (it == entries->end()) return false;
    entries->erase(it);
    // If the list cannot be written, the files are untouched and the picture stays whole.
    if (!WriteEntries(storage, *entries)) return false;
    FileManager::DeleteAllFilesById(storage, id);
    return true;
}

}  // namespace hueleaf
