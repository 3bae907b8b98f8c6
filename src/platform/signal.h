// Multicast events with move-only scoped connections.
//
//     Signal<bool> availabilityChanged;
//     Connection c = availabilityChanged.Connect([](bool available) { ... });
//     availabilityChanged.Emit(true);   // calls every connected handler, in connection order
//     c.Disconnect();                   // or let `c` go out of scope
//
// A handler may connect or disconnect handlers (itself included) while the signal is emitting:
// handlers connected during an emission first run at the next one, handlers disconnected during it
// are not called any more. A Connection that outlives its Signal disconnects safely (does nothing).
// Single-threaded: a signal and its connections belong to one thread (the main thread).
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace hueleaf {

namespace detail {

// The part of a signal a connection can reach: it outlives the signal while connections hold it.
class SignalSlots {
  public:
    virtual ~SignalSlots() = default;
    virtual void Remove(uint64_t id) = 0;
};

}  // namespace detail

class Connection {
  public:
    Connection() = default;
    Connection(std::weak_ptr<detail::SignalSlots> slots, uint64_t id) : slots_(std::move(slots)), id_(id) {}
    Connection(Connection&& other) noexcept
        : slots_(std::move(other.slots_)), id_(std::exchange(other.id_, 0)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            slots_ = std::move(other.slots_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }

    void Disconnect() {
        if (id_ != 0) {
            if (auto slots = slots_.lock()) slots->Remove(id_);
        }
        slots_.reset();
        id_ = 0;
    }
    bool Connected() const { return id_ != 0 && !slots_.expired(); }

  private:
    std::weak_ptr<detail::SignalSlots> slots_;
    uint64_t id_ = 0;  // 0: not connected
};

template <typename... Args>
class Signal {
  public:
    using Handler = std::function<void(Args...)>;

    Signal() : slots_(std::make_shared<Slots>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Connects `handler`; it stays connected while the returned Connection lives.
    [[nodiscard]] Connection Connect(Handler handler) {
        const uint64_t id = slots_->nextId++;
        slots_->entries.push_back({id, std::make_shared<Handler>(std::move(handler))});
        return Connection(slots_, id);
    }

    // Calls the handlers connected now, in connection order. Holds a reference to the slots so that
    // a handler destroying the signal's owner does not pull the list away underneath the loop.
    void Emit(Args... args) const {
        std::shared_ptr<Slots> keep = slots_;
        std::vector<std::pair<uint64_t, std::weak_ptr<Handler>>> snapshot;
        snapshot.reserve(keep->entries.size());
        for (const Entry& e : keep->entries) snapshot.emplace_back(e.id, e.handler);
        for (auto& [id, weak] : snapshot) {
            if (std::shared_ptr<Handler> handler = weak.lock()) (*handler)(args...);
        }
    }

    bool HasSubscribers() const { return !slots_->entries.empty(); }
    size_t SubscriberCount() const { return slots_->entries.size(); }
    void DisconnectAll() { slots_->entries.clear(); }

  private:
    struct Entry {
        uint64_t id;
        std::shared_ptr<Handler> handler;
    };
    struct Slots : detail::SignalSlots {
        std::vector<Entry> entries;
        uint64_t nextId = 1;
        void Remove(uint64_t id) override {
            entries.erase(
                std::remove_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; }),
                entries.end());
        }
    };
    std::shared_ptr<Slots> slots_;
};

}  // namespace hueleaf
