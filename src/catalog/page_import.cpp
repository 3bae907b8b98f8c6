/*
 * Turns SVG text, or an image file that PageSourceOf has made into SVG text, into a picture of
 * flat-coloured regions under one black ink path. ImportPage runs the stages in a fixed order
 * inside Run: list what will be lost, read the SVG, fit it to a PageFrame, paint ink and fills,
 * cut regions, colour them, write the SVG. One PageImportResult travels through Run and gathers
 * notes on the way, and svgText and ok are set only at the end. LooksLikeLineArt stands apart from
 * that path and judges a drawing by its paints alone.
 */
#include "catalog/page_import.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "catalog/page_stages.h"
#include "catalog/page_trace.h"
#include "catalog/picture_loader.h"
#include "platform/log.h"

namespace hueleaf {

namespace {

using page::Paths;

constexpr size_t kMostOutlinePoints = 10'000'000;
// Points a segment counts for in a page's complexity, a line as much as a curve: a page of long
// crossing lines costs Clipper as much as one of curves.
constexpr size_t kPointsPerSegment = 50;

// A contour counts 1 for its start plus 50 a segment, so one of 4 segments counts 201. The shapes
// are counted as imported, before dashes are cut, so a dashed stroke counts as one plain line
// here.
size_t OutlinePointsCounted(const SvgScene& scene) {
    size_t points = 0;
    for (const SvgShape& shape : scene.shapes)
        for (const Contour& contour : shape.contours)
            points += 1 + kPointsPerSegment * contour.segments.size();
    return points;
}

// What the game's importer skips, counted in the source so the report can name it.
struct Skipped {
    // Elements are counted by kind, while filters and masks count the elements that carry one, so
    // a single image with a mask adds to both images and masks.
    size_t texts = 0, images = 0, filters = 0, masks = 0, foreign = 0;
    std::string firstText;
};

Skipped FindSkipped(std::string_view svgText) {
    Skipped skipped;
    pugi::xml_document document;
    // Text that does not parse gives zero counts and so no dropped lines; the refusal itself is
    // left to ImportSvg in Run.
    if (!document.load_buffer(svgText.data(), svgText.size())) return skipped;
    for (const pugi::xpath_node& found : document.select_nodes("//*")) {
        const pugi::xml_node node = found.node();
        std::string_view name = node.name();
        // pugixml keeps the namespace prefix in the name, so "svg:text" is cut to "text" before it
        // is compared.
        if (const size_t colon = name.find(':'); colon != std::string_view::npos)
            name = name.substr(colon + 1);
        if (name == "text") {
            ++skipped.texts;
            // The sample is the first non-empty text found. When the element has no text of its
            // own, as in a text holding only tspans, its direct children are tried in order, and a
            // later text element can still supply it.
            if (skipped.firstText.empty()) skipped.firstText = node.child_value();
            if (skipped.firstText.empty())
                for (const pugi::xml_node child : node.children())
                    if (skipped.firstText.empty()) skipped.firstText = child.child_value();
        } else if (name == "image") {
            ++skipped.images;
        } else if (name == "foreignObject") {
            ++skipped.foreign;
        }
        // Filters and masks can be set as an attribute or inside the style attribute. Both are
        // looked at, and an element that uses both ways still counts once.
        const std::string_view style = node.attribute("style").value();
        if (node.attribute("filter") || style.find("filter:") != std::string_view::npos) ++skipped.filters;
        if (node.attribute("mask") || style.find("mask:") != std::string_view::npos) ++skipped.masks;
    }
    return skipped;
}

std::vector<std::string> DroppedLines(const Skipped& s) {
    std::vector<std::string> lines;
    auto count = [](size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    if (s.texts) {
        // The sample is cut to 40 bytes and its newlines become spaces, because each entry of
        // dropped is shown as one line.
        std::string sample = s.firstText.substr(0, 40);
        std::replace(sample.begin(), sample.end(), '\n', ' ');
        lines.push_back(count(s.texts, "text element", "text elements") +
                        " dropped: its letters have no outlines to keep as ink" +
                        (sample.empty() ? std::string() : " (\"" + sample + "\")"));
    }
    if (s.images) lines.push_back(count(s.images, "raster image", "raster images") + " dropped");
    if (s.foreign) lines.push_back(count(s.foreign, "foreignObject", "foreignObjects") + " dropped");
    if (s.filters)
        lines.push_back(count(s.filters, "filter", "filters") +
                        " ignored: the shapes are drawn without them");
    if (s.masks) lines.push_back(count(s.masks, "mask", "masks") + " ignored: the shapes are drawn unmasked");
    return lines;
}

// A coordinate to 1/100 unit, without trailing zeros ("1.5", "2"): a third less text.
void AppendNumber(std::string& out, ClipperLib::cInt value) {
    char text[32];
    // Two decimals are printed every time, so there is a point at which the zero stripping stops:
    // "200.00" becomes "200." and then "200", never "2".
    int length = std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value) / page::kScale);
    while (length > 0 && text[length - 1] == '0') --length;
    if (length > 0 && text[length - 1] == '.') --length;
    // A tiny negative value prints as "-0.00" and strips to "-0"; it is written as "0".
    if (length == 2 && text[0] == '-' && text[1] == '0') length = 1, text[0] = '0';
    out.append(text, static_cast<size_t>(length));
}

// Every path becomes its own closed subpath, M for the first point and L for the rest, and they
// all go into one d attribute, so holes stay with their outline. An empty path leaves just a Z.
void AppendPath(std::string& out, const Paths& paths) {
    for (const ClipperLib::Path& path : paths) {
        for (size_t i = 0; i < path.size(); ++i) {
            out += i == 0 ? 'M' : 'L';
            AppendNumber(out, path[i].X);
            out += ' ';
            AppendNumber(out, path[i].Y);
        }
        out += 'Z';
    }
}

// The view box starts at 0 0 because the path coordinates already have the frame's origin taken
// off. Width and height were rounded in Run, so printing them without decimals loses nothing.
std::string WriteSvg(const page::CutPage& cut, const page::PageFrame& frame) {
    std::string svg;
    char head[200];
    std::snprintf(head, sizeof head,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %.0f %.0f\" width=\"%.0f\" "
                  "height=\"%.0f\">\n",
                  frame.width, frame.height, frame.width, frame.height);
    svg += head;
    // Regions are written before the ink, since SVG paints in document order and the outlines must
    // lie on top. The even-odd rule makes inner paths holes whichever way they run.
    for (const page::Region& region : cut.regions) {
        svg += "<path fill=\"" + page::Hex(region.color) + "\" fill-rule=\"evenodd\" d=\"";
        AppendPath(svg, region.paths);
        svg += "\"/>\n";
    }
    if (!cut.ink.empty()) {
        svg += "<path fill=\"#000000\" fill-rule=\"evenodd\" d=\"";
        AppendPath(svg, cut.ink);
        svg += "\"/>\n";
    }
    svg += "</svg>\n";
    return svg;
}

// Takes the result by value and hands it back, so the kind, notes and dropped lines gathered
// before the refusal still reach the caller.
PageImportResult Refuse(PageImportResult result, std::string why,
                        PageImportFailure failure = PageImportFailure::NothingToColour) {
    result.ok = false;
    result.failure = failure;
    result.error = std::move(why);
    return result;
}

PageImportResult Run(std::string_view svgText, const PageImportSettings& settings) {
    PageImportResult result;
    // Done before the import so that a drawing refused further down still lists what it would have
    // lost.
    result.dropped = DroppedLines(FindSkipped(svgText));
    // No log capture here: a capture takes every thread's lines, and imports run on jobs.
    const SvgImportResult imported = ImportSvg(svgText, ColoringImportSettings());
    if (!imported.ok)
        return Refuse(std::move(result), "not a drawing: " + imported.error, PageImportFailure::NotADrawing);
    const Rect& box = imported.scene.viewBox;
    // The size is divided by below, so zero, negative, infinite and NaN sizes must stop here; a
    // NaN fails the greater-than test.
    if (!(box.width > 0.0f && box.height > 0.0f && std::isfinite(box.width) && std::isfinite(box.height)))
        return Refuse(std::move(result), "the drawing has no size", PageImportFailure::Empty);

    const size_t clipped =
        static_cast<size_t>(std::count_if(imported.scene.shapes.begin(), imported.scene.shapes.end(),
                                          [](const SvgShape& s) { return !s.clipPaths.empty(); }));
    if (clipped)
        result.dropped.push_back(std::to_string(clipped) + (clipped == 1 ? " shape's" : " shapes'") +
                                 " clip path ignored: drawn whole");

    // Clipper's time grows faster than its points where outlines cross all over: a page past
    // this (40 times a typical one, counted as 50 points a segment, lines too) is refused before
    // any of it is cut.
    if (const size_t points = OutlinePointsCounted(imported.scene); points > kMostOutlinePoints)
        return Refuse(std::move(result), "the drawing is too complex: " + std::to_string(points) +
                                             " outline points, more than " +
                                             std::to_string(kMostOutlinePoints));

    page::PageFrame frame;
    frame.origin = {box.x, box.y};
    // The longer side is stretched or shrunk to kAcross and the other follows in proportion: a 200
    // by 100 box gets a height of half kAcross.
    frame.scale = page::kAcross / std::max(box.width, box.height);
    // A very thin drawing could round to zero on its short side, so each side is kept at one unit
    // or more.
    frame.width = std::max(1.0, std::round(box.width * frame.scale));
    frame.height = std::max(1.0, std::round(box.height * frame.scale));

    page::PaintedPage painted = page::PaintPage(page::OutlineShapes(imported.scene, frame));
    // Kind and notes are stored before the emptiness test, so a refusal carries them too. Only the
    // notes are moved out; ink, fills and kind of painted are still read below.
    result.kind = painted.kind;
    result.notes = std::move(painted.notes);
    if (painted.ink.empty() && painted.fills.empty())
        return Refuse(std::move(result), "the drawing is empty: no outline or fill shows on the page",
                      PageImportFailure::Empty);
    page::CutPage cut = page::CutRegions(painted, frame, settings);
    result.folded = cut.folded;
    if (cut.regions.empty())
        return Refuse(std::move(result),
                      "no region to colour: the outlines leave no part of the page large "
                      "enough to tap");
    if (cut.regions.size() > page::kMostRegions)
        return Refuse(std::move(result),
                      std::to_string(cut.regions.size()) + " regions, more than " +
                          std::to_string(page::kMostRegions) + " a picture can have",
                      PageImportFailure::TooComplex);

    // Paths are in steps of 1/kScale unit, so an area in their terms needs kScale twice.
    const double pageArea = frame.width * frame.height * page::kScale * page::kScale;
    if (painted.kind == PageKind::Coloured) {
        for (page::Region& region : cut.regions) region.color = region.sourceColor;
    } else {
        // A requested size is capped at 16 and then at the number of regions: 20 asked for with 5
        // regions gives 16, then 5.
        const int wanted =
            settings.colors > 0 ? std::min(settings.colors, 16) : page::PaletteSizeFor(cut.regions, pageArea);
        const int count = std::min(wanted, static_cast<int>(cut.regions.size()));
        const std::vector<uint32_t> palette = page::MakePalette(count, settings.seed);
        result.conflicts = page::AssignColors(cut.regions, palette);
        // A palette of one colour has no pair to measure, so the line with the smallest difference
        // is only built for two or more.
        char line[160] = "palette: 1 colour";
        if (count > 1)
            std::snprintf(
                line, sizeof line,
                "palette: %d colours (seed %u), at least %.1f apart in CIELAB, colour-blind views included",
                count, settings.seed, page::SmallestDifference(palette));
        result.notes.push_back(line);
    }
    // The palette is gathered from the regions, not from MakePalette, so it holds each colour
    // once, in order of first use, and leaves out colours that no region received.
    for (const page::Region& region : cut.regions)
        if (std::find(result.palette.begin(), result.palette.end(), region.color) == result.palette.end())
            result.palette.push_back(region.color);
    result.regions = cut.regions.size();

    std::string line = std::to_string(result.regions) + " regions";
    if (settings.closeGaps > 0.0f)
        line +=
            ", outline gaps up to " + std::to_string(static_cast<int>(settings.closeGaps)) + " units closed";
    if (cut.folded) line += ", " + std::to_string(cut.folded) + " too small to tap made ink";
    result.notes.push_back(line);
    // Conflicts are only counted where colours were assigned, so a Coloured page, which keeps its
    // own, never gets this note.
    if (result.conflicts)
        result.notes.push_back(std::to_string(result.conflicts) +
                               " pairs of neighbours share a colour: the palette is too small");
    result.svgText = WriteSvg(cut, frame);
    result.ok = true;
    return result;
}

}  // namespace

