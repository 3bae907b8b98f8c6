// A renderer that draws nothing: for runs with no GPU at all. Texts are measured approximately.
#pragma once

#include "platform/render.h"

namespace hueleaf {

class NullRenderer final : public IRenderer {
  public:
    void Render(const RenderList& list) override;
    Frame ReadFrame() override { return {}; }
    Vector2 MeasureText(const std::string& text, float fontSize, bool bold) override;

    int FramesRendered() const { return frames_; }

  private:
    int frames_ = 0;
};

}  // namespace hueleaf
