// Catalog file mapping and category splitting.
#include "catalog/catalog_records.h"

#include <gtest/gtest.h>

#include "platform/log.h"

namespace hueleaf {
namespace {

// A text with n bars gives n + 1 names, so "A||B" has three and the empty text has one empty name,
// never an empty list. Spaces stay part of the name, so " Sea " and "Sea" are different
// categories.
TEST(CatalogCategories, SplitAtEveryBarKeepingEmptyNamesUntrimmed) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"Animals|Nature", {"Animals", "Nature"}},
        {"A||B", {"A", "", "B"}},
        {"A|", {"A", ""}},
        {"|A", {"", "A"}},
        {"", {""}},
        {"|", {"", ""}},
        {"Animals", {"Animals"}},
        {" Sea | Ships ", {" Sea ", " Ships "}},
        {"Животные|Море", {"Животные", "Море"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SplitCategories(c.text), c.names) << "category text \"" << c.text << "\"";
    }
}

// Keys may come in any order and unknown ones are passed over without a log line. Entries keep the
// order of the file: 17, 2, 3, not sorted by id.
TEST(CatalogFile, MapsEntriesInOrderUnderTheKeyRules) {
    Log::ScopedCapture log;
    const auto pack = ColoringPack::FromJson(R"({
        "unknownTop": [1, 2],
        "colorings": [
            {"tags": "cat", "isPremium": true, "category": "Animals|Nature", "id": "17", "extra": {"x": 1}},
            {"id": "2", "category": "Sea"},
            {"id": "3", "category": "", "isBonus": true, "isPremium": false, "tags": ""}
        ]
    })");
    ASSERT_TRUE(pack.has_value());
    ASSERT_TRUE(pack->IsUsable());
    EXPECT_EQ(pack->version, "");
    // The two flags are isBonus, then isPremium, the reverse of how the last entry's JSON might
    // suggest. That entry also shows that an empty category is accepted: the key has to be there,
    // but its text may be empty.
    const std::vector<ColoringItemData> expected = {
        {"17", "Animals|Nature", "cat", false, true},
        {"2", "Sea", "", false, false},
        {"3", "", "", true, false},
    };
    EXPECT_EQ(pack->colorings, expected);
    // The streamed text is evaluated only when the check fails, so `front()` is not called on an
    // empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
}

// An id must be a string, so the number 3 is refused, and keys are matched by exact case, so "ID"
// does not count. A wrong flag is milder: the entry stays with isBonus false, and one line is
// logged.
TEST(CatalogFile, EntriesWithoutIdOrCategoryAreSkippedWithOneLineEach) {
    Log::ScopedCapture log;
    const auto pack = ColoringPack::FromJson(R"({"version": "7", "colorings": [
        {"category": "A"},
        {"id": "1", "category": "A"},
        {"id": "2"},
        {"id": 3, "category": "A"},
        {"ID": "4", "Category": "A"},
        "not an object",
        {"id": "5", "category": "B", "isBonus": "yes"}
    ]})");
    ASSERT_TRUE(pack.has_value());
    EXPECT_EQ(pack->version, "7");
    ASSERT_EQ(pack->colorings.size(), 2u);
    EXPECT_EQ(pack->colorings[0].id, "1");
    EXPECT_EQ(pack->colorings[1].id, "5");
    EXPECT_FALSE(pack->colorings[1].isBonus);
    // Positions count from 0 in the file's array, skipped entries included. The entry with id "5"
    // is therefore entry 6 in the log, though it ends up at index 1 in the pack.
    for (const char* position : {"entry 0 ", "entry 2 ", "entry 3 ", "entry 4 ", "entry 5 "}) {
        EXPECT_EQ(log.Count(position), 1) << position;
    }
    EXPECT_EQ(log.Count("entry 1"), 0);
    EXPECT_EQ(log.Count("entry 6"), 1);  // the boolean that is not one
}

