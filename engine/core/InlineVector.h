#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <type_traits>

namespace Engine {

/// An ordered list that keeps up to `N` items inside itself and moves to the heap only beyond
/// that (and back once it shrinks to `N` again). Walking a short list reads no memory besides the
/// owner's own: a hierarchy walk over thousands of objects waits on one fetch per object, not two.
/// Items are plain values (pointers, ids); iterators are pointers, invalidated by any change.
template <class T, std::size_t N>
class InlineVector {
    static_assert(std::is_trivially_copyable_v<T> && N > 0);

public:
    InlineVector() = default;
    InlineVector(const InlineVector&) = delete;
    InlineVector& operator=(const InlineVector&) = delete;
    ~InlineVector() {
        if (OnHeap()) delete[] heap;
    }

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    /// Whether the items have moved to the heap (more than `N` of them).
    bool OnHeap() const { return capacity > N; }

    T* data() { return OnHeap() ? heap : local; }
    const T* data() const { return OnHeap() ? heap : local; }
    T* begin() { return data(); }
    T* end() { return data() + count; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + count; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    const T& at(std::size_t i) const {
        if (i >= count) throw std::out_of_range("InlineVector::at");
        return data()[i];
    }
    T& front() { return data()[0]; }
    T& back() { return data()[count - 1]; }
    const T& front() const { return data()[0]; }
    const T& back() const { return data()[count - 1]; }
    operator std::span<const T>() const { return {data(), count}; }

    void push_back(const T& value) { insert(end(), value); }

    T* insert(const T* position, const T& value) {
        const std::size_t at = static_cast<std::size_t>(position - data());
        const T copy = value;  // may live in this list
        if (count == capacity) Grow(capacity * 2);
        T* items = data();
        std::memmove(items + at + 1, items + at, (count - at) * sizeof(T));
        items[at] = copy;
        ++count;
        return items + at;
    }

    T* erase(const T* position) {
        const std::size_t at = static_cast<std::size_t>(position - data());
        T* items = data();
        std::memmove(items + at, items + at + 1, (count - at - 1) * sizeof(T));
        --count;
        if (OnHeap() && count <= N) MoveInline();
        return data() + at;
    }

private:
    void Grow(std::size_t wanted) {
        T* grown = new T[wanted];
        std::copy_n(data(), count, grown);
        if (OnHeap()) delete[] heap;
        heap = grown;
        capacity = static_cast<std::uint32_t>(wanted);
    }

    void MoveInline() {
        T* items = heap;
        std::copy_n(items, count, local);
        delete[] items;
        capacity = N;
    }

    union {
        T local[N];
        T* heap;
    };
    std::uint32_t count = 0;
    std::uint32_t capacity = N;  ///< more than N: the items are on the heap
};

}  // namespace Engine
