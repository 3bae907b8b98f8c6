// hueleaf-svg: the game's vector pipeline on the command line, for picture authors and checks.
//
//   hueleaf-svg info FILE.svg
//   hueleaf-svg render FILE.svg OUT.png [--size WxH | --scale S] [--white] [--sprite]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/job_system.h"
#include "platform/log.h"
#include "svg/render.h"
#include "vector/png.h"
#include "vector/vector.h"

using namespace hueleaf;

namespace {

int Usage() {
    std::cerr << "usage:\n"
                 "  hueleaf-svg info FILE.svg\n"
                 "      number of geometries, the palette and the bounds\n"
                 "  hueleaf-svg render FILE.svg OUT.png [--size WxH | --scale S] [--white] [--sprite]\n"
                 "      the viewBox area as a browser shows it (transparent where nothing is drawn;\n"
                 "      opacity, dashes and clip paths applied);\n"
                 "      --sprite: the game's coloured sprite (the geometries' bounds, 1 pixel per unit;\n"
                 "      drawn as the game draws it, without them);\n"
                 "      --white: black shapes black, every other shape white\n";
    return 2;
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(out.data(), size));
}

// Imports the drawing (the text is freed once read); prints a message and returns false on failure.
bool Import(const std::string& path, SvgScene& scene) {
    std::string text;
    if (!ReadFile(path, text)) {
        std::cerr << "hueleaf-svg: cannot read " << path << "\n";
        return false;
    }
    SvgImportResult imported = ImportSvg(text);
    std::string().swap(text);
    if (!imported.ok) {
        std::cerr << "hueleaf-svg: cannot import " << path << ": " << imported.error << "\n";
        return false;
    }
    scene = std::move(imported.scene);
    return true;
}

// Imports and tessellates with the game's settings; prints a message and returns false on failure.
bool Load(const std::string& path, SvgScene& scene, std::vector<Geometry>& geometries) {
    if (!Import(path, scene)) return false;
    JobSystem jobs(JobSystem::WorkersForThisProcess());
    geometries = TessellateScene(scene, {.tasks = &jobs});
    return true;
}

int Info(const std::string& path) {
    SvgScene scene;
    std::vector<Geometry> geometries;
    if (!Load(path, scene, geometries)) return 1;
    // The palette as the colouring scene builds it: first use order, never black or white,
    // exact matches once.
    std::vector<Color> palette;
    std::unordered_set<Color, ColorExactHash, ColorExactEqual> known;
    for (const Geometry& g : geometries) {
        const Color c = g.PaletteColor();
        if (c == Color::Black() || c == Color::White()) continue;
        if (known.insert(c).second) palette.push_back(c);
    }
    const Rect b = GeometryBounds(geometries);
    std::cout << "geometries: " << geometries.size() << "\n";
    std::cout << "palette: " << palette.size() << "\n";
    for (size_t i = 0; i < palette.size(); ++i) std::cout << "  " << i << " " << HexColor(palette[i]) << "\n";
    std::cout << "bounds: x " << b.x << " y " << b.y << " width " << b.width << " height " << b.height
              << "\n";
    std::cout << "viewBox: " << scene.viewBox.x << " " << scene.viewBox.y << " " << scene.viewBox.width << " "
              << scene.viewBox.height << "\n";
    return 0;
}

int Render(const std::vector<std::string>& args) {
    if (args.size() < 2) return Usage();
    const std::string& input = args[0];
    const std::string& output = args[1];
    int width = 0, height = 0;
    float scale = 1.0f;
    bool white = false, asSprite = false;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--size" && i + 1 < args.size()) {
            if (std::sscanf(args[++i].c_str(), "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
                std::cerr << "hueleaf-svg: --size wants WxH with positive numbers\n";
                return 2;
            }
        } else if (args[i] == "--scale" && i + 1 < args.size()) {
            scale = std::strtof(args[++i].c_str(), nullptr);
            if (!(scale > 0 && scale <= 64)) {
                std::cerr << "hueleaf-svg: --scale wants a number in (0, 64]\n";
                return 2;
            }
        } else if (args[i] == "--white") {
            white = true;
        } else if (args[i] == "--sprite") {
            asSprite = true;
        } else {
            return Usage();
        }
    }
    SvgScene scene;
    if (!Import(input, scene)) return 1;
    const ImageSize size{.width = width, .height = height, .scale = scale};
    JobSystem jobs(JobSystem::WorkersForThisProcess());
    // The browser's view, a run of shapes at a time, when its frame does not depend on them.
    std::optional<Texture> image;
    if (!asSprite) image = RenderViewBoxInParts(std::move(scene), size, white, &jobs);
    if (!image) {
        // The browser's view draws what the game leaves out: opacity, dashes and clip paths.
        TessellationOptions options =
            asSprite ? TessellationOptions{} : ViewBoxTessellationOptions(scene, size);
        options.tasks = &jobs;
        std::vector<Geometry> geometries =
            asSprite ? TessellateScene(scene, options) : TessellateBrowserView(scene, options);
        std::vector<SvgShape>().swap(scene.shapes);  // only the frame is read from here on
        if (white) WhitenGeometries(geometries);
        // The geometries go once the sprite is built, the sprite once it is cut into layers.
        const SpriteRaster raster = asSprite ? SpriteImageRaster(std::move(geometries), size)
                                             : ViewBoxImageRaster(scene, std::move(geometries), size);
        image.emplace(raster.width(), raster.height());
        raster.DrawAll(*image, &jobs);
    }
    if (image->width <= 0 || image->height <= 0) {
        std::cerr << "hueleaf-svg: nothing to render (size " << image->width << " x " << image->height
                  << ")\n";
        return 1;
    }
    // The sprite is the catalog tool's white image, byte for byte (EncodePng); the browser's view
    // is encoded a band of rows at a time, written as it goes.
    std::FILE* out = std::fopen(output.c_str(), "wb");
    bool written = out != nullptr;
    if (out) {
        auto put = [&](const uint8_t* data, size_t bytes) {
            return std::fwrite(data, 1, bytes, out) == bytes;
        };
        if (asSprite) {
            const std::vector<uint8_t> png = EncodePng(*image);
            written = !png.empty() && put(png.data(), png.size());
        } else {
            written = EncodePngInBands(*image, put, {.tasks = &jobs});
        }
        written = std::fclose(out) == 0 && written;
    }
    if (!written) {
        if (out) std::remove(output.c_str());
        std::cerr << "hueleaf-svg: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Both commands need at least one argument after their name, and the test also ensures that
    // args[0] exists.
    if (args.size() < 2) return Usage();
    const std::string command = args[0];
    // Drops the command name so that Info and Render find the input file at index 0.
    args.erase(args.begin());
    if (command == "info" && args.size() == 1) return Info(args[0]);
    if (command == "render") return Render(args);
    return Usage();
}
