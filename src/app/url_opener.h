// UrlOpener: hands URLs to the desktop's opener off the main thread.
//
// SDL's opener (SDL_OpenURL) waits on Linux until xdg-open has handed the URL on, which may be as
// long as the browser stays open; so the opening runs on a worker thread of its own, one URL after
// another, and each completion is posted to the main thread with whether it worked. Once the
// opener is destroyed no completion is posted any more; a worker still waiting for the desktop is
// left to end with the process (it holds nothing of the game's).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace hueleaf {

class UrlOpener {
  public:
    // How one URL is opened (true: something took it); SDL's opener by default.
    using OpenFn = std::function<bool(const std::string& url)>;
    using Poster = std::function<void(std::function<void()>)>;

    static OpenFn SdlOpen();

    UrlOpener(OpenFn open, Poster post);
    ~UrlOpener();
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    // Queues `url` and returns at once; `done` (may be empty) runs through the poster.
    void Open(const std::string& url, std::function<void(bool)> done);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace hueleaf
