/*
 * Mirrors a local folder into an S3-style store, one signed request at a time. Publish turns the
 * arguments and environment into a Target, walks the folder and asks ListObjects what the store
 * holds; each file is then read, hashed by Md5Hex, and either skipped or passed to Request as a
 * PUT. Request reports transport and HTTP outcomes in an Answer, which Problem reduces to a reason
 * or an empty string. The first failure ends the run, and the sort order puts the catalog last, so
 * an early stop leaves the stored catalog as it was. Objects without a local file are left alone.
 */
#include "publish.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <pugixml.hpp>

namespace hueleaf::catalog_tool {

namespace {

// ---------------------------------------------------------------------------------------------
// MD5 (RFC 1321), for comparing files with the store's ETags.

uint32_t RotateLeft(uint32_t x, int c) {
    // `c` must lie between 1 and 31, because shifting a 32-bit value by 32 is undefined; the
    // shifts in Md5Hex run from 4 to 23. With c = 8, 0x12345678 becomes 0x34567812.
    return (x << c) | (x >> (32 - c));
}

}  // namespace

// Pads a copy of the data to whole 64-byte chunks and folds them, in order, into four 32-bit
// words. The words are unsigned because the algorithm relies on sums wrapping at 2^32.
std::string Md5Hex(const std::string& data) {
    // Left rotation for each of the 64 steps: four rounds of 16, each repeating its own four
    // amounts.
    static constexpr std::array<int, 64> kShift = {
        7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
        14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
        4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
    // The angles are in radians: entry 0 is sin(1) = 0.84147..., which gives 0xd76aa478.
    std::array<uint32_t, 64> table{};
    for (size_t i = 0; i < 64; ++i) {
        // floor(|sin(i + 1)| * 2^32)
        table[i] = static_cast<uint32_t>(
            static_cast<uint64_t>(std::abs(std::sin(static_cast<double>(i + 1))) * 4294967296.0));
    }
    uint32_t a0 = 0x67452301, b0 = 0xefcdab89, c0 = 0x98badcfe, d0 = 0x10325476;
    std::string message = data;
    // Taken from `data`, since the length to record is the one before padding.
    const uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
    // One 0x80 byte, then zeros up to 56 modulo 64, leaves room for the 8 length bytes. 3 bytes of
    // data get 52 zeros and fill one chunk; 56 bytes no longer fit in one, so they get 63 zeros
    // and fill two.
    message += static_cast<char>(0x80);
    while (message.size() % 64 != 56) message += '\0';
    // Low byte first: 3 bytes are 24 bits, written as 18 00 00 00 00 00 00 00.
    for (int i = 0; i < 8; ++i) message += static_cast<char>((bits >> (8 * i)) & 0xff);
    for (size_t chunk = 0; chunk < message.size(); chunk += 64) {
        uint32_t m[16];
        for (int i = 0; i < 16; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(message.data() + chunk + 4 * i);
            // Words are little-endian whatever the machine: bytes 01 02 03 04 give 0x04030201. The
            // top byte is widened to unsigned first, because as an int its shift could reach the
            // sign bit.
            m[i] = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        }
        uint32_t a = a0, b = b0, c = c0, d = d0;
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            // Each round has its own mixing function and its own order of reading the words. The
            // second starts at word 1 and steps by 5, the third at 5 by 3, the fourth at 0 by 7;
            // these steps share no factor with 16, so a round uses each word once.
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            // Uses the old `a`, so it comes before the registers move along. `b` is changed last
            // because `c` takes its old value.
            f = f + a + table[i] + m[g];
            a = d;
            d = c;
            c = b;
            b = b + RotateLeft(f, kShift[i]);
        }
        // Adding to the values the chunk began with, instead of replacing them, chains the chunks
        // together.
        a0 += a;
        b0 += b;
        c0 += c;
        d0 += d;
    }
    static const char* kHex = "0123456789abcdef";
    std::string hex;
    for (const uint32_t word : {a0, b0, c0, d0}) {
        // The digest is also written low byte first: a word 0x67452301 prints as "01234567".
        for (int i = 0; i < 4; ++i) {
            const unsigned byte = (word >> (8 * i)) & 0xff;
            hex += kHex[byte >> 4];
            hex += kHex[byte & 15];
        }
    }
    return hex;
}

namespace {

// ---------------------------------------------------------------------------------------------
// The store.

struct Target {
    std::string endpoint;  // "http://127.0.0.1:4568", no final '/'
    std::string bucket;
    std::string prefix;  // "" or "hueleaf/" (ends in '/')
    // Part of the signature's scope, so it has to be the region the store expects.
    std::string region = "us-east-1";
    std::string accessKey;
    std::string secretKey;
    // Empty unless the environment gives one; Request then leaves its header out.
    std::string sessionToken;
};

// The outcome of one request. `status` stays 0 when no HTTP response arrived, so `error` has to be
// looked at first, as Problem does.
struct Answer {
    long status = 0;
    std::string body;
    std::string error;  // libcurl's, when nothing came
};

// libcurl may call this several times for one body, so the pieces are appended. Returning anything
// but the number of bytes given would make it abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Letters, digits, "-._~" as they are, '/' too when `keepSlash`; every other byte %XX.
std::string Encode(const std::string& text, bool keepSlash) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // The cast keeps bytes above 127 from reaching isalnum as negative values, which is
        // undefined, and from giving a negative index into kHex. A space becomes %20, and the two
        // UTF-8 bytes C3 A9 become %C3%A9.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~' || (keepSlash && c == '/')) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// One signed request. `body` is sent (PUT) when given.
Answer Request(const Target& target, const std::string& method, const std::string& pathAndQuery,
               const std::vector<std::string>& headers, const std::string* body = nullptr) {
    Answer answer;
    // The handle and the header list below are freed by their owners on every return path.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) {
        answer.error = "libcurl could not start";
        return answer;
    }
    const std::string url = target.endpoint + pathAndQuery;
    // Provider names, region and service for libcurl's signer, such as "aws:amz:us-east-1:s3".
    const std::string sigv4 = "aws:amz:" + target.region + ":s3";
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    // Covers the whole transfer, upload included: two minutes, of which connecting may take ten
    // seconds.
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, 120000L);
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy.get(), CURLOPT_AWS_SIGV4, sigv4.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_USERNAME, target.accessKey.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_PASSWORD, target.secretKey.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &answer.body);
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> list(nullptr, curl_slist_free_all);
    std::vector<std::string> all = headers;
    // The body is not hashed into the signature (the store checks it against its Content-MD5 instead).
    all.push_back("x-amz-content-sha256: UNSIGNED-PAYLOAD");
    if (!target.sessionToken.empty()) all.push_back("x-amz-security-token: " + target.sessionToken);
    // Append returns the list's head, so ownership is released to it and taken back. The list has
    // to live until the transfer is over, because libcurl does not copy it.
    for (const std::string& header : all) list.reset(curl_slist_append(list.release(), header.c_str()));
    if (list) curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, list.get());
    // Setting POSTFIELDS below makes the request a POST; this replaces the method's name, so the
    // body goes out as a PUT.
    curl_easy_setopt(easy.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
    if (body) {
        // libcurl keeps only the pointer, so `body` must outlive the transfer. The explicit size
        // is needed for images: without it the body would end at its first zero byte.
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    const CURLcode code = curl_easy_perform(easy.get());
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &answer.status);
    if (code != CURLE_OK)
        answer.error = std::string(curl_easy_strerror(code)) + (errorText[0] ? ": " : "") + errorText;
    return answer;
}

