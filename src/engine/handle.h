// Engine objects and weak handles to them.
//
// Every engine object (a GameObject, its Transform, every Component) takes a slot in a process-wide
// table of generations when it is made and frees it, with the generation bumped, when it is
// destroyed. A Handle<T> keeps the pointer together with the slot and the generation it saw; it
// reads as null once the object is gone, so a static `Instance` that outlives its object is safe:
//
//     static Handle<ColoringsManager> Instance;
//     ...
//     if (Instance) Instance->Refresh();
//
// Handles are main-thread values like the objects they name.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "engine/object_pool.h"

namespace hueleaf {

class Object {
  public:
    Object();
    // A copy is a new object: it takes its own slot.
    Object(const Object&);
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    // Engine objects live in the object pools (object_pool.h): objects made one after another
    // lie one after another. Deleting through a base pointer passes the real object's size.
    static void* operator new(std::size_t size) { return detail::AllocateObject(size); }
    static void operator delete(void* object, std::size_t size) noexcept { detail::FreeObject(object, size); }

    // The object's place in the generation table and the generation it holds there.
    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }
    // Whether the (slot, generation) pair still names a live object.
    static bool IsAlive(uint32_t slot, uint32_t generation);

  private:
    uint32_t slot_;
    uint32_t generation_;
};

// A weak reference to an engine object: null once the object is destroyed.
template <class T>
class Handle {
  public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* object) { Assign(object); }
    template <class U>
    requires std::convertible_to<U*, T*> Handle(const Handle<U>& other) { Assign(other.get()); }

    Handle& operator=(T* object) {
        Assign(object);
        return *this;
    }
    Handle& operator=(std::nullptr_t) {
        Assign(nullptr);
        return *this;
    }

    // The object, or null when it has been destroyed (or was never set).
    T* get() const { return ptr_ && Object::IsAlive(slot_, generation_) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { Assign(nullptr); }

    friend bool operator==(const Handle& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
    friend bool operator==(const Handle& a, const T* b) { return a.get() == b; }

  private:
    void Assign(T* object) {
        ptr_ = object;
        if (object) {
            const Object* base = object;
            slot_ = base->slot();
            generation_ = base->generation();
        } else {
            slot_ = 0;
            generation_ = 0;
        }
    }

    T* ptr_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

template <class T>
using WeakRef = Handle<T>;

}  // namespace hueleaf