bool LooksLikeLineArt(std::string_view svgText) {
    SvgImportResult imported;
    {
        // The inner block ends the capture as soon as the import returns, because other threads'
        // log lines are taken while it lasts.
        Log::ScopedCapture quiet;
        imported = ImportSvg(svgText, ColoringImportSettings());
    }
    if (!imported.ok) return false;
    bool drawn = false;
    for (const SvgShape& shape : imported.scene.shapes)
        for (const Paint* paint : {&shape.fill, &shape.stroke}) {
            // An absent paint says nothing either way, but one gradient, on a fill or a stroke,
            // settles that the drawing is not line art.
            if (paint->kind == Paint::Kind::None) continue;
            if (paint->kind == Paint::Kind::Gradient) return false;
            drawn = true;
            const uint32_t rgb = page::ToRgb(paint->color);
            // Only fills can count as colour; a solid stroke of any hue passes. Yellow 0xffff00 is
            // light and far from white, so it counts, while 0xfafafa is too near white and mid
            // grey 0x808080, at lightness about 54, falls under 55.
            const bool filledInColour = paint == &shape.fill && page::Lightness(rgb) > 55.0 &&
                                        rgb != 0xffffff && page::ColorDifference(rgb, 0xffffff) > 8.0;
            if (filledInColour) return false;
        }
    // A drawing with no paint at all is not line art.
    return drawn;
}

