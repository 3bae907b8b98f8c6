// Byte-level building blocks of the binary object serializer's stream format: little-endian
// integers and length-prefixed UTF-8 strings (a 7-bit variable-length byte count, low 7 bits
// first, top bit set while more bytes follow, 1 to 5 bytes, then the bytes).
//
// BinaryWriter appends to a byte vector. BinaryReader reads from a span it does not own and
// never reads past its end: every read checks the bytes left first and reports failure by
// returning false, after which the reader stays failed. A length read from the stream is checked
// against the bytes left before anything is allocated for it.
//
// The record layouts built on these (the progress file) live beside their record types
// (catalog/save_data.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hueleaf {

class BinaryWriter {
  public:
    void Byte(uint8_t value) { bytes_.push_back(value); }
    void Int32(int32_t value) {
        const auto u = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(u >> shift));
    }
    // The 7-bit encoded length (1 to 5 bytes) of a non-negative count.
    void Length(uint32_t count) {
        while (count >= 0x80) {
            bytes_.push_back(static_cast<uint8_t>(count | 0x80));
            count >>= 7;
        }
        bytes_.push_back(static_cast<uint8_t>(count));
    }
    // Length-prefixed UTF-8 (the bytes are written as given).
    void String(std::string_view utf8) {
        Length(static_cast<uint32_t>(utf8.size()));
        bytes_.insert(bytes_.end(), utf8.begin(), utf8.end());
    }
    void Raw(std::span<const uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
};

class BinaryReader {
  public:
    explicit BinaryReader(std::span<const uint8_t> data) : data_(data) {}

    size_t Remaining() const { return failed_ ? 0 : data_.size() - pos_; }
    size_t Position() const { return pos_; }
    bool Failed() const { return failed_; }
    bool AtEnd() const { return !failed_ && pos_ == data_.size(); }

    bool Byte(uint8_t& out) {
        if (!Need(1)) return false;
        out = data_[pos_++];
        return true;
    }
    bool Int32(int32_t& out) {
        if (!Need(4)) return false;
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
        pos_ += 4;
        out = static_cast<int32_t>(u);
        return true;
    }
    // A 7-bit encoded length of at most 5 bytes whose value fits a non-negative int32.
    bool Length(uint32_t& out) {
        uint32_t value = 0;
        for (int i = 0; i < 5; ++i) {
            uint8_t b = 0;
            if (!Byte(b)) return false;
            if (i == 4 && b > 0x07) return Fail();  // more than 31 bits
            value |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) {
                out = value;
                return true;
            }
        }
        return Fail();
    }
    // A length-prefixed string; its length is checked against the bytes left before copying.
    bool String(std::string& out) {
        uint32_t length = 0;
        if (!Length(length) || !Need(length)) return false;
        out.assign(reinterpret_cast<const char*>(data_.data() + pos_), length);
        pos_ += length;
        return true;
    }
    // `count` raw bytes, viewed in place.
    bool Raw(size_t count, std::span<const uint8_t>& out) {
        if (!Need(count)) return false;
        out = data_.subspan(pos_, count);
        pos_ += count;
        return true;
    }
    // Marks the reader failed (for layout errors found by the caller). Always false.
    bool Fail() {
        failed_ = true;
        return false;
    }

  private:
    bool Need(size_t count) {
        if (failed_ || data_.size() - pos_ < count) return Fail();
        return true;
    }

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace hueleaf
