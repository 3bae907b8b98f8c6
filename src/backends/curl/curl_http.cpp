#include "backends/curl/curl_http.h"

#include <curl/curl.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/log.h"

namespace hueleaf {

namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Notes when the last byte arrived, and stops a transfer that has received nothing for too long
// or whose client is closing.
struct TransferWatch {
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastByte = Clock::now();
    long stallSeconds = 0;  // 0: never stalls
    const std::atomic<bool>* closing = nullptr;
    bool stalled = false;
    bool closed = false;

    void Received() { lastByte = Clock::now(); }
};

struct BodySink {
    TransferWatch* watch;
    std::string* text = nullptr;  // one of the two
    std::FILE* file = nullptr;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    sink->watch->Received();
    if (sink->text) {
        sink->text->append(data, size * count);
        return size * count;
    }
    return std::fwrite(data, size, count, sink->file) * size;
}

size_t NoteHeader(char*, size_t size, size_t count, void* user) {
    static_cast<TransferWatch*>(user)->Received();
    return size * count;
}

int CheckProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* watch = static_cast<TransferWatch*>(user);
    if (watch->closing && watch->closing->load()) {
        watch->closed = true;
        return 1;
    }
    if (watch->stallSeconds > 0 &&
        TransferWatch::Clock::now() - watch->lastByte >= std::chrono::seconds(watch->stallSeconds)) {
        watch->stalled = true;
        return 1;
    }
    return 0;
}

// Options every transfer shares. Only http, https and file URLs are followed.
void SetCommonOptions(CURL* easy, const std::string& url, const CurlHttpSettings& settings, long timeoutMs,
                      TransferWatch& watch, BodySink& sink, char* errorText) {
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);  // a 404 or 500 is a failure, not a body
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, NoteHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &watch);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, CheckProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // Each transfer has a connection of its own, closed when it ends: the per-host cap then
    // counts open connections too.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
}

// Why a transfer that libcurl ended with `code` failed.
std::string TransferError(CURLcode code, const char* detail, const TransferWatch& watch) {
    if (code == CURLE_ABORTED_BY_CALLBACK && watch.stalled) {
        return "nothing received for " + std::to_string(watch.stallSeconds) + " s";
    }
    if (code == CURLE_ABORTED_BY_CALLBACK && watch.closed) return "the HTTP client was closed";
    std::string text = curl_easy_strerror(code);
    if (detail && detail[0] != '\0') text += std::string(": ") + detail;
    return text;
}

bool IsFileUrl(const std::string& url) {
    static const std::string kScheme = "file://";
    if (url.size() < kScheme.size()) return false;
    for (size_t i = 0; i < kScheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    }
    return true;
}

// For a file:// URL: why it names no readable file, or empty when it does. libcurl would answer a
// folder with an empty body.
std::string LocalFileProblem(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    char* path = nullptr;
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_PATH, &path, CURLU_URLDECODE) != CURLUE_OK) {
        return "not a file URL: " + url;
    }
    const std::string local = path;
    curl_free(path);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(local, ec)) return "no such file: " + local;
    if (::access(local.c_str(), R_OK) != 0) return "cannot read " + local;
    return {};
}

// A name beside `path` that no other download of this process uses.
std::string TemporaryPathFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".part" + std::to_string(getpid()) + "-" + std::to_string(counter.fetch_add(1));
}

}  // namespace

void CurlHttpClient::GlobalInit() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) Log::Error(std::string("libcurl failed to start: ") + curl_easy_strerror(result));
}

CurlHttpClient::CurlHttpClient(CurlHttpSettings settings, MainThreadPoster postToMain)
    : settings_(std::move(settings)),
      postToMain_(std::move(postToMain)),
      workers_((GlobalInit(), settings_.workerThreads), settings_.maxConnectionsPerHost) {}

CurlHttpClient::~CurlHttpClient() {
    closing_ = true;
}

std::string CurlHttpClient::HostKey(const std::string& url) {
    if (IsFileUrl(url)) return "file://";
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return url;
    auto part = [&](CURLUPart which, unsigned flags) {
        char* text = nullptr;
        if (curl_url_get(parsed.get(), which, &text, flags) != CURLUE_OK || !text) return std::string();
        std::string value = text;
        curl_free(text);
        for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return value;
    };
    return part(CURLUPART_SCHEME, 0) + "://" + part(CURLUPART_HOST, 0) + ":" +
           part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

HttpResponse CurlHttpClient::Perform(const HttpRequest& request) {
    return workers_.RunHolding(HostKey(request.url), [&] { return PerformHere(request); });
}

HttpResponse CurlHttpClient::PerformHere(const HttpRequest& request) {
    HttpResponse response;
    if (IsFileUrl(request.url)) {
        response.error = LocalFileProblem(request.url);
        if (!response.error.empty()) return response;
    }
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        response.error = "libcurl could not create a transfer";
        return response;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    TransferWatch watch{.stallSeconds = settings_.stallTimeoutSeconds, .closing = &closing_};
    BodySink sink{.watch = &watch, .text = &response.body};
    SetCommonOptions(easy.get(), request.url, settings_, request.timeoutMs, watch, sink, errorText);

    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    for (const auto& [name, value] : request.headers) {
        const std::string line = name + ": " + value;
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    }
    if (headers) curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
    if (request.method == "POST") {
        curl_easy_setopt(easy.get(), CURLOPT_POST, 1L);
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    }

    const CURLcode code = curl_easy_perform(easy.get());
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &response.status);
    if (code != CURLE_OK) {
        response.error = TransferError(code, errorText, watch);
        response.body.clear();
        return response;
    }
    if (!IsFileUrl(request.url) && (response.status < 200 || response.status >= 300)) {
        response.error = "HTTP status " + std::to_string(response.status);
        response.body.clear();
        return response;
    }
    response.ok = true;
    return response;
}

