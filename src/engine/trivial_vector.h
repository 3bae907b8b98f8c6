// TrivialVector: a growable array of trivially copyable values whose empty state is a constant
// expression, for the tables made before any code runs (`constinit`), which std::vector cannot be
// with every standard library (libc++ 14's constructor is not constexpr). It never gives its
// memory back: the tables that use it live for the whole process.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace hueleaf::detail {

template <class T>
class TrivialVector {
    static_assert(std::is_trivially_copyable_v<T>, "values are moved with memcpy");

  public:
    constexpr TrivialVector() = default;
    TrivialVector(const TrivialVector&) = delete;
    TrivialVector& operator=(const TrivialVector&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }

    void push_back(const T& value) {
        if (size_ == capacity_) Grow();
        data_[size_++] = value;
    }
    void pop_back() { --size_; }
    // Removes the value at `i`, moving the later ones down by one.
    void erase_at(std::size_t i) {
        std::memmove(data_ + i, data_ + i + 1, (size_ - i - 1) * sizeof(T));
        --size_;
    }

  private:
    void Grow() {
        const std::size_t capacity = capacity_ == 0 ? 64 : capacity_ * 2;
        void* grown = std::realloc(static_cast<void*>(data_), capacity * sizeof(T));
        if (!grown) throw std::bad_alloc();
        data_ = static_cast<T*>(grown);
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace hueleaf::detail
