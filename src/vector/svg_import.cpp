#include "platform/vector.h"

namespace hueleaf {

SvgImportResult ImportSvg(std::string_view, const SvgImportSettings&) {
    SvgImportResult result;
    result.error = "not implemented yet";
    return result;
}

}  // namespace hueleaf
