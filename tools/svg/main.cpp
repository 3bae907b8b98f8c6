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
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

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
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Imports and tessellates with the game's settings; prints a message and returns false on failure.
bool Load(const std::string& path, SvgScene& scene, std::vector<Geometry>& geometries) {
    std::string text;
    if (!ReadFile(path, text)) {
        std::cerr << "hueleaf-svg: cannot read " << path << "\n";
        return false;
    }
    SvgImportResult imported = ImportSvg(text);
    if (!imported.ok) {
        std::cerr << "hueleaf-svg: cannot import " << path << ": " << imported.error << "\n";
        return false;
    }
    scene = std::move(imported.scene);
    geometries = TessellateScene(scene, TessellationOptions{});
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
    std::vector<Geometry> geometries;
    if (!Load(input, scene, geometries)) return 1;
    // The browser's view draws what the game leaves out: opacity, dashes and clip paths.
    if (!asSprite) geometries = TessellateBrowserView(scene, TessellationOptions{});
    if (white) WhitenGeometries(geometries);
    const ImageSize size{.width = width, .height = height, .scale = scale};
    const Texture image =
        asSprite ? RenderSpriteImage(geometries, size) : RenderViewBoxImage(scene, geometries, size);
    if (image.width <= 0 || image.height <= 0) {
        std::cerr << "hueleaf-svg: nothing to render (size " << image.width << " x " << image.height << ")\n";
        return 1;
    }
    const std::vector<uint8_t> png = EncodePng(image);
    std::ofstream out(output, std::ios::binary);
    if (png.empty() ||
        !out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()))) {
        std::cerr << "hueleaf-svg: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) return Usage();
    const std::string command = args[0];
    args.erase(args.begin());
    if (command == "info" && args.size() == 1) return Info(args[0]);
    if (command == "render") return Render(args);
    return Usage();
}
