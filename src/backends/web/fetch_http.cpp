/*
 * Runs HTTP requests through emscripten's fetch, blocking on worker threads or asynchronously from
 * the main one. An asynchronous request is copied into a heap Request, which fetch carries as user
 * data until Finished runs its callback and frees it. That callback copies what it needs from the
 * answer and posts the caller's completion through the poster. Downloads also write the body to a
 * side file, check it and rename it into place before the completion is posted.
 */
#include "backends/web/fetch_http.h"

#include <emscripten/fetch.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/log.h"

namespace hueleaf {

// The client holds the strong reference and pending requests hold weak ones, so a failed lock in a
// callback means the client has been destroyed.
struct FetchHttpClient::Shared {
    MainThreadPoster post;
};

namespace {

// One request's attributes and what they point at, alive until the fetch ends.
struct Request {
    std::string url;
    std::string method;
    std::string body;
    std::vector<std::string> headerText;  // name, value, name, value ...
    std::vector<const char*> headers;     // into headerText, ending in null
    // Set for asynchronous requests alone; Finished calls it for success and failure alike.
    std::function<void(emscripten_fetch_t*)> finished;
};

// Leaves `attr` pointing into `request`, which must stay alive and unchanged until the fetch ends.
// A zero or negative timeout becomes 0, meaning no limit.
void Prepare(Request& request, emscripten_fetch_attr_t& attr, long timeoutMs, bool synchronous) {
    emscripten_fetch_attr_init(&attr);
    // The init zeroes the struct, so copying one byte less than the field holds keeps a
    // terminating null even if the method is cut.
    std::strncpy(attr.requestMethod, request.method.c_str(), sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | (synchronous ? EMSCRIPTEN_FETCH_SYNCHRONOUS : 0);
    attr.timeoutMSecs = timeoutMs > 0 ? static_cast<unsigned long>(timeoutMs) : 0;
    request.headers.clear();
    for (const std::string& text : request.headerText) request.headers.push_back(text.c_str());
    request.headers.push_back(nullptr);
    // Taken after the last push_back, since growing the vector may move the array.
    attr.requestHeaders = request.headers.data();
    if (!request.body.empty()) {
        attr.requestData = request.body.data();
        attr.requestDataSize = request.body.size();
    }
}

// The callback still reads the body and headers owned by the fetch, so closing comes last. The
// request has had no other owner since StartAsync released it, so it is deleted here.
void Finished(emscripten_fetch_t* fetch) {
    auto* request = static_cast<Request*>(fetch->userData);
    request->finished(fetch);
    delete request;
    emscripten_fetch_close(fetch);
}

// Starts `request` on this (the main) thread; `finished` runs here when it ends, once.
void StartAsync(std::unique_ptr<Request> request, long timeoutMs) {
    emscripten_fetch_attr_t attr;
    Prepare(*request, attr, timeoutMs, false);
    attr.onsuccess = Finished;
    attr.onerror = Finished;
    Request* raw = request.release();
    attr.userData = raw;
    // The URL is copied by fetch; the attributes' pointers stay valid inside `raw`.
    emscripten_fetch(&attr, raw->url.c_str());
}

// A header of the answer, "" when it sent none.
std::string ResponseHeader(emscripten_fetch_t* fetch, const char* name) {
    // All headers come as one text, scanned line by line; the first line with a matching name
    // wins.
    const size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) return {};
    // The extra byte is for the terminating null the call writes; the resize then drops it.
    std::string all(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, all.data(), all.size());
    all.resize(length);
    const size_t nameLength = std::strlen(name);
    size_t lineStart = 0;
    while (lineStart < all.size()) {
        size_t lineEnd = all.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = all.size();
        std::string line = all.substr(lineStart, lineEnd - lineStart);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The colon must follow the name directly, so "ETag" does not match "ETag-Extra: x". The
        // size test comes first to keep the index inside the line.
        if (line.size() > nameLength && line[nameLength] == ':') {
            bool same = true;
            for (size_t i = 0; i < nameLength && same; ++i)
                same = std::tolower(static_cast<unsigned char>(line[i])) ==
                       std::tolower(static_cast<unsigned char>(name[i]));
            if (same) {
                // For `ETag: "a"` the value search starts at index 5, just past the colon, and
                // skips the space to index 6.
                size_t value = nameLength + 1;
                while (value < line.size() && line[value] == ' ') ++value;
                // A header sent without a value also gives "", so callers cannot tell it from an
                // absent one.
                return line.substr(value);
            }
        }
        lineStart = lineEnd + 1;
    }
    return {};
}

// Copies the body, so the response outlives the fetch. A failed status keeps its body too, next to
// the error text; status 0 means that no HTTP answer came.
HttpResponse ToResponse(emscripten_fetch_t* fetch) {
    HttpResponse response;
    response.status = fetch->status;
    if (fetch->data && fetch->numBytes > 0)
        response.body.assign(fetch->data, static_cast<size_t>(fetch->numBytes));
    response.ok = fetch->status >= 200 && fetch->status < 300;
    if (!response.ok)
        response.error = fetch->status == 0 ? std::string("no answer (offline, or the host refused)")
                                            : "HTTP status " + std::to_string(fetch->status);
    return response;
}

// Copies everything, because an asynchronous fetch outlives the caller's HttpRequest. Headers are
// flattened into alternating names and values, the layout fetch reads.
std::unique_ptr<Request> MakeRequest(const HttpRequest& http) {
    auto request = std::make_unique<Request>();
    request->url = http.url;
    request->method = http.method;
    request->body = http.body;
    for (const auto& [name, value] : http.headers) {
        request->headerText.push_back(name);
        request->headerText.push_back(value);
    }
    return request;
}

// Writes `body` aside, checks it and renames it over `localPath`; fills the result's error.
void PlaceFile(const char* data, size_t size, const std::string& localPath, const FetchDownloadRules& rules,
               FetchDownloadResult& result) {
    const std::filesystem::path folder = std::filesystem::path(localPath).parent_path();
    // A bare file name has no parent folder, so there is nothing to make.
    if (!folder.empty() && !Files::MakeFolders(folder.string())) {
        result.error = "the folder of " + localPath + " cannot be made";
        return;
    }
    // The side file sits in the destination's own folder, which keeps the rename within one file
    // system.
    const std::string aside = localPath + ".download";
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data), size);
    if (!Files::WriteAtomic(aside, bytes)) {
        result.error = "the file cannot be written";
        return;
    }
    // The check reads the side file, so a refused body never touches the existing local file.
    // `refused` separates this case from a failed write.
    if (rules.check) {
        if (std::string why = rules.check(aside); !why.empty()) {
            Files::Remove(aside);
            result.refused = true;
            result.error = std::move(why);
            return;
        }
    }
    std::error_code ec;
    // The error_code overload reports failure without throwing, which leaves room to remove the
    // side file.
    std::filesystem::rename(aside, localPath, ec);
    if (ec) {
        Files::Remove(aside);
        result.error = "the file cannot replace " + localPath + ": " + ec.message();
        return;
    }
    // Reached only after the rename, so ok means the new file is in place.
    result.ok = true;
}

}  // namespace

