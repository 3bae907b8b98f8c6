// WindowInfo: a plain window with no behaviour of its own. The colouring scene opens it to tell
// the player that sharing a picture earned a hint; its button closes it.
#pragma once

#include "menu/window.h"

namespace hueleaf {

class WindowInfo : public Window {};

}  // namespace hueleaf