// Why an answer is not a success, or empty. S3 errors say why in <Code>.
std::string Problem(const Answer& answer) {
    // A transport error comes first, since a transfer can break off after a 200 status has
    // arrived.
    if (!answer.error.empty()) return answer.error;
    // Redirects are not followed, so a 3xx status is a problem too.
    if (answer.status >= 200 && answer.status < 300) return {};
    pugi::xml_document xml;
    std::string code;
    if (xml.load_string(answer.body.c_str())) code = xml.child("Error").child_value("Code");
    // Reads like "HTTP status 403 (AccessDenied)", or just the status when the body is not XML or
    // has no code.
    return "HTTP status " + std::to_string(answer.status) + (code.empty() ? "" : " (" + code + ")");
}

// The ETags (unquoted, lower case) of the objects under the prefix, by key; none on failure.
std::optional<std::map<std::string, std::string>> ListObjects(const Target& target, std::string& why) {
    std::map<std::string, std::string> etags;
    std::string token;
    // The listing comes in pages, each naming the token for the next. The bound ends the loop even
    // if the store keeps handing out tokens.
    for (int page = 0; page < 10000; ++page) {
        std::string query =
            "/" + Encode(target.bucket, false) + "?list-type=2&prefix=" + Encode(target.prefix, false);
        if (!token.empty()) query += "&continuation-token=" + Encode(token, false);
        const Answer answer = Request(target, "GET", query, {});
        why = Problem(answer);
        // None is kept apart from an empty map: an empty map means that nothing is stored yet, and
        // Publish would send everything.
        if (!why.empty()) return std::nullopt;
        pugi::xml_document xml;
        if (!xml.load_string(answer.body.c_str())) {
            why = "the listing is not XML";
            return std::nullopt;
        }
        const pugi::xml_node result = xml.child("ListBucketResult");
        for (const pugi::xml_node object : result.children("Contents")) {
            // The ETag of a multipart upload is not a plain MD5, so it matches no file's hash and
            // that file is sent again.
            std::string etag = object.child_value("ETag");
            if (etag.size() >= 2 && etag.front() == '"' && etag.back() == '"')
                etag = etag.substr(1, etag.size() - 2);
            for (char& c : etag) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            etags[object.child_value("Key")] = etag;
        }
        if (std::string(result.child_value("IsTruncated")) != "true") return etags;
        token = result.child_value("NextContinuationToken");
        if (token.empty()) return etags;
    }
    return etags;
}

