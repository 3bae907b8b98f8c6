// A catalog bucket folder served over HTTP on 127.0.0.1 for the executable's runs: every file of
// the folder under /bucket/, "404 Not Found" for anything else; requests are answered at once
// (the game downloads several files together).
//
//     test::HttpTestServer server(ServeBucket(kBucket));
//     Run("--bucket '" + server.Url("/bucket/") + "'");
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/catalog_records.h"
#include "http_test_server.h"

namespace hueleaf {

// The whole of a file; empty when it is missing.
inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The entries of a bucket folder's catalog, in catalog order; none when it does not parse.
inline std::vector<ColoringItemData> BucketEntries(const std::string& folder) {
    const std::optional<ColoringPack> pack =
        ColoringPack::FromJson(ReadWholeFile(folder + "/colorings/info.json"));
    return pack ? pack->colorings : std::vector<ColoringItemData>{};
}

inline test::HttpTestServer::Handler ServeBucket(std::string folder) {
    return [folder = std::move(folder)](const test::HttpTestServer::Request& request) {
        const std::string prefix = "/bucket/";
        const std::string body = request.path.starts_with(prefix)
                                     ? ReadWholeFile(folder + "/" + request.path.substr(prefix.size()))
                                     : "";
        if (body.empty()) return test::HttpTestServer::Reply{404, "<h1>Not here</h1>", "text/html"};
        return test::HttpTestServer::Reply{200, body, "application/octet-stream"};
    };
}

}  // namespace hueleaf