void CurlHttpClient::PerformAsync(HttpRequest request, ResponseDone done) {
    std::string key = HostKey(request.url);
    workers_.Post({std::move(key),
                   [this, request = std::move(request), done = std::move(done)]() mutable {
                       HttpResponse response = PerformHere(request);
                       if (done) {
                           postToMain_(
                               [done = std::move(done), response = std::move(response)] { done(response); });
                       }
                   },
                   nullptr});
}

FileDownloadResult CurlHttpClient::DownloadFile(const std::string& url, const std::string& localPath) {
    return workers_.RunHolding(HostKey(url), [&] { return DownloadHere(url, localPath); });
}

FileDownloadResult CurlHttpClient::DownloadHere(const std::string& url, const std::string& localPath) {
    namespace fs = std::filesystem;
    FileDownloadResult result;
    auto fail = [&](std::string why) {
        result.error = std::move(why);
        Log::Warning("Download failed: " + RedactUrl(url) + ": " + result.error);
        return result;
    };
    if (IsFileUrl(url)) {
        result.answered = true;  // the folder was there to look in, whatever it holds
        std::string problem = LocalFileProblem(url);
        if (!problem.empty()) return fail(std::move(problem));
    }
    std::error_code ec;
    const fs::path target(localPath);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

    const std::string temporary = TemporaryPathFor(localPath);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.c_str(), "wb"));
    if (!file) return fail("cannot write " + temporary + ": " + std::strerror(errno));

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    char errorText[CURL_ERROR_SIZE] = {};
    TransferWatch watch{.stallSeconds = settings_.stallTimeoutSeconds, .closing = &closing_};
    BodySink sink{.watch = &watch, .file = file.get()};
    CURLcode code = CURLE_FAILED_INIT;
    if (easy) {
        SetCommonOptions(easy.get(), url, settings_, settings_.downloadTimeoutMs, watch, sink, errorText);
        code = curl_easy_perform(easy.get());
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &result.status);
        // The last status received: a redirect to a refused scheme leaves the 3xx here.
        if (result.status > 0) result.answered = true;
    }
    const bool flushed = std::fflush(file.get()) == 0 && !std::ferror(file.get());
    file.reset();

    std::string problem;
    if (code != CURLE_OK) {
        problem = TransferError(code, errorText, watch);
        result.canceled = watch.closed;
    } else if (!IsFileUrl(url) && (result.status < 200 || result.status >= 300)) {
        problem = "HTTP status " + std::to_string(result.status);
    } else if (!flushed) {
        problem = "cannot write " + temporary;
    } else {
        fs::rename(temporary, target, ec);
        if (ec) problem = "cannot move the file to " + localPath + ": " + ec.message();
    }
    if (!problem.empty()) {
        fs::remove(temporary, ec);
        return fail(std::move(problem));
    }
    result.ok = true;
    return result;
}

void CurlHttpClient::DownloadFileAsync(const std::string& url, const std::string& localPath,
                                       std::function<void(const FileDownloadResult&)> done) {
    auto shared = std::make_shared<std::function<void(const FileDownloadResult&)>>(std::move(done));
    auto report = [this, shared](FileDownloadResult result) {
        if (*shared) postToMain_([shared, result = std::move(result)] { (*shared)(result); });
    };
    workers_.Post({HostKey(url), [this, url, localPath, report] { report(DownloadHere(url, localPath)); },
                   [url, report] {
                       FileDownloadResult dropped;
                       dropped.canceled = true;
                       dropped.error =
                           "the HTTP client was closed before the download of " + RedactUrl(url) + " started";
                       report(std::move(dropped));
                   }});
}

void CurlHttpClient::DownloadToFile(const std::string& url, const std::string& localPath, DownloadDone done) {
    workers_.Post({HostKey(url),
                   [this, url, localPath, done = std::move(done)]() mutable {
                       const bool ok = DownloadHere(url, localPath).ok;
                       if (done) postToMain_([done = std::move(done), ok] { done(ok); });
                   },
                   nullptr});
}

}  // namespace hueleaf
