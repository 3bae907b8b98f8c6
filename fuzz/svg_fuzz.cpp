// A drawing as the colouring scene loads it: imported and tessellated by the picture loader, then
// every part built into its sprite.
#include "catalog/picture_loader.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace hueleaf;
    PictureLoadResult picture = LoadPicture(fuzz::Text(data, size), {.name = "Fuzz"});
    if (!picture.Imported()) return 0;
    const size_t count = picture.GeometryCount();
    const std::vector<Geometry> parts = picture.TakeGeometries();
    fuzz::Expect(parts.size() == count);
    for (const Geometry& part : parts) BuildSprite(part, ColoringSpriteSettings("part"));
    return 0;
}