// Turns exceptions from the stages into refusals. Both handlers start from an empty result, as the
// one Run was filling is gone by then, so notes and dropped lines are empty in these cases.
PageImportResult ImportPage(std::string_view svgText, const PageImportSettings& settings) {
    try {
        return Run(svgText, settings);
    } catch (const TessellationStopped& stopped) {
        return Refuse({}, std::string("the drawing is too complex: ") + stopped.what(),
                      PageImportFailure::TooComplex);
    } catch (const std::exception& error) {
        return Refuse({}, std::string("the drawing cannot be cut into regions: ") + error.what(),
                      PageImportFailure::TooComplex);
    }
}

PageImportResult ImportPageFile(std::span<const uint8_t> bytes, const PageImportSettings& settings) {
    PageSource source = PageSourceOf(bytes);
    if (!source.ok) {
        PageImportResult refused =
            Refuse({}, "the image cannot be traced: " + source.error, PageImportFailure::UnreadableImage);
        refused.notes = std::move(source.notes);
        return refused;
    }
    PageImportResult result = ImportPage(source.svgText, settings);
    // The source's notes go in front whether or not the import succeeded, so a refused page also
    // tells how it was read.
    result.notes.insert(result.notes.begin(), source.notes.begin(), source.notes.end());
    return result;
}

}  // namespace hueleaf
