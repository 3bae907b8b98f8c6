// A tiny HTTP/1.1 server on 127.0.0.1 for backend tests. One thread accepts connections and
// answers them one at a time through the handler (which may block, to play a slow server), or,
// when made concurrent, each on a thread of its own. Every answer closes its connection, unless
// the server keeps connections alive (SetKeepAlive: a connection then serves request after
// request until the client closes it; with a concurrent server only). A reply
// can also play a bad network: a body cut short, a reset, pauses, silence.
//
//     HttpTestServer server([](const HttpTestServer::Request&) { return HttpTestServer::Reply{200, "{}"}; });
//     curl GET server.Url("/config.json") ...
//     server.Stop();    // connections are refused from now on ("the server is down")
//     server.Start();   // back, on the same port
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hueleaf::test {

class HttpTestServer {
  public:
    struct Request {
        std::string method;
        std::string path;
        std::string body;
        std::string headers;  // the header lines as sent, after the request line

        // The value of the first header of this name (any case), or empty.
        std::string Header(const std::string& name) const;
    };
    // How an answer ends once its body (or what is sent of it) is out.
    enum class Ending {
        Close,  // the connection is closed
        Reset,  // the connection is reset (an RST, as from a crashed server)
        Hold,   // the connection stays open and silent until the client leaves or the server stops
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        std::string location{};  // sent as a Location header (a redirect's target) when not empty
        // To play a bad network; by default the whole body goes out at once and the connection closes.
        std::optional<size_t> contentLength = std::nullopt;  // announced length; default: the body's
        size_t pieceBytes = 0;  // the body goes out in pieces of this size (0: one)
        int pauseMs = 0;        // the pause before each piece
        Ending ending = Ending::Close;
        bool announceLength = true;     // false: no Content-Length; the body ends when the connection does
        std::string extraHeaders = {};  // whole header lines ("Content-Encoding: gzip\r\n"), sent as they are
    };
    using Handler = std::function<Reply(const Request&)>;

    // `concurrent`: every connection is answered on a thread of its own, at once.
    explicit HttpTestServer(Handler handler, bool concurrent = false);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Listens again on the port it had (a fresh one the first time).
    void Start();
    // Closes the listener and waits for the answer under way.
    void Stop();

    int Port() const { return port_; }
    std::string Url(const std::string& path) const;
    std::vector<Request> Requests() const;
    void SetHandler(Handler handler);
    // Connections accepted and not yet closed, now and at most so far.
    int OpenConnections() const { return open_; }
    int MaxOpenConnections() const { return maxOpen_; }
    // Connections accepted since the server was made.
    int AcceptedConnections() const { return accepted_; }
    // Bytes of answers (status lines, headers and bodies) sent since the server was made.
    uint64_t BytesSent() const { return bytesSent_; }
    void SetKeepAlive(bool keepAlive) { keepAlive_ = keepAlive; }

    // A URL on 127.0.0.1 where nothing listens, and its port.
    static std::string UnusedUrl(const std::string& path);
    static int UnusedPort();

  private:
    void Serve(int listener);
    void Answer(int connection);
    // Reads and answers one request; false when the connection is done with.
    bool AnswerOne(int connection, std::string& data);
    void Finish(int connection, Ending ending);

    mutable std::mutex mutex_;
    Handler handler_;
    std::vector<Request> requests_;
    int port_ = 0;
    int listener_ = -1;
    const bool concurrent_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> open_{0};
    std::atomic<int> maxOpen_{0};
    std::atomic<int> accepted_{0};
    std::atomic<uint64_t> bytesSent_{0};
    std::atomic<bool> keepAlive_{false};
    std::thread thread_;
    std::vector<std::thread> connections_;  // concurrent answers; only the accepting thread adds
};

// Holds a handler (a slow server) until the test opens it. Open before the server stops.
class Gate {
  public:
    void Wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

    // Opens the gate when it goes out of scope. Made after the server, it lets a test that fails
    // before its own Open still stop the server.
    class OpenOnExit {
      public:
        explicit OpenOnExit(Gate& gate) : gate_(gate) {}
        ~OpenOnExit() { gate_.Open(); }
        OpenOnExit(const OpenOnExit&) = delete;
        OpenOnExit& operator=(const OpenOnExit&) = delete;

      private:
        Gate& gate_;
    };

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Polls `condition` until it holds or about ten seconds pass (then false). For work finishing on
// other threads; the deadline is a safety net for a broken build, not part of what is tested.
bool WaitUntil(const std::function<bool()>& condition);

}  // namespace hueleaf::test
