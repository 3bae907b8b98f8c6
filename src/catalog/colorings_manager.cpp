#include "catalog/colorings_manager.h"

#include <algorithm>

#include "platform/application.h"
#include "session/game_session.h"

namespace hueleaf {

ColoringsManager* ColoringsManager::Instance() {
    const GameSession* session = FindSession();
    return session ? session->singletons.catalog.get() : nullptr;
}

void ColoringsManager::Awake() {
    Handle<ColoringsManager>& instance = Session().singletons.catalog;
    if (instance && instance.get() != this) {
        Destroy(&gameObject());
        return;
    }
    instance = this;
    DontDestroyOnLoad(&gameObject());
}

void ColoringsManager::Start() {}

void ColoringsManager::InitData() {}

void ColoringsManager::RetryLoadColoringData() {}

void ColoringsManager::LoadDebugData() {}

void ColoringsManager::ClearData() {}

std::shared_ptr<ColoringItem> ColoringsManager::ItemById(const std::string& id) const {
    for (const auto& item : coloringItems)
        if (item && item->data.id == id) return item;
    return nullptr;
}

std::vector<std::string> ColoringsManager::CategoryList() const {
    std::vector<std::string> names;
    for (const auto& item : coloringItems) {
        if (!item) continue;
        for (std::string& name : item->Categories())
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::shared_ptr<ColoringItem>> ColoringsManager::ColoringItemsByCategory(
    const std::string& categoryName) const {
    std::vector<std::shared_ptr<ColoringItem>> items;
    for (const auto& item : coloringItems) {
        if (!item) continue;
        const std::vector<std::string> categories = item->Categories();
        if (std::find(categories.begin(), categories.end(), categoryName) != categories.end())
            items.push_back(item);
    }
    return items;
}

std::shared_ptr<ColoringItem> ColoringsManager::RandomBonusColoringItem() const {
    std::vector<std::shared_ptr<ColoringItem>> locked;
    for (const auto& item : coloringItems)
        if (item && item->data.isBonus && !item->IsUnlocked()) locked.push_back(item);
    if (locked.empty()) return nullptr;
    return locked[static_cast<size_t>(Random::Range(0, static_cast<int>(locked.size())))];
}

}  // namespace hueleaf
