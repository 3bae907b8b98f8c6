#include "backends/curl/curl_http.h"

#include <curl/curl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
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

size_t AppendToString(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
    return std::fwrite(data, size, count, static_cast<std::FILE*>(user)) * size;
}

// Options every transfer shares. Only http, https and file URLs are followed.
void SetCommonOptions(CURL* easy, const std::string& url, const CurlHttpSettings& settings, long timeoutMs) {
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
}

std::string TransferError(CURLcode code, const char* detail) {
    std::string text = curl_easy_strerror(code);
    if (detail && detail[0] != '\0') text += std::string(": ") + detail;
    return text;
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
      workers_((GlobalInit(), settings_.workerThreads)) {}

CurlHttpClient::~CurlHttpClient() = default;

HttpResponse CurlHttpClient::Perform(const HttpRequest& request) {
    HttpResponse response;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        response.error = "libcurl could not create a transfer";
        return response;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    SetCommonOptions(easy.get(), request.url, settings_, request.timeoutMs);
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, AppendToString);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &response.body);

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
        response.error = TransferError(code, errorText);
        response.body.clear();
        return response;
    }
    response.ok = true;
    return response;
}

void CurlHttpClient::PerformAsync(HttpRequest request, ResponseDone done) {
    workers_.Post([this, request = std::move(request), done = std::move(done)]() mutable {
        HttpResponse response = Perform(request);
        if (done) postToMain_([done = std::move(done), response = std::move(response)] { done(response); });
    });
}

bool CurlHttpClient::DownloadToFileNow(const std::string& url, const std::string& localPath) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(localPath);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

    const std::string temporary = TemporaryPathFor(localPath);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(temporary.c_str(), "wb"));
    if (!file) {
        Log::Warning("Download failed: cannot write " + temporary);
        return false;
    }
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    char errorText[CURL_ERROR_SIZE] = {};
    CURLcode code = CURLE_FAILED_INIT;
    if (easy) {
        SetCommonOptions(easy.get(), url, settings_, settings_.downloadTimeoutMs);
        curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, file.get());
        code = curl_easy_perform(easy.get());
    }
    const bool flushed = std::fflush(file.get()) == 0 && !std::ferror(file.get());
    file.reset();
    if (code != CURLE_OK || !flushed) {
        Log::Warning("Download failed: " + RedactUrl(url) + ": " +
                     (code != CURLE_OK ? TransferError(code, errorText) : std::string("write error")));
        fs::remove(temporary, ec);
        return false;
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        Log::Warning("Download failed: cannot move the file to " + localPath + ": " + ec.message());
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

void CurlHttpClient::DownloadToFile(const std::string& url, const std::string& localPath, DownloadDone done) {
    workers_.Post([this, url, localPath, done = std::move(done)]() mutable {
        const bool ok = DownloadToFileNow(url, localPath);
        if (done) postToMain_([done = std::move(done), ok] { done(ok); });
    });
}

}  // namespace hueleaf
