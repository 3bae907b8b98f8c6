#include "catalog/colorings_manager.h"

namespace hueleaf {

void ColoringsManager::Awake() {
    if (_instance && _instance.get() != this) {
        Destroy(&gameObject());
        return;
    }
    _instance = this;
    DontDestroyOnLoad(&gameObject());
}

}  // namespace hueleaf
