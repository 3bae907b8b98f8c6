// The analytics logger: event names, parameter order and types, the one live logger, and
// delivery after the logger's scene is gone.
#include <gtest/gtest.h>

#include "ads_scene_fixture.h"

namespace hueleaf {
namespace {

using Strings = std::vector<std::string>;

class AnalyticsLogger : public test::AdsSceneTest {};

// Reduces a parameter list to its names, so one comparison checks both which parameters are there
// and their order, while their values are checked separately.
Strings Names(const AnalyticsParameters& parameters) {
    Strings names;
    for (const AnalyticsParameter& p : parameters) names.push_back(p.name);
    return names;
}

TEST_F(AnalyticsLogger, TypedEventsKeepTheirParameterOrderAndTypes) {
    GameObject::Create("Analytics")->AddComponent<AnalManager>();
    // The arguments run number, category, state, balance, but the event is expected as Number,
    // State, Category, HintBalance. Level_End below keeps its argument order instead, so the two
    // events cannot share one expected list.
    AnalManager::Instance()->LogLevelStart("12", "Animals", "Start", 0);
    AnalManager::Instance()->LogLevelEnd("12", "Animals", "Win");
    AnalManager::Instance()->LogAdsShown("Rewarded", "HintButtonRV", "Skipped");
    AnalManager::Instance()->LogIdfaStatus("Authorized");
    AnalManager::Instance()->LogEvent("Hint_Use", {{"HintBalance", int64_t{3}}});

    const auto& events = analytics->events;
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].name, "Level_Start");
    EXPECT_EQ(Names(events[0].parameters), (Strings{"Number", "State", "Category", "HintBalance"}));
    // The expected value is built as the whole variant, so the comparison covers the type held as
    // well as its content: a text "0" would not equal the integer 0.
    EXPECT_EQ(events[0].parameters[1].value, (std::variant<std::string, int64_t>{"Start"}));
    EXPECT_EQ(events[0].parameters[3].value, (std::variant<std::string, int64_t>{int64_t{0}}))
        << "a balance of 0 is the integer 0, not a text";
    EXPECT_EQ(events[1].name, "Level_End");
    EXPECT_EQ(Names(events[1].parameters), (Strings{"Number", "Category", "State"}));
    EXPECT_EQ(events[2].name, "Ads_Shown");
    EXPECT_EQ(Names(events[2].parameters), (Strings{"Type", "Placement", "State"}));
    EXPECT_EQ(events[3].name, "IDFAPermission");
    EXPECT_EQ(Names(events[3].parameters), (Strings{"State"}));
    EXPECT_TRUE(events[4].parameters[0].IsInteger());
    // Events 1 to 3 carry text only. Event 0 is left out because its HintBalance is an integer, as
    // is the only parameter of event 4.
    for (int i = 1; i < 4; ++i) {
        for (const AnalyticsParameter& p : events[i].parameters) EXPECT_FALSE(p.IsInteger()) << p.name;
    }
}

TEST_F(AnalyticsLogger, SecondLoggerStaysIdleAndEventsOutliveTheLoggersScene) {
    AnalManager* first = GameObject::Create("Analytics")->AddComponent<AnalManager>();
    // No frame has run yet, so adding the component is by itself enough to start the fetch and the
    // tracker.
    EXPECT_EQ(config->fetchCount, 1);
    EXPECT_EQ(tracker->keys, (Strings{first->trackerSdkKey}));

    AnalManager* second = GameObject::Create("Analytics 2")->AddComponent<AnalManager>();
    EXPECT_EQ(AnalManager::Instance().live(), first);
    EXPECT_EQ(config->fetchCount, 1) << "the idle logger starts nothing";
    EXPECT_EQ(tracker->keys.size(), 1u);
    EXPECT_TRUE(second->gameObject().activeSelf()) << "it is not removed either";

    Destroy(&first->gameObject());
    Destroy(&second->gameObject());
    // A frame of zero length is run before the checks, so the destroyed loggers are gone without
    // any game time passing.
    engine->Step(0.0f);
    EXPECT_EQ(AnalManager::Instance().live(), nullptr);
    // Instance() still tests true while live() is null, which is what lets callers log without
    // first looking for a live logger.
    ASSERT_TRUE(AnalManager::Instance());
    AnalManager::Instance()->LogEvent("Share_Picture", {{"Status", "Clicked"}});
    ASSERT_EQ(analytics->Count("Share_Picture"), 1) << "still delivered with the logger gone";

    // A logger brought by a later load, with the previous one gone, starts everything again.
    AnalManager* next = GameObject::Create("Analytics 3")->AddComponent<AnalManager>();
    EXPECT_EQ(AnalManager::Instance().live(), next);
    EXPECT_EQ(config->fetchCount, 2);
    EXPECT_EQ(tracker->keys.size(), 2u);
}

}  // namespace
}  // namespace hueleaf
