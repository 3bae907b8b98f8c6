// VersionText: labels the text control on its own object "Test build " followed by the
// application's version, before the first frame.
#pragma once

#include <string>

#include "engine/object.h"

namespace hueleaf {

class VersionText : public Component {
  public:
    static constexpr const char* kPrefix = "Test build ";

    void Start() override;
};

}  // namespace hueleaf
