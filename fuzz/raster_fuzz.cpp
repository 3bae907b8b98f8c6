// A raster page (PNG or JPEG) traced to line art, and the traced SVG read back as a drawing.
#include "catalog/page_trace.h"
#include "fuzz_target.h"
#include "vector/vector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hueleaf;
    // A smaller cap than the game's keeps each execution short; the paths are the same.
    const PageTraceSettings settings{.maxSide = 1024, .maxPixels = uint64_t{1} << 20};
    const PageTraceResult traced = TraceRasterPage(fuzz::Bytes(data, size), settings);
    if (!traced.ok) {
        fuzz::Expect(!traced.error.empty() && traced.svgText.empty());
        return 0;
    }
    fuzz::Expect(LooksLikeRasterPage(fuzz::Bytes(data, size)));
    fuzz::Expect(traced.width > 0 && traced.height > 0 && traced.width <= 1024 && traced.height <= 1024);
    const SvgImportResult imported = ImportSvg(traced.svgText);
    fuzz::Expect(imported.ok && imported.scene.viewBox.width == static_cast<float>(traced.width) &&
                 imported.scene.viewBox.height == static_cast<float>(traced.height));
    return 0;
}
