#include "menu/window_terms.h"

namespace hueleaf {

void WindowTerms::_Accept_() {}
void WindowTerms::_NotAccept_() {}
void WindowTerms::_ReadTerms_() {}
void WindowTerms::_ReadPP_() {}

}  // namespace hueleaf