FetchHttpClient::FetchHttpClient(MainThreadPoster postToMain) : shared_(std::make_shared<Shared>()) {
    shared_->post = std::move(postToMain);
}

// Requests still under way end later; their completions find the client gone and are dropped.
FetchHttpClient::~FetchHttpClient() = default;

HttpResponse FetchHttpClient::Perform(const HttpRequest& request) {
    HttpResponse response;
#if defined(__EMSCRIPTEN_PTHREADS__)
    if (!emscripten_is_main_runtime_thread()) {
        std::unique_ptr<Request> fetchRequest = MakeRequest(request);
        emscripten_fetch_attr_t attr;
        // The synchronous flag makes emscripten_fetch return when the request has ended, so the
        // local `fetchRequest` lives long enough and needs no callback.
        Prepare(*fetchRequest, attr, request.timeoutMs, true);
        emscripten_fetch_t* fetch = emscripten_fetch(&attr, fetchRequest->url.c_str());
        if (!fetch) {
            response.error = "the request could not be made";
            return response;
        }
        // The body must be copied before the close below frees it.
        response = ToResponse(fetch);
        emscripten_fetch_close(fetch);
        return response;
    }
#endif
    response.error = "a blocking request cannot run on the page's main thread";
    Log::Error("HTTP: " + RedactUrl(request.url) + ": " + response.error);
    return response;
}

