// Files as editors and scripts write them: gzip-compressed drawings, DOCTYPE entities, namespace
// prefixes other than svg:, style sheets of other types.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "platform/log.h"
#include "vector/vector.h"

namespace hueleaf {
namespace {

// Compresses the text in a single deflate call, which works because the output buffer is made
// large enough up front. The zlib calls are checked with EXPECT, since ASSERT cannot be used in a
// function that returns a value.
std::string Gzip(const std::string& text) {
    z_stream stream{};
    // A window of 15 bits is zlib's largest. Adding 16 asks for a gzip header and trailer instead
    // of the zlib ones, and without that the result would lack the gzip magic bytes.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound has to come after deflateInit2, because the bound depends on the stream's
    // settings. With that much room, one call with Z_FINISH must reach Z_STREAM_END.
    std::string out(deflateBound(&stream, text.size()) + 64, '\0');
    // zlib declares next_in without const but deflate only reads from it, so casting the const
    // away does not let the text change.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Cuts the unused tail, which would otherwise follow the gzip trailer as zero bytes. total_out
    // is read before deflateEnd releases the stream.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

const std::string kSquare =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><rect width=\"4\" height=\"4\" "
    "fill=\"#ff0000\"/></svg>";

TEST(VectorDocument, GzipCompressedDrawingsImportAsTheirText) {
    const SvgImportResult plain = ImportSvg(kSquare);
    const SvgImportResult packed = ImportSvg(Gzip(kSquare));
    ASSERT_TRUE(packed.ok) << packed.error;
    ASSERT_EQ(packed.scene.shapes.size(), 1u);
    EXPECT_EQ(packed.scene.shapes[0].fill.color, plain.scene.shapes[0].fill.color);
    EXPECT_EQ(packed.scene.viewBox, (Rect{0, 0, 10, 10}));
}

// Damages or limits the packed bytes in four ways and expects a message that names the cause each
// time, rather than a crash or a half-read drawing.
TEST(VectorDocument, BrokenOrOversizedGzipFailsClearly) {
    const std::string packed = Gzip(kSquare);
    // 2 MB of white space inside the drawing: it compresses to a few kilobytes.
    const std::string padded = Gzip("<svg xmlns=\"http://www.w3.org/2000/svg\">" + std::string(2 << 20, ' ') +
                                    "<rect width=\"1\" height=\"1\"/></svg>");
    // maxBytes becomes the import's maxDocumentBytes, and errorFragment is a part of the message
    // that must appear.
    struct Case {
        std::string name, bytes;
        size_t maxBytes;
        std::string errorFragment;
    };
    // XOR with a non-zero mask is sure to change a byte, while the length stays the same. The
    // middle of the buffer lies in the deflate data, past the ten-byte header. Damage there may
    // show up as bad data or as a failed checksum, so the case expects no more than the word
    // "gzip".
    std::string corrupt = packed;
    corrupt[corrupt.size() / 2] ^= 0x5a;
    corrupt[corrupt.size() / 2 + 1] ^= 0x33;
    // The first three cases get a cap of 64 << 20 = 67,108,864 bytes, far above the drawing's
    // size, so the cap cannot be what fails them. The last allows 1,048,576 bytes against
    // 2,097,152 spaces.
    const Case cases[] = {
        {"truncated", packed.substr(0, packed.size() / 2), size_t{64} << 20, "truncated"},
        {"only the magic", packed.substr(0, 2), size_t{64} << 20, "truncated"},
        {"corrupt", corrupt, size_t{64} << 20, "gzip"},
        {"beyond the cap", padded, size_t{1} << 20, "expands beyond 1 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SvgImportResult r = ImportSvg(c.bytes, {.maxDocumentBytes = c.maxBytes});
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.errorFragment), std::string::npos) << r.error;
    }
    // Importing the same bytes successfully shows that the cap caused the failure above, not the
    // padding or the compression.
    EXPECT_TRUE(ImportSvg(padded).ok);  // under the default cap
}

// The root's namespace is itself an entity, so without expansion the root would not count as SVG
// at all. For the last rect, black rules out two mistakes: red would mean the entity was expanded
// inside CDATA, and green would mean the unreadable rule was dropped in favour of the fill
// attribute.
TEST(VectorDocument, DoctypeEntitiesExpandInAttributesAndContent) {
    // As a print editor writes them: namespaces and styles by entity, and whole elements.
    const std::string text = R"svg(<?xml version="1.0"?>
<!-- made by hand -->
<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd" [
  <!ENTITY ns_svg "http://www.w3.org/2000/svg">
  <!ENTITY red "#ff0000">
  <!ENTITY % param "ignored">
  <!ENTITY ext SYSTEM "elsewhere.xml">
  <!-- a comment with <!ENTITY fake "no"> inside -->
  <!ENTITY box '<rect id="box" width="2" height="2" fill="&red;"/>'>
  <!ENTITY two "&box;&box;">
]>
<svg xmlns="&ns_svg;" viewBox="0 0 10 10">
  &two;
  <circle r="1" fill="&red;" stroke="&unknown;"/>
  <!-- &box; in a comment stays a comment -->
  <style><![CDATA[ .x { fill: &red; } ]]></style>
  <rect class="x" width="1" height="1" fill="#00ff00"/>
</svg>)svg";
    const SvgImportResult r = ImportSvg(text);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.scene.shapes.size(), 4u);  // two boxes, the circle, the classed rect
    // The two boxes get their red through nested entities: two gives box twice, and each box holds
    // &red;, which gives #ff0000. Both copies carry the same id, and neither replaces the other.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(r.scene.shapes[i].fill.color, (Color{1, 0, 0, 1})) << i;
    EXPECT_EQ(r.scene.shapes[0].id, "box");
    EXPECT_EQ(r.scene.shapes[2].stroke.kind, Paint::Kind::None);  // an unknown entity is no paint
    // Inside CDATA nothing is expanded: "&red;" is no colour there.
    EXPECT_EQ(r.scene.shapes[3].fill.color, Color::Black());
}

