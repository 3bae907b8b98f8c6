/*
 * Flattens a loaded picture into one block of bytes, reads such a block back, and computes the key
 * that ties the two together. Encode appends fields through Writer; Decode takes them through
 * Reader in exactly the same order. The bytes carry no field names or tags, so a change to Encode
 * or PutGradient needs the matching change in Decode or GetGradient and a new kFormatVersion.
 * Decode tests the magic, then the key, then the body, and gives a whole picture or none.
 */
#include "catalog/geometry_cache.h"

#include <cstring>
#include <type_traits>

#include "platform/log.h"

namespace hueleaf {

namespace {

// Compared ahead of the key, so a foreign file is logged while a file made for another key is
// passed over silently.
constexpr char kMagic[8] = {'H', 'L', 'G', 'E', 'O', 'M', '\x01', '\x00'};
// Bumped whenever the importer, the tessellator or this layout changes what a drawing gives.
constexpr uint32_t kFormatVersion = 2;
// Counts beyond these are no cache file of ours.
constexpr uint64_t kMostItems = uint64_t{1} << 32;

// Takes the running hash in `h`, so successive calls give the same result as one call over the
// joined bytes. The multiplication wraps modulo 2^64; a size of 0 returns `h` unchanged.
uint64_t HashFnv1a(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

class Writer {
  public:
    template <class T>
    void Put(const T& value) {
        // Raw bytes of a type that owns memory, such as a vector, would store its pointers instead
        // of its contents.
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof value);
    }
    template <class T>
    void PutArray(const std::vector<T>& values) {
        // The count is of elements, not bytes: three uint32_t indices take 8 + 12 = 20 bytes, an
        // empty array just the 8.
        Put<uint64_t>(values.size());
        const auto* p = reinterpret_cast<const uint8_t*>(values.data());
        bytes.insert(bytes.end(), p, p + values.size() * sizeof(T));
    }
    void PutText(const std::string& text) {
        Put<uint64_t>(text.size());
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    std::vector<uint8_t> bytes;
};

// Walks over bytes it does not own, so they must outlive it. `at_` stays within the size, which
// keeps the subtractions below from wrapping. A failed read may leave `at_` past a count already
// taken, so callers stop at the first false.
class Reader {
  public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    template <class T>
    bool Get(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (bytes_.size() - at_ < sizeof value) return false;
        // Copied rather than read in place, since a text of any length before it can leave the
        // value unaligned.
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    template <class T>
    bool GetArray(std::vector<T>& values) {
        uint64_t count = 0;
        // Dividing avoids the overflow that `count * sizeof(T)` could hit with a damaged count,
        // and the test precedes the resize, so the file's own length limits the allocation. With
        // 20 bytes left and 8-byte elements, 20 / 8 allows 2; a count of 3 is refused.
        if (!Get(count) || count > (bytes_.size() - at_) / sizeof(T)) return false;
        values.resize(count);
        std::memcpy(values.data(), bytes_.data() + at_, count * sizeof(T));
        at_ += count * sizeof(T);
        return true;
    }
    bool GetText(std::string& text) {
        uint64_t size = 0;
        if (!Get(size) || size > bytes_.size() - at_) return false;
        text.assign(reinterpret_cast<const char*>(bytes_.data() + at_), size);
        at_ += size;
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

  private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

void PutGradient(Writer& w, const GradientFill& g) {
    w.Put(static_cast<uint8_t>(g.kind));
    w.Put(static_cast<uint8_t>(g.spread));
    w.PutArray(g.stops);
    w.Put(g.transform.m);
    w.Put(g.start);
    w.Put(g.end);
    w.Put(g.center);
    w.Put(g.focus);
    w.Put(g.radius);
    w.Put(g.opacity);
}

bool GetGradient(Reader& r, GradientFill& g) {
    uint8_t kind = 0, spread = 0;
    // Checked before the casts, so no out-of-range enum value gets through. A further kind or
    // spread needs these limits raised, or its files are refused as damaged.
    if (!r.Get(kind) || !r.Get(spread) || kind > 1 || spread > 2) return false;
    g.kind = static_cast<GradientKind>(kind);
    g.spread = static_cast<GradientSpread>(spread);
    return r.GetArray(g.stops) && r.Get(g.transform.m) && r.Get(g.start) && r.Get(g.end) && r.Get(g.center) &&
           r.Get(g.focus) && r.Get(g.radius) && r.Get(g.opacity);
}

}  // namespace

uint64_t GeometryCache::KeyOf(const std::string& svgText, float fitAcross) {
    uint64_t h = 14695981039346656037ull;
    h = HashFnv1a(h, &kFormatVersion, sizeof kFormatVersion);
    const TessellationOptions options = ColoringTessellationOptions();
    // A setting that alters the geometry must be in this array, or files made under its old value
    // still match. Elements of one type leave no padding bytes to disturb the hash.
    const float settings[] = {fitAcross, options.stepDistance, options.maxChordDeviation,
                              options.maxTanAngleDeviation, options.samplingStepSize};
    h = HashFnv1a(h, settings, sizeof settings);
    return HashFnv1a(h, svgText.data(), svgText.size());
}

// Writes any status, but Decode accepts just Ok and NoColorableShape, so a result with another
// status reads back as damaged.
std::vector<uint8_t> GeometryCache::Encode(const PictureLoadResult& picture, uint64_t key) {
    Writer w;
    w.bytes.insert(w.bytes.end(), std::begin(kMagic), std::end(kMagic));
    w.Put(key);
    w.Put(static_cast<uint8_t>(picture.status));
    w.PutText(picture.error);
    w.Put(picture.info.viewBox);
    w.Put(picture.info.width);
    w.Put(picture.info.height);
    w.Put<uint64_t>(picture.info.shapeCount);
    w.Put<uint64_t>(picture.runs.size());
    for (const auto& run : picture.runs) {
        w.Put<uint64_t>(run.size());
        for (const Geometry& g : run) {
            w.PutArray(g.vertices);
            w.PutArray(g.indices);
            w.Put(g.color);
            w.Put<uint8_t>(g.hasGradient);
            // The flag goes first because it tells the reader whether gradient bytes follow.
            if (g.hasGradient) PutGradient(w, g.gradient);
            w.Put(g.unclippedBounds);
            w.Put<uint8_t>(g.isStroke);
            w.Put<int32_t>(g.shapeIndex);
        }
    }
    // The move is needed: returning a member of a local would otherwise copy the whole buffer.
    return std::move(w.bytes);
}

std::optional<PictureLoadResult> GeometryCache::Decode(std::span<const uint8_t> bytes, uint64_t key,
                                                       const std::string& what) {
    Reader r(bytes);
    char magic[sizeof kMagic];
    uint64_t storedKey = 0;
    if (!r.Get(magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || !r.Get(storedKey)) {
        Log::Warning(what + " is not a tessellation cache file; it is made again");
        return std::nullopt;
    }
    // Settled before the body is read: the format version is part of the key, so a file in another
    // layout stops here.
    if (storedKey != key) return std::nullopt;
    PictureLoadResult picture;
    uint8_t status = 0;
    uint64_t shapeCount = 0, runCount = 0;
    // From here `ok` carries the first failure forward: each `&&` then skips its reads and both
    // loops end.
    bool ok = r.Get(status) && (status == static_cast<uint8_t>(PictureStatus::Ok) ||
                                status == static_cast<uint8_t>(PictureStatus::NoColorableShape));
    ok = ok && r.GetText(picture.error) && r.Get(picture.info.viewBox) && r.Get(picture.info.width) &&
         r.Get(picture.info.height) && r.Get(shapeCount) && r.Get(runCount) && runCount < kMostItems;
    picture.status = static_cast<PictureStatus>(status);
    picture.info.shapeCount = static_cast<size_t>(shapeCount);
    // Nothing is reserved from the counts. Each pass must read at least a count of its own, so an
    // inflated number fails once the bytes run out.
    for (uint64_t i = 0; ok && i < runCount; ++i) {
        uint64_t count = 0;
        ok = r.Get(count) && count < kMostItems;
        std::vector<Geometry> run;
        for (uint64_t k = 0; ok && k < count; ++k) {
            Geometry g;
            uint8_t gradient = 0, stroke = 0;
            int32_t shape = 0;
            ok = r.GetArray(g.vertices) && r.GetArray(g.indices) && r.Get(g.color) && r.Get(gradient) &&
                 gradient <= 1;
            g.hasGradient = gradient == 1;
            if (ok && g.hasGradient) ok = GetGradient(r, g.gradient);
            ok = ok && r.Get(g.unclippedBounds) && r.Get(stroke) && stroke <= 1 && r.Get(shape);
            g.isStroke = stroke == 1;
            g.shapeIndex = shape;
            // Triangles index their own vertices only.
            for (uint32_t index : g.indices) ok = ok && index < g.vertices.size();
            // Three indices make a triangle: 6 pass, 7 are refused.
            ok = ok && g.indices.size() % 3 == 0;
            if (ok) run.push_back(std::move(g));
        }
        if (ok) picture.runs.push_back(std::move(run));
    }
    // Leftover bytes also mean damage, even when every field read well.
    if (!ok || !r.AtEnd()) {
        Log::Warning(what + " is damaged; the drawing is tessellated again");
        return std::nullopt;
    }
    return picture;
}

}  // namespace hueleaf
