// The rating window's answers: what each opens and remembers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalog/catalog_storage.h"
#include "catalog/save_manager.h"
#include "engine/engine.h"
#include "menu/window_rate.h"
#include "platform/application.h"
#include "platform/preferences.h"
#include "session/game_session.h"

namespace hueleaf {
namespace {

// Drives the rating window's answer methods against a headless application and an in-memory
// preference store, then compares the opened links, the stored rated flag and the window's state
// with a table. SetUp puts the store and the application in place before a test body uses either,
// and TearDown clears the application pointer because it refers to a fixture member.
class WindowRateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        storage->SetStore(std::make_shared<MemoryPreferenceStore>());
        ProvideService(storage);
        Application::Set(&app);
    }
    void TearDown() override { Application::Set(nullptr); }

    HeadlessApplication app;
    Engine engine;
    // Members initialise in declaration order, so the engine exists before the session and
    // outlives it on destruction.
    std::shared_ptr<GameSession> session = ProvideFreshSession();
    std::shared_ptr<CatalogStorage> storage = std::make_shared<CatalogStorage>();
};

TEST_F(WindowRateTest, EachAnswerClosesTheWindowAndRateAndNeverAreRemembered) {
    const std::string store = "market://details?id=com.varnelo.hueleaf";
    struct Case {
        const char* answer;
        void (WindowRate::*action)();
        std::string link;
        std::vector<std::string> opened;
        bool rated;
    } cases[] = {
        {"rate", &WindowRate::_Rate_, store, {store}, true},
        {"later", &WindowRate::_Later_, store, {}, false},
        {"no", &WindowRate::_No_, store, {}, true},
        // No link to open (logged): the answer still counts.
        {"rate without a link", &WindowRate::_Rate_, "", {}, true},
    };
    // All rows share one storage and one application, so both results are reset first. Otherwise
    // "later" would read the true left by "rate".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        SaveManager::SetRated(*storage, false);
        app.openedUrls.clear();
        GameObject* object = GameObject::Create("WindowRate");
        // Hidden before the component is added, so it is Open() that shows the window.
        object->SetActive(false);
        auto* window = object->AddComponent<WindowRate>();
        window->storeLink = c.link;
        window->Open();

        (window->*c.action)();
        EXPECT_EQ(app.openedUrls, c.opened);
        EXPECT_EQ(SaveManager::GetRated(*storage), c.rated);
        EXPECT_FALSE(object->activeSelf());
        EXPECT_FALSE(Window::IsWindowOpen());
    }
}

}  // namespace
}  // namespace hueleaf
