// A tiny HTTP/1.1 server on 127.0.0.1 for backend tests. One thread accepts connections and
// answers them one at a time through the handler (which may block, to play a slow server).
// Every answer closes its connection.
//
//     HttpTestServer server([](const HttpTestServer::Request& r) { return HttpTestServer::Reply{200, "{}"};
//     }); curl GET server.Url("/config.json") ... server.Stop();           // connections are refused from
//     now on ("the server is down") server.Start();          // back, on the same port
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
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
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit HttpTestServer(Handler handler);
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

    // A URL on 127.0.0.1 where nothing listens.
    static std::string UnusedUrl(const std::string& path);

  private:
    void Serve(int listener);
    void Answer(int connection);

    mutable std::mutex mutex_;
    Handler handler_;
    std::vector<Request> requests_;
    int port_ = 0;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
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

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Polls `condition` until it holds or about ten seconds pass (then false). For work finishing on
// other threads; the deadline is a safety net for a broken build, not part of what is tested.
bool WaitUntil(const std::function<bool()>& condition);

}  // namespace hueleaf::test
