/*
 * Writes and reads a picture's progress record as a binary stream of tagged records: a header, a
 * library record, the class with its two members, the values referred to, and an end mark. Encode
 * emits one fixed layout, while the reader accepts several: members in either order, and values
 * inline, null or referenced. A referenced value leaves its id pending until the matching record
 * comes, and the stream is valid only if none is pending at the end. Decode turns the reader's
 * four outcomes into a record, or into none with a log line.
 */
#include "catalog/save_data.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/serializer.h"

namespace hueleaf {

// Flags beyond `partCount` count as well: five flags for four parts, the last one false, are not
// complete. Too few flags never are, even if all are true; no parts and no flags are.
bool SaveData::IsComplete(size_t partCount) const {
    return filledColors.size() >= partCount &&
           std::find(filledColors.begin(), filledColors.end(), false) == filledColors.end();
}

namespace {

// Record type bytes of the stream format.
enum RecordType : uint8_t {
    // These values are the bytes in the stream, so they must not be renumbered; the gaps belong to
    // the numbering.
    kSerializedStreamHeader = 0,
    kClassWithId = 1,
    kSystemClassWithMembers = 2,
    kClassWithMembers = 3,
    kSystemClassWithMembersAndTypes = 4,
    kClassWithMembersAndTypes = 5,
    kBinaryObjectString = 6,
    kBinaryArray = 7,
    kMemberReference = 9,
    kObjectNull = 10,
    kMessageEnd = 11,
    kBinaryLibrary = 12,
    kArraySinglePrimitive = 15,
    kArraySingleObject = 16,
    kArraySingleString = 17,
};

// Member type bytes.
enum BinaryType : uint8_t {
    // A numbering of its own: a 1 here is a string member, while as a record type it is a class
    // with an id. Which one applies depends on the place in the stream.
    kPrimitive = 0,
    kString = 1,
    kObject = 2,
    kSystemClass = 3,
    kClass = 4,
    kObjectArray = 5,
    kStringArray = 6,
    kPrimitiveArray = 7,
};

constexpr uint8_t kPrimitiveBoolean = 1;
// Library and objects share one range of ids, so the string and the flags start at 3. Only Encode
// uses these; the reader goes by the ids it finds.
constexpr int32_t kLibraryId = 2;
constexpr int32_t kRootId = 1;
constexpr int32_t kNumId = 3;
constexpr int32_t kFlagsId = 4;
constexpr const char* kClassName = "SaveData";
constexpr const char* kNumMember = "num";
constexpr const char* kFlagsMember = "filledColors";

// Reads one stream into a SaveData. Any layout error marks the reader failed; `otherClass`
// names the root when it is not a SaveData record.
class SaveDataReader {
  public:
    explicit SaveDataReader(std::span<const uint8_t> bytes) : in_(bytes) {}

    enum class Result { Record, Null, OtherClass, Malformed };

    // Checks the header, skips the libraries and decides by the first other record what the root
    // is. Record is returned only once the end mark was read; until then `data` may be half
    // filled.
    Result Read() {
        uint8_t type = 0;
        int32_t rootId = 0, headerId = 0, major = 0, minor = 0;
        if (!in_.Byte(type) || type != kSerializedStreamHeader) return Malformed();
        if (!in_.Int32(rootId) || !in_.Int32(headerId) || !in_.Int32(major) || !in_.Int32(minor))
            return Malformed();
        if (major != 1 || minor != 0) return Malformed();

        // Library records come before the object that first uses them.
        while (in_.Byte(type) && type == kBinaryLibrary) {
            if (!SkipLibrary()) return Malformed();
        }
        // The loop also ends when the bytes run out, and `type` then says nothing about a record.
        if (in_.Failed()) return Malformed();

        switch (type) {
            case kClassWithMembersAndTypes:
                break;
            case kObjectNull:
                return Result::Null;
            case kBinaryObjectString:
                otherClass = "string";
                return Result::OtherClass;
            case kSystemClassWithMembersAndTypes:
            case kSystemClassWithMembers:
                otherClass = "system class";
                return Result::OtherClass;
            case kArraySinglePrimitive:
            case kArraySingleObject:
            case kArraySingleString:
            case kBinaryArray:
                otherClass = "array";
                return Result::OtherClass;
            default:
                return Malformed();
        }

        int32_t objectId = 0;
        std::string className;
        if (!in_.Int32(objectId) || !in_.String(className)) return Malformed();
        // The header names the root by id, and the first object must be that one.
        if (objectId != rootId) return Malformed();
        if (className != kClassName) {
            otherClass = className;
            return Result::OtherClass;
        }
        if (!ReadSaveDataClass()) return Malformed();
        if (!ReadTrailingRecords()) return Malformed();
        return Result::Record;
    }

