// RowLayout: places the active children of a UI object side by side, left to right, at their
// current widths (a child with a FitToLabel fitted to its text first), and sizes the object to the
// row; once placed, the row keeps its left edge.
// Buttons that shrink away close the gap as they shrink.
#pragma once

#include "engine/object.h"

namespace hueleaf {

class RowLayout : public Component {
  public:
    float spacing = 16.0f;  // between children, canvas units; default 16
    float padding = 24.0f;  // before the first and after the last child, canvas units; default 24

    void Update() override { Layout(); }
    void Layout();

  private:
    bool laidOut_ = false;  // the first layout places the row; later ones keep its left edge
};

}  // namespace hueleaf
