/*
 * Serves scripted HTTP answers over real loopback sockets. The thread made by Start runs Serve,
 * which accepts connections and hands each to Answer, on the same thread or on a new one. Answer
 * calls AnswerOne for request after request, and Finish closes the connection and takes it off the
 * open count. Blocking waits on sockets are cut into 20 ms polls, so that the threads notice
 * stopping_ and Stop can join them. The handler and the recorded requests are shared under mutex_,
 * while the counters and flags are atomics.
 */
#include "http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

namespace hueleaf::test {

namespace {

const char* StatusText(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 304:
            return "Not Modified";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

bool SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that
        // has hung up into an error return instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

HttpTestServer::HttpTestServer(Handler handler, bool concurrent)
    : handler_(std::move(handler)), concurrent_(concurrent) {
    Start();
}

HttpTestServer::~HttpTestServer() {
    Stop();
}

void HttpTestServer::Start() {
    // A joinable thread means the server is already running, so a second Start does nothing.
    if (thread_.joinable()) return;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    // Lets a restart bind its old port while earlier connections on it still linger in TIME_WAIT.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // port_ is 0 the first time, which asks the system for a free port; a later Start asks for the
    // port noted below.
    address.sin_port = htons(static_cast<uint16_t>(port_));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        throw std::runtime_error("bind/listen on 127.0.0.1 failed");
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listener_ = fd;
    // Has to be cleared before the thread starts, or Serve would return at once after an earlier
    // Stop.
    stopping_ = false;
    thread_ = std::thread([this, fd] { Serve(fd); });
}

void HttpTestServer::Stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    // The accepting thread goes first: it alone adds to connections_, so the loop below then walks
    // a list that no longer changes. The listener is closed last, when nothing polls it any more.
    // A handler that is still blocked holds up these joins until it returns.
    thread_.join();
    for (std::thread& connection : connections_) connection.join();
    connections_.clear();
    ::close(listener_);
    listener_ = -1;
}

std::string HttpTestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpTestServer::Request> HttpTestServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void HttpTestServer::SetHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

std::string HttpTestServer::UnusedUrl(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(UnusedPort()) + path;
}

int HttpTestServer::UnusedPort() {
    // Bind a fresh port, note it and close it again: nothing listens there afterwards.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

void HttpTestServer::Serve(int listener) {
    while (!stopping_) {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0) continue;
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0) continue;
        ++accepted_;
        const int open = ++open_;
        // Raises the maximum to `open` unless it is already as high. A failed exchange reloads
        // `most`, so the test is repeated with the current value: with open 3, a maximum of 2
        // becomes 3 and one of 5 stays.
        for (int most = maxOpen_; open > most && !maxOpen_.compare_exchange_weak(most, open);) {
        }
        if (concurrent_) {
            connections_.emplace_back([this, connection] { Answer(connection); });
        } else {
            // Further clients wait in the listen backlog until this returns.
            Answer(connection);
        }
    }
}

std::string HttpTestServer::Request::Header(const std::string& name) const {
    auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // The colon makes the whole name match: "Content" does not find "Content-Length: 5".
    const std::string wanted = lower(name) + ":";
    size_t at = 0;
    while (at < headers.size()) {
        size_t end = headers.find("\r\n", at);
        if (end == std::string::npos) end = headers.size();
        const std::string line = headers.substr(at, end - at);
        if (lower(line.substr(0, wanted.size())) == wanted) {
            const size_t value = line.find_first_not_of(' ', wanted.size());
            return value == std::string::npos ? std::string() : line.substr(value);
        }
        // Skips the line break. After a last line without one this lies beyond the end, which
        // stops the loop.
        at = end + 2;
    }
    return {};
}

void HttpTestServer::Answer(int connection) {
    // Kept across requests, because one read may already bring the start of the next request.
    std::string data;
    while (AnswerOne(connection, data)) {
        if (!keepAlive_ || stopping_) {
            Finish(connection, Ending::Close);
            return;
        }
    }
}

// On true the connection is still open and the caller decides what follows; on false Finish has
// already closed it, so it must not be touched again.
bool HttpTestServer::AnswerOne(int connection, std::string& data) {
    char buffer[4096];
    size_t headerEnd = std::string::npos;
    size_t contentLength = 0;
    for (;;) {
        // The 4 is the blank line's "\r\n\r\n": with headerEnd 60 and a body of 12, the request is
        // complete at 76 bytes.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) break;
        if (headerEnd == std::string::npos && (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
            std::string headers = data.substr(0, headerEnd);
            for (char& c : headers) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const size_t at = headers.find("content-length:");
            // 15 is the length of "content-length:", and stoul skips the space after it. Without
            // this header the body counts as empty.
            if (at != std::string::npos) contentLength = std::stoul(headers.substr(at + 15));
            // Goes back to the check above before reading, since the body may have arrived
            // together with the headers and waiting for more would then stall.
            continue;
        }
        pollfd waiting{connection, POLLIN, 0};
        // Only a timeout is handled here; a poll error falls through to recv, which reports it. A
        // stop in the middle of a request drops it without recording it.
        if (::poll(&waiting, 1, 20) == 0) {
            if (stopping_) {
                Finish(connection, Ending::Close);
                return false;
            }
            continue;
        }
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) {
            Finish(connection, Ending::Close);
            return false;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    Request request;
    const size_t methodEnd = data.find(' ');
    const size_t pathEnd = data.find(' ', methodEnd + 1);
    request.method = data.substr(0, methodEnd);
    request.path = data.substr(methodEnd + 1, pathEnd - methodEnd - 1);
    request.body = data.substr(headerEnd + 4, contentLength);
    const size_t firstLineEnd = data.find("\r\n");
    // With no header lines the first line break is the one at headerEnd, and headers stays empty.
    if (firstLineEnd < headerEnd)
        request.headers = data.substr(firstLineEnd + 2, headerEnd - firstLineEnd - 2);
    // Removes just this request, leaving any bytes of the next one at the front.
    data.erase(0, headerEnd + 4 + contentLength);

    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the handler runs, so a test can see a request whose answer is still held
        // back.
        requests_.push_back(request);
        // Copied so that it runs outside the lock: a blocking handler then does not block Requests
        // or SetHandler, and replacing it does not disturb a call under way.
        handler = handler_;
    }
    const Reply reply = handler ? handler(request) : Reply{404, ""};
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + StatusText(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    if (!reply.location.empty()) head += "Location: " + reply.location + "\r\n";
    if (reply.announceLength) {
        // An announced length may differ from the body: 100 announced for 10 bytes sent looks to
        // the client like a download cut short.
        head += "Content-Length: " + std::to_string(reply.contentLength.value_or(reply.body.size())) + "\r\n";
    }
    head += reply.extraHeaders;
    // Without an announced length only closing marks the end of the body, so such a connection
    // cannot be reused; nor can one that is to be reset or held.
    const bool keep = keepAlive_ && reply.ending == Ending::Close && reply.announceLength;
    head += keep ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    // Counted before sending, so a client that has the answer finds it included already.
    bytesSent_ += head.size() + reply.body.size();
    if (reply.pieceBytes == 0 && reply.pauseMs == 0) {
        SendAll(connection, head + reply.body);
    } else {
        bool sent = SendAll(connection, head);
        // A pause without a piece size delays the whole body once. With pieces of 4, a body of 10
        // goes out as 4, 4 and 2, with the pause before each. An empty body skips the loop, so a
        // step of 0 does not occur.
        const size_t piece = reply.pieceBytes > 0 ? reply.pieceBytes : reply.body.size();
        for (size_t at = 0; sent && at < reply.body.size(); at += piece) {
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.pauseMs));
            sent = SendAll(connection, reply.body.substr(at, piece));
        }
    }
    if (keep) return true;
    Finish(connection, reply.ending);
    return false;
}

void HttpTestServer::Finish(int connection, Ending ending) {
    if (ending == Ending::Hold) {
        // Silent until the client hangs up (a read of 0 or an error) or the server stops.
        char buffer[256];
        // Whatever the client still sends is read and dropped, as only its hanging up matters
        // here.
        while (!stopping_) {
            pollfd waiting{connection, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            if (::recv(connection, buffer, sizeof buffer, 0) <= 0) break;
        }
    } else if (ending == Ending::Reset) {
        const linger abort{1, 0};  // closing now sends an RST instead of a FIN
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    ::close(connection);
    --open_;
}

bool WaitUntil(const std::function<bool()>& condition) {
    // The steady clock keeps the deadline right when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        // Looked at only after the condition failed, so the condition is tested at least once.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace hueleaf::test