// The 16 bytes a hex MD5 stands for, in base64 (a Content-MD5 header's value).
std::string Md5Base64(const std::string& hex) {
    static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    // Two digits make a byte, so `hex` needs an even length and hex digits only; stoi throws on a
    // pair that starts with anything else.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Three bytes make 24 bits, read as four 6-bit digits: 4d 61 6e gives 19, 22, 5, 46, which
        // is "TWFu". A missing byte counts as zero and its digit becomes '='. The 16 bytes of an
        // MD5 leave one over, so the result has 24 characters and ends in "==".
        uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[(group >> 18) & 63];
        out += kDigits[(group >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[group & 63] : '=';
    }
    return out;
}

// What a reader's cache may keep a file for, and its type.
struct Kind {
    std::string contentType;
    std::string cacheControl;
    bool last = false;  // the catalog: sent after everything else
};

// Chooses by the end of the path, case-sensitively, and the first match wins. The catalog's test
// must stay ahead of the general ".json" one, or the catalog would lose its `last` mark and be
// sorted among the other files.
Kind KindOf(const std::string& path) {
    const auto ends = [&](const char* suffix) { return path.ends_with(suffix); };
    // A drawing or image changes only with its entry's version, which the catalog announces.
    constexpr const char* kLong = "public, max-age=604800";
    // A minute, against a week for drawings and images, so that a new catalog is soon noticed.
    constexpr const char* kShort = "public, max-age=60";
    if (ends(".svg")) return {"image/svg+xml", kLong};
    if (ends(".png")) return {"image/png", kLong};
    if (ends("colorings/info.json")) return {"application/json", kShort, true};
    if (ends(".json")) return {"application/json", kShort};
    return {"application/octet-stream", kShort};
}

// None means the file could not be opened or read; an empty file gives an empty string and is
// published as such.
std::optional<std::string> ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return text;
}

// Returns the exit code for bad arguments, so that callers can return the call itself.
int PublishUsage() {
    std::cerr << "usage: hueleaf-catalog publish BUCKET_DIR s3://BUCKET/PREFIX --endpoint URL [--region R]\n"
                 "  credentials: AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY (AWS_SESSION_TOKEN if any)\n";
    return 2;
}

}  // namespace

