// Small helpers shared by the ads tests: a main-thread queue the test drains by hand and a
// scratch data folder removed afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/http.h"

namespace hueleaf::test {

// Collects tasks posted from any thread until the test runs them itself, gives each test its own
// folder under the system's temporary one, and reads and writes whole files byte for byte. Tasks
// come in through the closure from Poster() and run on the thread that calls Drain(); the two
// sides meet only in a list guarded by a mutex. The closure holds a plain pointer to the queue, so
// the queue must outlive every copy of it.
class ManualMainQueue {
  public:
    MainThreadPoster Poster() {
        return [this](std::function<void()> task) {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        };
    }
    int Drain() {
        std::vector<std::function<void()>> now;
        {
            // The batch is swapped out under the lock and run after its release, so a task may
            // post again without a deadlock; what it posts waits for the next Drain.
            std::lock_guard lock(mutex_);
            now.swap(tasks_);
        }
        for (auto& task : now) task();
        return static_cast<int>(now.size());
    }

  private:
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& name)
        : path_((std::filesystem::temp_directory_path() /
                 ("hueleaf-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++)))
                    .string()) {
        // Process ids come round again, so a folder left by a killed run may already have this
        // name.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    static inline int counter_ = 0;
    std::string path_;
};

// A file that cannot be opened reads as an empty string.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace hueleaf::test