TEST(VectorDocument, EntityBombsAndCyclesFailWithinTheCap) {
    // Ten entities, each ten of the one before: 10^10 bytes if expanded.
    std::string laughs = "<!DOCTYPE svg [<!ENTITY l0 \"lollollol\">";
    // Each level is ten times as long as the one below: l0 has 9 characters, l1 has 90, and l7
    // with 90,000,000 is the first to pass 64 MB. The document itself stays under a kilobyte, so a
    // check of the input size would not stop it.
    for (int i = 1; i <= 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><svg xmlns=\"http://www.w3.org/2000/svg\"><desc>&l10;</desc></svg>";
    // A chain of 40 entities with one reference each expands to a single "x". The size cap can
    // never trip on it, so this case needs the separate limit on nesting depth.
    std::string deep = "<!DOCTYPE svg [<!ENTITY e0 \"x\">";
    for (int i = 1; i <= 40; ++i)
        deep += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";\">";
    deep += "]><svg xmlns=\"http://www.w3.org/2000/svg\"><desc>&e40;</desc></svg>";
    struct Case {
        std::string name, text, errorFragment;
    };
    const Case cases[] = {
        {"billion laughs", laughs, "entities expand the drawing beyond 64 MB"},
        {"a cycle",
         "<!DOCTYPE svg [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><svg "
         "xmlns=\"http://www.w3.org/2000/svg\"><desc>&a;</desc></svg>",
         "refers to itself"},
        {"too deep", deep, "nest deeper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No options are passed, so the default cap applies, and the first case's message quotes
        // it as 64 MB.
        const SvgImportResult r = ImportSvg(c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.errorFragment), std::string::npos) << r.error;
    }
}

TEST(VectorDocument, ElementsAreFoundByNamespaceNotByPrefix) {
    // As Python's ElementTree writes a drawing: every element prefixed, xlink renamed too.
    const std::string text =
        "<ns0:svg xmlns:ns0=\"http://www.w3.org/2000/svg\" xmlns:ns1=\"http://www.w3.org/1999/xlink\" "
        "xmlns:ed=\"http://example.com/editor\" viewBox=\"0 0 10 10\">"
        "<ns0:style>rect { fill: #0000ff }</ns0:style>"
        "<ns0:defs><ns0:linearGradient id=\"g\"><ns0:stop offset=\"0\" stop-color=\"#00ff00\"/>"
        "</ns0:linearGradient><ns0:circle id=\"dot\" r=\"1\"/></ns0:defs>"
        "<ns0:rect width=\"1\" height=\"1\"/>"
        "<ns0:use ns1:href=\"#dot\" x=\"5\"/>"
        "<ns0:path d=\"M0 0H1V1Z\" fill=\"url(#g)\"/>"
        "<ed:rect width=\"1\" height=\"1\"/>"  // another namespace: not drawn
        "<ns2:g xmlns:ns2=\"http://www.w3.org/2000/svg\"><ns2:rect width=\"2\" height=\"2\"/></ns2:g>"
        "</ns0:svg>";
    const SvgImportResult r = ImportSvg(text);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.scene.shapes.size(), 4u);
    EXPECT_EQ(r.scene.shapes[0].fill.color, (Color{0, 0, 1, 1}));  // the type selector matched
    // The use is resolved through ns1:href, whose prefix is bound to the xlink namespace, and its
    // x="5" arrives as a translation of the circle.
    EXPECT_EQ(r.scene.shapes[1].transform.Apply({0, 0}), (Vector2{5, 0}));
    ASSERT_EQ(r.scene.shapes[2].fill.kind, Paint::Kind::Gradient);
    EXPECT_EQ(r.scene.shapes[2].fill.gradient.FirstStopColor(), (Color{0, 1, 0, 1}));
    // This rect uses a second prefix, declared on the inner g and bound to the same namespace. The
    // unprefixed selector "rect" has to match it as well as ns0:rect.
    EXPECT_EQ(r.scene.shapes[3].fill.color, (Color{0, 0, 1, 1}));
    // A root in another namespace is still no drawing.
    const SvgImportResult html = ImportSvg("<h:svg xmlns:h=\"http://www.w3.org/1999/xhtml\"/>");
    EXPECT_FALSE(html.ok);
    EXPECT_NE(html.error.find("no <svg> root"), std::string::npos);
}

