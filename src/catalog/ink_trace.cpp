// The ink mask traced by potrace, written as an SVG document.
#include <potracelib.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "catalog/ink_mask.h"
#include "platform/float_text.h"

namespace hueleaf {

namespace {

struct PotraceParamFree {
    void operator()(potrace_param_t* param) const { potrace_param_free(param); }
};
struct PotraceStateFree {
    void operator()(potrace_state_t* state) const { potrace_state_free(state); }
};

// Taken from the library's own word type, so the packing below follows whatever width this build
// of potrace uses: an 8-byte word gives 64.
constexpr int kWordBits = static_cast<int>(sizeof(potrace_word) * 8);

// potrace's bitmap of the mask: scanline y is the mask's row y, so potrace's coordinates are the
// image's own (y down) and need no flip.
std::vector<potrace_word> PackBitmap(const InkMask& mask, int wordsPerRow) {
    // All words start at zero and only ink sets bits, so the unused bits after a row's last pixel
    // stay paper.
    std::vector<potrace_word> words(static_cast<size_t>(wordsPerRow) * mask.height, 0);
    for (int y = 0; y < mask.height; ++y) {
        const uint8_t* row = mask.ink.data() + static_cast<size_t>(y) * mask.width;
        potrace_word* out = words.data() + static_cast<size_t>(y) * wordsPerRow;
        for (int x = 0; x < mask.width; ++x) {
            // The leftmost pixel is a word's highest bit. With 64-bit words, x = 0 is bit 63 of
            // word 0 and x = 70 is bit 63 - 6 = 57 of word 1.
            if (row[x]) out[x / kWordBits] |= potrace_word{1} << (kWordBits - 1 - x % kWordBits);
        }
    }
    return words;
}

// Writes path data for potrace's curves with a fixed number of decimals, locale-free.
class PathWriter {
  public:
    // Keeps a reference to `out`, so the string must outlive the writer. TraceInk appends its tags
    // to the same string between curves.
    explicit PathWriter(std::string& out, int decimals) : out_(out), decimals_(decimals) {}

    // One closed curve: it starts where its last segment ends.
    int Curve(const potrace_curve_t& curve) {
        if (curve.n <= 0) return 0;
        Command('M');
        // A segment stores its control points and its end, c[i][2], but not its start, which is
        // the end of the segment before; for segment 0 that is the last one's end.
        Point(curve.c[curve.n - 1][2]);
        for (int i = 0; i < curve.n; ++i) {
            // A corner is two straight lines, to the vertex c[i][1] and on to the end c[i][2]; its
            // c[i][0] holds nothing to draw. It still counts as one segment.
            if (curve.tag[i] == POTRACE_CORNER) {
                Command('L');
                Point(curve.c[i][1]);
                Point(curve.c[i][2]);
            } else {
                Command('C');
                Point(curve.c[i][0]);
                Point(curve.c[i][1]);
                Point(curve.c[i][2]);
            }
        }
        out_ += 'Z';
        return curve.n;
    }

  private:
    void Command(char command) {
        out_ += command;
        // The letter already separates the next number from the one before.
        needSpace_ = false;
    }
    void Number(double value) {
        const std::string fixed = FixedText(value, decimals_);
        std::string_view text(fixed);
        // Zeros are trimmed only behind a decimal point; with 0 decimals, "100" would otherwise
        // shrink to "1". So "12.500" becomes "12.5", "3.000" becomes "3", and a tiny negative that
        // rounds to "-0.000" ends as "0".
        if (text.find('.') != std::string_view::npos) {
            while (text.back() == '0') text.remove_suffix(1);
            if (text.back() == '.') text.remove_suffix(1);
        }
        if (text.empty() || text == "-0") text = "0";
        // A minus sign separates by itself: 10 then -5 is written "10-5".
        if (needSpace_ && text.front() != '-') out_ += ' ';
        out_ += text;
        needSpace_ = true;
    }
    void Point(const potrace_dpoint_t& point) {
        Number(point.x);
        Number(point.y);
    }

    std::string& out_;
    int decimals_;
    bool needSpace_ = false;
};

}  // namespace

InkTraceResult TraceInk(const InkMask& mask, const PageTraceSettings& settings) {
    InkTraceResult result;
    // Rounded up to whole words: 100 pixels in 64-bit words take (100 + 63) / 64 = 2.
    const int wordsPerRow = (mask.width + kWordBits - 1) / kWordBits;
    std::vector<potrace_word> words = PackBitmap(mask, wordsPerRow);
    // The bitmap only points into `words`, which must stay alive and unresized until potrace_trace
    // returns.
    const potrace_bitmap_t bitmap{mask.width, mask.height, wordsPerRow, words.data()};

    std::unique_ptr<potrace_param_t, PotraceParamFree> param(potrace_param_default());
    if (!param) {
        result.error = "The tracer has no memory to start.";
        return result;
    }
    param->turdsize = std::max(settings.turdSize, 0);
    param->alphamax = settings.alphaMax;
    param->opticurve = settings.optimizeCurves ? 1 : 0;
    param->opttolerance = settings.optTolerance;
    std::unique_ptr<potrace_state_t, PotraceStateFree> state(potrace_trace(param.get(), &bitmap));
    // A trace that stops early can still return a state, with another status; that counts as a
    // failure too, and the unique_ptr frees it.
    if (!state || state->status != POTRACE_STATUS_OK) {
        result.error = "The tracer ran out of memory on this image.";
        return result;
    }

    std::string& svg = result.svgText;
    const std::string w = std::to_string(mask.width), h = std::to_string(mask.height);
    svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
          "\" viewBox=\"0 0 " + w + " " + h + "\">\n";
    PathWriter writer(svg, std::clamp(settings.decimals, 0, 6));
    // potrace's tree: an outline's children are the holes in it, a hole's children the outlines
    // inside it. Each outline becomes one element with its holes; those inside the holes follow.
    std::vector<const potrace_path_t*> outlines;
    for (const potrace_path_t* path = state->plist; path; path = path->sibling) outlines.push_back(path);
    // The list grows inside this loop, so it is walked by index: push_back may move the storage
    // and would invalidate iterators.
    for (size_t i = 0; i < outlines.size(); ++i) {
        const potrace_path_t* outline = outlines[i];
        svg += "<path fill=\"#000000\" d=\"";
        result.segments += writer.Curve(outline->curve);
        ++result.outlines;
        for (const potrace_path_t* hole = outline->childlist; hole; hole = hole->sibling) {
            result.segments += writer.Curve(hole->curve);
            ++result.holes;
            for (const potrace_path_t* inner = hole->childlist; inner; inner = inner->sibling)
                outlines.push_back(inner);
        }
        svg += "\"/>\n";
    }
    svg += "</svg>\n";
    // A mask without ink also gets here: the document then has no path elements and the counts
    // stay 0.
    result.ok = true;
    return result;
}

}  // namespace hueleaf