// Two outcomes are kept apart. Text that is not a JSON object gives no pack and must leave a log
// line. An object gives a pack even when "colorings" is absent, null, of another type, spelled in
// another case or left with no valid entry; such a pack is then not usable.
TEST(CatalogFile, UnmappableOrEmptyCatalogs) {
    struct Case {
        const char* text;
        bool mapped;  // false: no pack at all; true: a pack that is not usable
    };
    const Case cases[] = {
        {"", false},
        {"{\"colorings\": [", false},
        {"[{\"id\": \"1\", \"category\": \"A\"}]", false},
        {"\"colorings\"", false},
        {"{}", true},
        {"{\"version\": \"1\"}", true},
        {"{\"colorings\": []}", true},
        {"{\"colorings\": null}", true},
        {"{\"colorings\": {\"id\": \"1\", \"category\": \"A\"}}", true},
        {"{\"Colorings\": [{\"id\": \"1\", \"category\": \"A\"}]}", true},
        {"{\"colorings\": [{\"id\": \"1\"}, {\"category\": \"A\"}]}", true},
    };
    for (const Case& c : cases) {
        Log::ScopedCapture log;
        const auto pack = ColoringPack::FromJson(c.text);
        EXPECT_EQ(pack.has_value(), c.mapped) << c.text;
        if (pack) {
            EXPECT_FALSE(pack->IsUsable()) << c.text;
        } else {
            EXPECT_FALSE(log.Lines().empty()) << c.text;
        }
    }
}

// A missing or null version quietly means 1, and other unfit values mean 1 with a log line.
// 2147483647 is the largest that fits in int32_t. 4294967297 is 2^32 + 1, which would also become
// 1 if merely cut to 32 bits, so only the log line shows that it was refused.
TEST(CatalogFile, AnEntrysVersionIsAWholeNumberFromOneOrElseOne) {
    struct Case {
        const char* field;  // the entry's "version" member, or empty for none
        int32_t version;
        bool logged;
    };
    for (const Case& c :
         {Case{"", 1, false}, Case{R"(,"version":null)", 1, false}, Case{R"(,"version":7)", 7, false},
          Case{R"(,"version":2147483647)", 2147483647, false}, Case{R"(,"version":0)", 1, true},
          Case{R"(,"version":-3)", 1, true}, Case{R"(,"version":2.5)", 1, true},
          Case{R"(,"version":"2")", 1, true}, Case{R"(,"version":4294967297)", 1, true}}) {
        Log::ScopedCapture log;
        // Each field brings its own leading comma, so the empty one still leaves valid JSON:
        // {"colorings":[{"id":"a","category":"C"}]}.
        const auto pack = ColoringPack::FromJson(std::string(R"({"colorings":[{"id":"a","category":"C")") +
                                                 c.field + "}]}");
        ASSERT_TRUE(pack && pack->IsUsable()) << c.field;
        EXPECT_EQ(pack->colorings[0].version, c.version) << c.field;
        EXPECT_EQ(log.Contains("\"version\" is not a whole number"), c.logged) << c.field;
    }
}

// The three bytes at the start are the UTF-8 byte order mark, which must be skipped for the text
// to parse. The doubled backslash leaves a JSON escape for the parser to decode, and U+00E9
// becomes the two UTF-8 bytes C3 A9.
TEST(CatalogFile, ByteOrderMarkAndUnicodeTextAreRead) {
    const auto pack = ColoringPack::FromJson(
        "\xEF\xBB\xBF{\"colorings\": [{\"id\": \"k\\u00e9\", \"category\": \"Цветы\"}]}");
    ASSERT_TRUE(pack && pack->IsUsable());
    EXPECT_EQ(pack->colorings[0].id, "k\xC3\xA9");
    EXPECT_EQ(pack->colorings[0].category, "Цветы");
}

}  // namespace
}  // namespace hueleaf