int Publish(const std::vector<std::string>& args) {
    namespace fs = std::filesystem;
    if (args.size() < 2) return PublishUsage();
    Target target;
    for (size_t i = 2; i < args.size(); ++i) {
        // An option given last, without its value, falls through to the usage text.
        if (args[i] == "--endpoint" && i + 1 < args.size()) {
            target.endpoint = args[++i];
        } else if (args[i] == "--region" && i + 1 < args.size()) {
            target.region = args[++i];
        } else {
            return PublishUsage();
        }
    }
    const std::string& where = args[1];
    if (!where.starts_with("s3://") || where.size() <= 5 ||
        !(target.endpoint.starts_with("http://") || target.endpoint.starts_with("https://"))) {
        return PublishUsage();
    }
    const std::string rest = where.substr(5);
    const size_t slash = rest.find('/');
    target.bucket = rest.substr(0, slash);
    target.prefix = slash == std::string::npos ? "" : rest.substr(slash + 1);
    if (!target.prefix.empty() && target.prefix.back() != '/') target.prefix += '/';
    while (!target.endpoint.empty() && target.endpoint.back() == '/') target.endpoint.pop_back();
    if (target.bucket.empty() || target.region.empty()) return PublishUsage();
    const char* key = std::getenv("AWS_ACCESS_KEY_ID");
    const char* secret = std::getenv("AWS_SECRET_ACCESS_KEY");
    // A variable that is set but empty counts as missing.
    if (!key || !*key || !secret || !*secret) {
        std::cerr << "publish: AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY must be set\n";
        return 1;
    }
    target.accessKey = key;
    target.secretKey = secret;
    if (const char* token = std::getenv("AWS_SESSION_TOKEN")) target.sessionToken = token;

    // Every regular file under the folder, links not followed, in a stable order.
    const fs::path root(args[0]);
    std::error_code ec;
    std::vector<std::string> files;
    // A failed step ends the walk with `ec` set, so a folder that was only partly listed is not
    // published.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->symlink_status(ec).type() == fs::file_type::regular)
            files.push_back(fs::relative(it->path(), root, ec).generic_string());
    }
    if (ec || files.empty()) {
        std::cerr << "publish: no files to publish in " << root.string() << (ec ? ": " + ec.message() : "")
                  << "\n";
        return 1;
    }
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        const bool lastA = KindOf(a).last, lastB = KindOf(b).last;
        // When just one of the two is the catalog, `a` goes first exactly if `b` is the catalog.
        // So "colorings/info.json" follows "images/z.png" despite the alphabet.
        return lastA != lastB ? lastB : a < b;
    });

    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::string why;
    const auto stored = ListObjects(target, why);
    if (!stored) {
        std::cerr << "publish: cannot list s3://" << target.bucket << "/" << target.prefix << " at "
                  << target.endpoint << ": " << why << "\n";
        return 1;
    }
    size_t sent = 0, unchanged = 0;
    uint64_t bytes = 0;
    for (const std::string& file : files) {
        // The hash and the upload use this one copy, so they agree even if the file changes on
        // disk meanwhile.
        const std::optional<std::string> content = ReadWhole(root / file);
        if (!content) {
            std::cerr << "publish: cannot read " << (root / file).string() << "; the catalog is not sent\n";
            return 1;
        }
        const std::string objectKey = target.prefix + file;
        const auto it = stored->find(objectKey);
        const std::string md5 = Md5Hex(*content);
        // Only the content is compared: new Content-Type or Cache-Control rules in KindOf do not
        // reach an object whose bytes stayed the same.
        if (it != stored->end() && it->second == md5) {
            ++unchanged;
            continue;
        }
        const Kind kind = KindOf(file);
        const Answer answer =
            Request(target, "PUT", "/" + Encode(target.bucket, false) + "/" + Encode(objectKey, true),
                    {"Content-Type: " + kind.contentType, "Cache-Control: " + kind.cacheControl,
                     "Content-MD5: " + Md5Base64(md5)},
                    &*content);
        const std::string problem = Problem(answer);
        if (!problem.empty()) {
            std::cerr << "publish: " << objectKey << " was not stored: " << problem
                      << (kind.last ? "" : "; the catalog is not sent") << "\n";
            // Files already sent stay in the store, and the next run finds them unchanged and goes
            // on from there.
            return 1;
        }
        std::cout << "sent " << objectKey << " (" << content->size() << " bytes)\n";
        ++sent;
        bytes += content->size();
    }
    std::cout << "published to s3://" << target.bucket << "/" << target.prefix << ": " << sent << " sent ("
              << bytes << " bytes), " << unchanged << " unchanged\n";
    return 0;
}

}  // namespace hueleaf::catalog_tool
