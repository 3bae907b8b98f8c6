// The progress record of one picture and its file format.
//
// A progress file holds one SaveData object as the binary object serializer writes it, a stream
// of these records (all integers little-endian, strings length-prefixed as in platform/serializer.h):
//
//   #  record (type byte)                 fields
//   1  serialization header (0)           root id 1, header id -1, major 1, minor 0 (int32 each)
//   2  library (12)                       library id 2; library name (a setting)
//   3  class with members and types (5)   object id 1; "SaveData"; member count 2; "num",
//                                         "filledColors"; member types 1 (string), 7 (primitive
//                                         array); additional info: primitive type 1 (boolean);
//                                         library id 2
//   4  num: object string (6)             object id 3; the id          -- or object null (10)
//   5  filledColors: member reference (9) referenced id 4              -- or object null (10)
//   6  single primitive array (15)        object id 4; length; type 1; one byte per flag (1/0)
//   (with a null id the array is object 3, and the reference names 3: ids follow the objects written)
//   7  message end (11)
//
// With a library name of L bytes and an id of I bytes (both under 128) and N flags the file is
// 87 + L + I + N bytes. Readers identify the record by its class name; the library name is not
// checked.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace hueleaf {

struct SaveData {
    std::optional<std::string> num;  // the picture's id; none is written as a null object
    std::vector<bool> filledColors;  // one flag per part of the picture, in part order

    // The record of a finished picture of `partCount` parts: a flag for every part, all set. A
    // short list is never finished, however many of its flags are set.
    bool IsComplete(size_t partCount) const;
    // Finished by the record alone, when the part count is not at hand (it would take the
    // drawing): at least one flag, every one set.
    bool AllFlagsSet() const { return !filledColors.empty() && IsComplete(0); }

    bool operator==(const SaveData&) const = default;
};

struct SaveDataCodecSettings {
    // Identity string of the module that defines SaveData (name, version, culture, public key
    // token), written unchanged into every progress file and never checked when reading.
    std::string libraryName = "Hueleaf, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
};

class SaveDataCodec {
  public:
    // The record in the layout above, with the settings' library name (the game's storage keeps
    // the settings it writes with: CatalogStorage::CodecSettings).
    static std::vector<uint8_t> Encode(const SaveData& data, const SaveDataCodecSettings& settings = {});
    static std::vector<uint8_t> Encode(const SaveData& data, const std::string& libraryName);

    // The record of a well-formed stream of the layout above. None for a stream whose root object
    // is null or of another class (an info line), and for anything truncated or malformed (one
    // warning naming `source`, e.g. the file's path). Never reads past the end of `bytes` and
    // never allocates from a length that the bytes left cannot hold.
    static std::optional<SaveData> Decode(std::span<const uint8_t> bytes,
                                          const std::string& source = "stream");
};

}  // namespace hueleaf
