// A headless colouring scene for tests: the real scene 1 built by src/scenes on a fixture drawing,
// with a scripted window, a temporary data folder, an in-memory preference store, a recording
// audio backend and recorded analytics events. Time is driven by hand, 1/60 s per frame.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog_storage.h"
#include "catalog/coloring_item.h"
#include "catalog/colorings_manager.h"
#include "catalog/file_manager.h"
#include "catalog/save_manager.h"
#include "coloring/color_selection_button.h"
#include "coloring/image_part.h"
#include "coloring/mask_object.h"
#include "coloring/svg_controller.h"
#include "engine/audio_source.h"
#include "engine/engine.h"
#include "headless_audio.h"
#include "platform/analytics.h"
#include "platform/application.h"
#include "platform/audio.h"
#include "scenes/scenes.h"
#include "session/game_session.h"

namespace hueleaf::coloring_test {

struct RecordedEvent {
    std::string name;
    AnalyticsParameters parameters;

    // The text of a parameter, or "" when it is missing or a number.
    std::string Text(const std::string& parameter) const;
};

class RecordingEvents : public IAnalytics {
  public:
    void LogEvent(const std::string& eventName, const AnalyticsParameters& parameters) override {
        events.push_back({eventName, parameters});
    }
    // The events with this name, in order.
    std::vector<RecordedEvent> Named(const std::string& name) const;
    std::vector<RecordedEvent> events;
};

class ColoringScene : public ::testing::Test {
  protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;

    // The text of a file under tests/coloring/fixtures.
    static std::string Fixture(const std::string& name);

    // Makes `svgText` (none: no drawing on the device) the current picture `id` and loads the
    // colouring scene (its start frame).
    void Open(std::optional<std::string> svgText, const std::string& id = "7");
    // A fresh engine, as after the app was closed and started again (the data folder stays).
    void Restart();

    void Frames(int count);
    void Seconds(float seconds);

    // A press and, a frame later, a release (screen pixels, origin bottom-left).
    void Touch(Vector2 press, Vector2 release);
    void Tap(Vector2 screen) { Touch(screen, screen); }
    // A key going down, and a frame.
    void PressKey(Key key);
    // A press on the first point, a move to each of the others a frame apart, a release on the
    // last (screen pixels).
    void Stroke(const std::vector<Vector2>& points);
    // A tap on a world point, through the scene camera.
    void TapWorld(Vector2 world);
    Vector2 ScreenOf(Vector2 world) const;

    SVGController& Svg() const;
    std::vector<ImagePart*> Parts() const;
    ImagePart& Part(size_t index) const { return *Parts().at(index); }
    std::vector<ColorSelectionButton*> Buttons() const;
    std::vector<bool> Flags() const;  // the colouring state of every part, in part order

    // Writes picture `id`'s progress file.
    void WriteProgress(const std::vector<bool>& flags, const std::string& id = "7");
    std::optional<SaveData> ReadProgress(const std::string& id = "7") const;

    std::filesystem::path dataFolder;
    // The test's data folder and preferences, handed to every engine as the app hands its own.
    std::shared_ptr<CatalogStorage> storage = std::make_shared<CatalogStorage>();
    HeadlessApplication app;
    ScriptedWindow window;
    HeadlessAudio audio{[] { return static_cast<double>(Time::time); }};
    std::unique_ptr<AudioOutput::Scope> audioScope;
    std::shared_ptr<RecordingEvents> analytics = std::make_shared<RecordingEvents>();
    IRenderer* renderer = nullptr;  // the engines draw with it (set before Restart); none: null
    std::unique_ptr<Engine> engine;
    std::shared_ptr<GameSession> session;  // a fresh one with every engine, as a new run has
};

}  // namespace hueleaf::coloring_test
