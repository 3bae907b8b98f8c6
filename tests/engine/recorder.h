// A component that writes every hook it receives into a shared journal, for order tests.
#pragma once

#include <string>
#include <vector>

#include "engine/engine.h"

namespace hueleaf::testing {

using Journal = std::vector<std::string>;

class Recorder : public Component {
  public:
    Recorder(Journal* journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {}

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        if (recordUpdates) Note("Update");
    }
    void FixedUpdate() override {
        if (recordUpdates) Note("FixedUpdate");
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationPause(bool paused) override { Note(paused ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Note("Quit"); }

    bool recordUpdates = true;

  private:
    void Note(const char* hook) { journal_->push_back(tag_ + "." + hook); }
    Journal* journal_;
    std::string tag_;
};

// The journal's lines that start with `prefix` (e.g. "a.").
inline Journal Only(const Journal& journal, const std::string& prefix) {
    Journal out;
    for (const auto& line : journal)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

}  // namespace hueleaf::testing
