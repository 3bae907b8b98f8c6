// The progress record's byte format: the writer's exact bytes and the reader's refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/save_data.h"
#include "platform/log.h"

namespace hueleaf {
namespace {

using Bytes = std::vector<uint8_t>;

// Adds no length prefix, so the bytes written ahead of each use must carry it, as the 0x03 before
// "Lib" and the 0x08 before "SaveData" do.
Bytes Ascii(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Joins raw byte lists and Ascii() text in stream order, with nothing put between the parts.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The record for id "5" and flags true, false, true with the library name "Lib", spelled out
// record by record.
const Bytes kFiveTrueFalseTrue = Concat({
    {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x0C, 0x02, 0x00, 0x00, 0x00, 0x03},
    Ascii("Lib"),
    {0x05, 0x01, 0x00, 0x00, 0x00, 0x08},
    Ascii("SaveData"),
    {0x02, 0x00, 0x00, 0x00, 0x03},
    Ascii("num"),
    {0x0C},
    Ascii("filledColors"),
    {0x01, 0x07, 0x01, 0x02, 0x00, 0x00, 0x00},
    {0x06, 0x03, 0x00, 0x00, 0x00, 0x01},
    Ascii("5"),
    {0x09, 0x04, 0x00, 0x00, 0x00},
    {0x0F, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01},
    {0x0B},
});

// The same record as a value. Encoding and decoding are both compared against this pair, so a
// change to one needs the matching change in the other.
const SaveData kFive{"5", {true, false, true}};

TEST(StorageCodec, WritesTheRecordsByteForByte) {
    const Bytes written = SaveDataCodec::Encode(kFive, "Lib");
    EXPECT_EQ(written, kFiveTrueFalseTrue);
    // The length rule used again below: 87 bytes of fixed records and one-byte length prefixes,
    // then the library name (3), the id (1) and one byte per flag (3), 94 in all.
    EXPECT_EQ(written.size(), 87u + 3 + 1 + 3);
    EXPECT_EQ(SaveDataCodec::Decode(kFiveTrueFalseTrue), kFive);
}

TEST(StorageCodec, ANullIdNumbersTheFlagArrayThreeAsTheFormatterDoes) {
    // Without the id string the array is the third object: the reference and the array say 3.
    const Bytes nullId = Concat({
        Bytes(kFiveTrueFalseTrue.begin(), kFiveTrueFalseTrue.begin() + 68),
        {0x0A},
        {0x09, 0x03, 0x00, 0x00, 0x00},
        {0x0F, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01},
        {0x0B},
    });
    const SaveData record{std::nullopt, {true, false, true}};
    EXPECT_EQ(SaveDataCodec::Encode(record, "Lib"), nullId);
    EXPECT_EQ(SaveDataCodec::Decode(nullId), record);
    // Files written before, with the array numbered 4, still read.
    Bytes numberedFour = nullId;
    numberedFour[70] = numberedFour[75] = 0x04;
    EXPECT_EQ(SaveDataCodec::Decode(numberedFour), record);
}

TEST(StorageCodec, RoundTripsAndKeepsTheLengthRule) {
    const std::string id130(130, 'x');
    struct Case {
        const char* name;
        SaveData data;
        // Each sum adds the id's UTF-8 bytes and one byte per flag to 87 + 3. The null id replaces
        // the 6-byte head of a string record (type, object id, length) with one byte, hence 2
        // flags - 5. A prefix byte carries 7 bits, so a length of 130 needs a second one, hence
        // the extra 1. The five Cyrillic letters take two bytes each.
        size_t expectedSize;  // for the library name "Lib"
    };
    const Case cases[] = {
        {"no flags", {"7", {}}, 87 + 3 + 1},
        {"200 flags", {"7", std::vector<bool>(200, true)}, 87 + 3 + 1 + 200},
        {"null id", {std::nullopt, {false, true}}, 87 + 3 + 2 - 5},  // 1-byte null for a 6-byte string
        {"id of 130 bytes", {id130, {true}}, 87 + 3 + 130 + 1 + 1},  // two-byte length prefix
        {"non-ASCII id", {"котик", {false}}, 87 + 3 + 10 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = SaveDataCodec::Encode(c.data, "Lib");
        EXPECT_EQ(bytes.size(), c.expectedSize);
        // Compares the optional id too, so a null id has to come back as null and not as an empty
        // string.
        EXPECT_EQ(SaveDataCodec::Decode(bytes), c.data);
    }
    // The library name is a setting and is not checked by the reader.
    EXPECT_EQ(SaveDataCodec::Decode(SaveDataCodec::Encode(kFive, std::string(300, 'L'))), kFive);
}

// Cuts the 94-byte record at each length from 0 to 93. The last cut loses only the closing 0x0B,
// so a record without its end marker is refused even though all its data is there.
TEST(StorageCodec, EveryTruncationGivesNoneWithOneLogLine) {
    for (size_t length = 0; length < kFiveTrueFalseTrue.size(); ++length) {
        SCOPED_TRACE(length);
        Log::ScopedCapture log;
        // The span ends at the cut, but the rest of the record still lies behind it in memory. A
        // reader that ran past the end would find the right bytes and succeed, which this check
        // would show.
        EXPECT_EQ(SaveDataCodec::Decode(std::span(kFiveTrueFalseTrue.data(), length)), std::nullopt);
        EXPECT_EQ(log.Lines().size(), 1u);
    }
}

TEST(StorageCodec, MalformedStreamsGiveNone) {
    // Offsets into kFiveTrueFalseTrue: 0 header record type, 9 major version, 40 member count,
    // 61 type of "num", 73 id length prefix, 76 referenced id, 80 array record type,
    // 85 array length, 89 array element type.
    struct Case {
        const char* name;
        size_t offset;
        Bytes replacement;
        size_t length = 0;  // bytes kept after the replacement; 0: all
    };
    const Case cases[] = {
        {"not a stream header", 0, {0x01}},
        {"major version 2", 9, {0x02}},
        {"three members", 40, {0x03}},
        {"num not a string member", 61, {0x02}},
        {"id longer than the bytes left", 73, {0x7F}},
        {"length prefix over 31 bits", 73, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {"reference to an object that never comes", 76, {0x05}},
        {"reference to object 0, then the message end", 76, {0x00, 0x00, 0x00, 0x00, 0x0B}, 81},
        {"unknown record after the members", 80, {0x20}},
        {"array length beyond the bytes left", 85, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"negative array length", 85, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"array swallows the message end", 85, {0x04}},
        {"array of int32", 89, {0x08}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = kFiveTrueFalseTrue;
        // Overwrites in place and inserts nothing, so the bytes after the patch keep their
        // offsets. With {0x04} at 85 the array length goes from 3 to 4: the array takes the 0x0B
        // at 93 as its fourth flag and no message end is left.
        std::copy(c.replacement.begin(), c.replacement.end(), bytes.begin() + c.offset);
        // Used by the object 0 case alone: its patch fills offsets 76 to 80 and ends in 0x0B, so
        // keeping 81 bytes makes that the last byte of the stream.
        if (c.length) bytes.resize(c.length);
        Log::ScopedCapture log;
        EXPECT_EQ(SaveDataCodec::Decode(bytes), std::nullopt);
        EXPECT_EQ(log.Count("not a valid progress record"), 1);
    }
}

// These streams are well formed but have something else as their root object. The reader logs a
// different text for them than for malformed bytes, and neither text contains the other, so the
// two counts can't be confused.
TEST(StorageCodec, AnotherClassOrNullGivesNone) {
    const Bytes header = {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                          0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const Bytes library = Concat({{0x0C, 0x02, 0x00, 0x00, 0x00, 0x03}, Ascii("Lib")});
    struct Case {
        const char* name;
        Bytes stream;
    };
    const Case cases[] = {
        // class Other { int x = 7; }
        {"another class", Concat({header,
                                  library,
                                  {0x05, 0x01, 0x00, 0x00, 0x00, 0x05},
                                  Ascii("Other"),
                                  {0x01, 0x00, 0x00, 0x00, 0x01},
                                  Ascii("x"),
                                  {0x00, 0x08, 0x02, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x0B}})},
        {"a string", Concat({header, {0x06, 0x01, 0x00, 0x00, 0x00, 0x02}, Ascii("hi"), {0x0B}})},
        {"a null object", Concat({header, {0x0A, 0x0B}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::ScopedCapture log;
        EXPECT_EQ(SaveDataCodec::Decode(c.stream), std::nullopt);
        EXPECT_EQ(log.Count("not a progress record"), 1);
    }
}

}  // namespace
}  // namespace hueleaf