    SaveData data;
    std::string otherClass;
    size_t FailedAt() const { return in_.Position(); }

  private:
    // Marks the reader failed also where the bytes were read without trouble but hold a wrong
    // value.
    Result Malformed() {
        in_.Fail();
        return Result::Malformed;
    }

    bool SkipLibrary() {
        int32_t id = 0;
        std::string name;
        return in_.Int32(id) && in_.String(name);
    }

    // Member names, types and additional infos of the SaveData class, then its two values.
    bool ReadSaveDataClass() {
        int32_t memberCount = 0;
        // Exactly two members are accepted, which is what lets the names and types below sit in
        // arrays of two.
        if (!in_.Int32(memberCount) || memberCount != 2) return in_.Fail();
        std::string names[2];
        uint8_t types[2] = {};
        // The layout is by kind, not by member: both names, then both types, then the element
        // type, the library id and at last both values.
        if (!in_.String(names[0]) || !in_.String(names[1])) return false;
        if (!in_.Byte(types[0]) || !in_.Byte(types[1])) return false;
        int numIndex = -1, flagsIndex = -1;
        for (int i = 0; i < 2; ++i) {
            // A member counts only if name and type both fit. Two members called "num" leave
            // flagsIndex at -1 and are refused.
            if (names[i] == kNumMember && types[i] == kString) {
                numIndex = i;
            } else if (names[i] == kFlagsMember && types[i] == kPrimitiveArray) {
                flagsIndex = i;
            }
        }
        if (numIndex < 0 || flagsIndex < 0) return in_.Fail();
        // Additional info exists only for the primitive array: its element type.
        uint8_t elementType = 0;
        if (!in_.Byte(elementType) || elementType != kPrimitiveBoolean) return in_.Fail();
        int32_t libraryId = 0;
        // Read to get past it; the id is not compared with the libraries skipped before.
        if (!in_.Int32(libraryId)) return false;

        // The values come in the order in which the members were named, so the index found above
        // picks the reader.
        for (int i = 0; i < 2; ++i) {
            if (!(i == numIndex ? ReadNumValue() : ReadFlagsValue())) return false;
        }
        return true;
    }

    bool ReadNumValue() {
        uint8_t type = 0;
        if (!in_.Byte(type)) return false;
        if (type == kObjectNull) {
            data.num.reset();
            return true;
        }
        // The text follows in a later record; until then only its id is known, and `data.num` is
        // filled by ReadTrailingRecords.
        if (type == kMemberReference) return ReadReference(pendingNumId_);
        if (type != kBinaryObjectString) return in_.Fail();
        int32_t id = 0;
        std::string value;
        if (!in_.Int32(id) || !in_.String(value)) return false;
        data.num = std::move(value);
        return true;
    }

    bool ReadFlagsValue() {
        uint8_t type = 0;
        if (!in_.Byte(type)) return false;
        if (type == kObjectNull) {
            data.filledColors.clear();
            return true;
        }
        if (type == kMemberReference) return ReadReference(pendingFlagsId_);
        // An array in place has no reference to answer to, so its id is not checked.
        if (type == kArraySinglePrimitive) return ReadBoolArray(nullptr);
        return in_.Fail();
    }

    // A member reference: the id of an object that must come later in the stream.
    bool ReadReference(std::optional<int32_t>& pending) {
        int32_t id = 0;
        if (!in_.Int32(id)) return false;
        pending = id;
        return true;
    }

    // The array's header and flags. With `id` given, the array's object id must match it.
    bool ReadBoolArray(const int32_t* expectedId) {
        int32_t id = 0, length = 0;
        uint8_t elementType = 0;
        if (!in_.Int32(id) || !in_.Int32(length) || !in_.Byte(elementType)) return false;
        if ((expectedId && id != *expectedId) || elementType != kPrimitiveBoolean) return in_.Fail();
        std::span<const uint8_t> flags;
        // The sign is tested before the cast, as a negative length would become a huge size. The
        // flags are sized afterwards, from the bytes obtained and not from the number in the
        // stream.
        if (length < 0 || !in_.Raw(static_cast<size_t>(length), flags)) return in_.Fail();
        data.filledColors.assign(flags.size(), false);
        // One byte per flag, and every value but 0 counts as filled.
        for (size_t i = 0; i < flags.size(); ++i) data.filledColors[i] = flags[i] != 0;
        return true;
    }