void FetchHttpClient::PerformAsync(HttpRequest request, ResponseDone done) {
    std::unique_ptr<Request> fetchRequest = MakeRequest(request);
    std::weak_ptr<Shared> owner = shared_;
    fetchRequest->finished = [owner, done = std::move(done)](emscripten_fetch_t* fetch) {
        const std::shared_ptr<Shared> shared = owner.lock();
        if (!shared || !done) return;
        // ToResponse runs now, while the fetch is still open; the posted task carries its own
        // copy.
        shared->post([done, response = ToResponse(fetch)] { done(response); });
    };
    StartAsync(std::move(fetchRequest), request.timeoutMs);
}

// Uses the default rules: no cap, no check and no conditional headers. The detailed result is
// reduced to its ok flag.
void FetchHttpClient::DownloadToFile(const std::string& url, const std::string& localPath,
                                     DownloadDone done) {
    DownloadFile(url, localPath, {}, [done = std::move(done)](const FetchDownloadResult& result) {
        if (done) done(result.ok);
    });
}

void FetchHttpClient::DownloadFile(const std::string& url, const std::string& localPath,
                                   FetchDownloadRules rules, FileDone done) {
    HttpRequest http;
    http.url = url;
    http.timeoutMs = 0;
    // The validators go out only if a local file exists, since a 304 brings no body and would
    // leave nothing to use.
    const bool haveLocal = Files::Exists(localPath);
    if (haveLocal && !rules.ifNoneMatch.empty())
        http.headers.emplace_back("If-None-Match", rules.ifNoneMatch);
    if (haveLocal && !rules.ifModifiedSince.empty())
        http.headers.emplace_back("If-Modified-Since", rules.ifModifiedSince);
    std::unique_ptr<Request> fetchRequest = MakeRequest(http);
    std::weak_ptr<Shared> owner = shared_;
    fetchRequest->finished = [owner, url, localPath, rules = std::move(rules), done = std::move(done),
                              haveLocal](emscripten_fetch_t* fetch) {
        const std::shared_ptr<Shared> shared = owner.lock();
        // With the client gone the answer is dropped before anything is written, so the local file
        // stays as it was.
        if (!shared) return;
        FetchDownloadResult result;
        result.status = fetch->status;
        result.answered = fetch->status != 0;
        result.etag = ResponseHeader(fetch, "ETag");
        result.lastModified = ResponseHeader(fetch, "Last-Modified");
        const size_t size = static_cast<size_t>(fetch->numBytes);
        // A 304 with no local file at the start falls through to the next branch and fails as
        // "HTTP status 304".
        if (fetch->status == 304 && haveLocal) {
            result.ok = true;
            result.notModified = true;
        } else if (fetch->status < 200 || fetch->status >= 300) {
            result.error = fetch->status == 0 ? std::string("no answer (offline, or the host refused)")
                                              : "HTTP status " + std::to_string(fetch->status);
        } else if (rules.maxBytes > 0 && size > rules.maxBytes) {
            // The cap is inclusive: with maxBytes 100, a body of 100 bytes passes and one of 101
            // is refused.
            result.refused = true;
            result.error = "the file has " + std::to_string(size) + " bytes, more than the " +
                           std::to_string(rules.maxBytes) + " allowed";
        } else {
            PlaceFile(fetch->data, size, localPath, rules, result);
        }
        if (!result.ok) Log::Warning("Download " + RedactUrl(url) + " failed: " + result.error);
        // Captures copies, because Finished deletes the request, and this closure with it, right
        // after returning.
        shared->post([done, result] {
            if (done) done(result);
        });
    };
    // The 0 sets no time limit, so a large file on a slow connection is not cut off.
    StartAsync(std::move(fetchRequest), 0);
}

}  // namespace hueleaf
