// hueleaf-collector OUT_DIR [--port N] [--authorization VALUE] [--max-body-mb N]
//
// A reference collector for the game's analytics batches, on 127.0.0.1: POST any path with a
// batch (JSON or NDJSON, gzip or plain, as docs/analytics-batch.schema.json describes); events are
// kept once per id in OUT_DIR/events-YYYY-MM-DD.ndjson, and the answer (200) says
// {"accepted":N,"duplicates":N,"rejected":N} once they are written. A wrong Authorization (when
// one is set) gets 401, a body that is no batch 400, one too large 413. Prints
// "listening on 127.0.0.1:PORT" when ready; SIGINT or SIGTERM stops it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <list>
#include <string>
#include <thread>

#include "collector_store.h"

namespace {

using hueleaf::collector::EventStore;

// Polled by the accept loop and the connection threads, which wait at most 200 ms at a time and so
// notice it soon after a signal.
std::atomic<bool> stopping{false};  // set by the signal handler

struct Options {
    std::string folder;
    // 0 lets the system pick a free port, which main reads back and prints.
    int port = 0;
    std::string authorization;
    // 16 MiB, applied to the body as sent and again to its unpacked size.
    size_t maxBodyBytes = 16u << 20;
};

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The value of header `name` (lower case) in `head`, or empty.
std::string Header(const std::string& head, const std::string& name) {
    // Lowering works byte by byte, so positions found in the copy hold in `head` too, and the
    // value keeps its case.
    const std::string lower = Lower(head);
    const size_t at = lower.find("\r\n" + name + ":");
    if (at == std::string::npos) return {};
    // Skips the line break, the name and the colon: for "content-length" that is 2 + 14 + 1 = 17
    // characters.
    size_t start = at + 3 + name.size();
    // The last header has no line break after it, because Serve cuts the head before the blank
    // line; `end` is then npos and the value runs to the end.
    const size_t end = head.find("\r\n", start);
    while (start < end && head[start] == ' ') ++start;
    return head.substr(start, end - start);
}

// send may take only part of the data, so it repeats from where it stopped. MSG_NOSIGNAL turns a
// departed client into an error return, where SIGPIPE would end the process.
bool SendAll(int fd, const std::string& data) {
    for (size_t sent = 0; sent < data.size();) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Content-Length tells the client where the answer ends, which it needs when the connection stays
// open for another request.
bool Reply(int fd, int status, const char* reason, const std::string& body, bool keepAlive) {
    return SendAll(
        fd, "HTTP/1.1 " + std::to_string(status) + " " + reason +
                "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                (keepAlive ? "\r\nConnection: keep-alive\r\n\r\n" : "\r\nConnection: close\r\n\r\n") + body);
}

// Reads until `data` holds `size` bytes; false when the client leaves or we stop.
bool ReadUntil(int fd, std::string& data, size_t size, const std::string* untilMark = nullptr) {
    char buffer[65536];
    for (;;) {
        // With a mark, `size` is no target but a limit on how much may arrive before the mark
        // shows up. Bytes read past the goal stay in `data` for the caller.
        if (untilMark ? data.find(*untilMark) != std::string::npos : data.size() >= size) return true;
        if (data.size() > size) return false;  // a head that never ends
        pollfd waiting{fd, POLLIN, 0};
        // The short wait is there for `stopping`; a timeout or an interrupted poll simply goes
        // round again.
        const int ready = ::poll(&waiting, 1, 200);
        if (stopping) return false;
        if (ready <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        data.append(buffer, static_cast<size_t>(n));
    }
}

// Handles one connection on its own thread, request after request, and closes `fd` at the end.
// `data` outlives a single request because a read may already bring the start of the next one. A
// request's body is taken out of `data` before most refusals are sent, so that on a kept
// connection the next head starts in the right place.
void Serve(int fd, const Options& options, EventStore& store) {
    std::string data;
    static const std::string kEnd = "\r\n\r\n";
    while (!stopping) {
        if (!ReadUntil(fd, data, 64 * 1024, &kEnd)) break;
        const size_t headEnd = data.find(kEnd);
        const std::string head = data.substr(0, headEnd);
        data.erase(0, headEnd + 4);
        // Without the header the connection stays open, as is usual in HTTP/1.1.
        const bool keepAlive = Lower(Header(head, "connection")) != "close";
        const std::string lengthText = Header(head, "content-length");
        // A missing length counts as 0; a POST then has an empty body and is answered as no batch.
        const size_t length = lengthText.empty() ? 0 : std::strtoull(lengthText.c_str(), nullptr, 10);
        if (length > options.maxBodyBytes) {
            Reply(fd, 413, "Payload Too Large", R"({"error":"too large"})", false);
            // The body has not been read, so its bytes would be taken for the next request; the
            // connection has to end here.
            break;
        }
        if (!ReadUntil(fd, data, length)) break;
        std::string body = data.substr(0, length);
        data.erase(0, length);
        // The Authorization is compared, never printed.
        if (!head.starts_with("POST ")) {
            if (!Reply(fd, 404, "Not Found", R"({"error":"POST a batch"})", keepAlive) || !keepAlive) break;
            continue;
        }
        // The whole value has to match, scheme and case included; with no value configured the
        // check is skipped.
        if (!options.authorization.empty() && Header(head, "authorization") != options.authorization) {
            if (!Reply(fd, 401, "Unauthorized", R"({"error":"unauthorized"})", keepAlive) || !keepAlive)
                break;
            continue;
        }
        const std::string encoding = Lower(Header(head, "content-encoding"));
        if (encoding == "gzip" || encoding == "deflate") {
            // The size limit above saw only the packed bytes, so it is given again for the
            // unpacked ones. Unpack tells gzip from zlib by the header, which lets one call serve
            // both encodings.
            auto unpacked = hueleaf::collector::Unpack(body, options.maxBodyBytes);
            if (!unpacked) {
                if (!Reply(fd, 400, "Bad Request", R"({"error":"not a gzip stream"})", keepAlive) ||
                    !keepAlive)
                    break;
                continue;
            }
            body = std::move(*unpacked);
        }
        const auto events = hueleaf::collector::ReadBody(body);
        if (!events) {
            if (!Reply(fd, 400, "Bad Request", R"({"error":"not a batch"})", keepAlive) || !keepAlive) break;
            continue;
        }
        const auto added = store.Add(*events);
        if (!added.written) {
            // The client can send the same batch again: events that reached other files before the
            // failure then count as duplicates.
            if (!Reply(fd, 503, "Service Unavailable", R"({"error":"cannot write"})", keepAlive) ||
                !keepAlive)
                break;
            continue;
        }
        const std::string answer = "{\"accepted\":" + std::to_string(added.accepted) +
                                   ",\"duplicates\":" + std::to_string(added.duplicates) +
                                   ",\"rejected\":" + std::to_string(added.rejected) + "}";
        if (!Reply(fd, 200, "OK", answer, keepAlive) || !keepAlive) break;
    }
    ::close(fd);
}

int Usage() {
    std::cerr << "usage: hueleaf-collector OUT_DIR [--port N] [--authorization VALUE] [--max-body-mb N]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue) {
            options.port = std::atoi(argv[++i]);
        } else if (arg == "--authorization" && hasValue) {
            options.authorization = argv[++i];
        } else if (arg == "--max-body-mb" && hasValue) {
            // atof allows fractions: 0.5 gives 524288 bytes.
            options.maxBodyBytes = static_cast<size_t>(std::atof(argv[++i]) * 1048576.0);
        } else if (!arg.starts_with("--") && options.folder.empty()) {
            // Only one folder is taken; a second plain argument or an unknown option leads to the
            // usage text.
            options.folder = arg;
        } else {
            return Usage();
        }
    }
    if (options.folder.empty() || options.port < 0 || options.port > 65535) return Usage();
    // The handler only sets an atomic flag, since little else may be done inside a signal handler.
    std::signal(SIGINT, [](int) { stopping = true; });
    std::signal(SIGTERM, [](int) { stopping = true; });

    // Reads the ids in the existing files before the port opens, so the first batch is already
    // checked against them.
    EventStore store(options.folder);
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Loopback only, so other machines cannot connect.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(options.port));
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 128) != 0) {
        std::cerr << "hueleaf-collector: cannot listen on 127.0.0.1:" << options.port << ": "
                  << std::strerror(errno) << "\n";
        return 1;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    // Uses the port read back from the socket, which matters when 0 was asked for. endl flushes,
    // so a program waiting for this line through a pipe sees it at once.
    std::cout << "listening on 127.0.0.1:" << ntohs(address.sin_port) << " (" << store.Size()
              << " events kept)" << std::endl;

    std::list<std::thread> connections;
    while (!stopping) {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 200) <= 0) continue;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // `fd` is copied, because the loop's variable is gone by the time the thread runs;
        // `options` and `store` are shared by reference and must outlive the threads.
        connections.emplace_back([fd, &options, &store] { Serve(fd, options, store); });
    }
    // Joining before main returns keeps `options` and `store` alive for the threads, and lets a
    // batch being stored finish and be counted in the last line. Destroying an unjoined thread
    // would also terminate the process.
    for (std::thread& connection : connections) connection.join();
    ::close(listener);
    std::cout << "stopped with " << store.Size() << " events" << std::endl;
    return 0;
}