    // Referenced values and library records, up to the message end. Every reference must be met.
    bool ReadTrailingRecords() {
        for (;;) {
            uint8_t type = 0;
            if (!in_.Byte(type)) return false;
            switch (type) {
                case kMessageEnd:
                    // A reference still pending means that its object never came, so the stream is
                    // refused although its end mark is there. Bytes after the mark are not looked
                    // at.
                    return !pendingNumId_ && !pendingFlagsId_;
                case kBinaryLibrary:
                    if (!SkipLibrary()) return false;
                    break;
                case kBinaryObjectString: {
                    int32_t id = 0;
                    std::string value;
                    if (!in_.Int32(id) || !in_.String(value)) return false;
                    // An empty optional differs from every id, so this also refuses a string that
                    // nothing refers to, or a second one with the same id.
                    if (id != pendingNumId_) return in_.Fail();
                    data.num = std::move(value);
                    pendingNumId_.reset();
                    break;
                }
                case kArraySinglePrimitive:
                    // The pending id is tested first because the call dereferences it.
                    if (!pendingFlagsId_ || !ReadBoolArray(&*pendingFlagsId_)) return in_.Fail();
                    pendingFlagsId_.reset();
                    break;
                default:
                    return in_.Fail();
            }
        }
    }

    BinaryReader in_;
    std::optional<int32_t> pendingNumId_;    // object id the num member refers to, until it is read
    std::optional<int32_t> pendingFlagsId_;  // object id the filledColors member refers to, until read
};

}  // namespace

std::vector<uint8_t> SaveDataCodec::Encode(const SaveData& data, const SaveDataCodecSettings& settings) {
    return Encode(data, settings.libraryName);
}

// Writes the values in the order the reader needs them. For num "7" and the flags true, false, the
// class record ends with a string record of id 3 and a reference to 4; then come array 4 with
// length 2, element type 1 and the bytes 1 and 0, and the end mark.
std::vector<uint8_t> SaveDataCodec::Encode(const SaveData& data, const std::string& libraryName) {
    BinaryWriter out;
    out.Byte(kSerializedStreamHeader);
    // The same id as in the class record below; the reader refuses a stream where they differ.
    out.Int32(kRootId);
    out.Int32(-1);
    out.Int32(1);
    out.Int32(0);

    out.Byte(kBinaryLibrary);
    out.Int32(kLibraryId);
    out.String(libraryName);

    out.Byte(kClassWithMembersAndTypes);
    out.Int32(kRootId);
    out.String(kClassName);
    out.Int32(2);
    out.String(kNumMember);
    out.String(kFlagsMember);
    out.Byte(kString);
    out.Byte(kPrimitiveArray);
    out.Byte(kPrimitiveBoolean);
    out.Int32(kLibraryId);

    // Object ids follow the objects written: without the id string the array is object 3.
    const int32_t flagsId = data.num ? kFlagsId : kNumId;
    if (data.num) {
        out.Byte(kBinaryObjectString);
        out.Int32(kNumId);
        out.String(*data.num);
    } else {
        out.Byte(kObjectNull);
    }
    // The flags are written as a reference, with the array after the class record. Both places
    // must carry the same `flagsId`, or the reference stays unmet.
    out.Byte(kMemberReference);
    out.Int32(flagsId);

    out.Byte(kArraySinglePrimitive);
    out.Int32(flagsId);
    out.Int32(static_cast<int32_t>(data.filledColors.size()));
    out.Byte(kPrimitiveBoolean);
    for (bool flag : data.filledColors) out.Byte(flag ? 1 : 0);

    out.Byte(kMessageEnd);
    return out.Take();
}

// A null or another class is logged as information, since the stream itself could be read; only a
// broken layout is a warning. The caller gets nullopt for all three and can tell them apart only
// in the log.
std::optional<SaveData> SaveDataCodec::Decode(std::span<const uint8_t> bytes, const std::string& source) {
    SaveDataReader reader(bytes);
    switch (reader.Read()) {
        case SaveDataReader::Result::Record:
            return std::move(reader.data);
        case SaveDataReader::Result::Null:
            Log::Info(source + " holds a null object, not a progress record");
            return std::nullopt;
        case SaveDataReader::Result::OtherClass:
            Log::Info(source + " holds a " + reader.otherClass + ", not a progress record");
            return std::nullopt;
        case SaveDataReader::Result::Malformed:
            break;
    }
    // The position is where reading stopped, which may lie just past the value that was refused.
    Log::Warning(source + " is not a valid progress record (truncated or malformed near byte " +
                 std::to_string(reader.FailedAt()) + " of " + std::to_string(bytes.size()) + ")");
    return std::nullopt;
}

}  // namespace hueleaf