TEST(VectorDocument, OnlyCssStyleSheetsApply) {
    // Has to exist before the import runs, or the log line checked at the end would be missed.
    Log::ScopedCapture capture;
    const SvgImportResult r = ImportSvg(
        "<svg xmlns=\"http://www.w3.org/2000/svg\">"
        "<style type=\"text/less\">#a { fill: #ff0000 }</style>"
        "<style type=\"text/css; charset=utf-8\">#b { fill: #00ff00 }</style>"
        "<style type=\"TEXT/CSS\">#c { fill: #00ff00 }</style>"
        "<style>#d { fill: #00ff00 }</style>"
        "<rect id=\"a\" width=\"1\" height=\"1\"/><rect id=\"b\" width=\"1\" height=\"1\"/>"
        "<rect id=\"c\" width=\"1\" height=\"1\"/><rect id=\"d\" width=\"1\" height=\"1\"/></svg>");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.scene.shapes.size(), 4u);
    EXPECT_EQ(r.scene.shapes[0].fill.color, Color::Black());
    // These three sheets count as CSS: a type with a charset parameter, a type in capitals, and no
    // type at all.
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(r.scene.shapes[i].fill.color, (Color{0, 1, 0, 1})) << i;
    EXPECT_TRUE(capture.Contains("style sheets not in CSS (1)"));
}

}  // namespace
}  // namespace hueleaf
