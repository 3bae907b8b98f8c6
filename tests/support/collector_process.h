// The reference collector (tools/collector) run as a process on 127.0.0.1 for tests and
// benchmarks: started on a folder (and a port, 0: any free one), stopped with SIGTERM.
//
//     test::CollectorProcess collector;
//     collector.Start(HUELEAF_COLLECTOR, folder, 0, {"--authorization", "Bearer x"});
//     post to collector.Url() ...
//     collector.Stop();   // or when it goes out of scope
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace hueleaf::test {

class CollectorProcess {
  public:
    CollectorProcess() = default;
    ~CollectorProcess() { Stop(); }
    CollectorProcess(const CollectorProcess&) = delete;
    CollectorProcess& operator=(const CollectorProcess&) = delete;

    // Starts `tool` and waits for its "listening on 127.0.0.1:PORT" line; Ready() says whether it came.
    void Start(const std::string& tool, const std::string& folder, int port,
               std::vector<std::string> extra = {}) {
        Stop();
        int out[2];
        if (::pipe(out) != 0) return;
        std::vector<std::string> words = {tool, folder, "--port", std::to_string(port)};
        words.insert(words.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        const size_t at = line.rfind("127.0.0.1:");
        port_ = at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 10);
    }
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool Ready() const { return port_ > 0; }
    int Port() const { return port_; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/collect"; }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace hueleaf::test
