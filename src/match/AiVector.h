// A small vector of trivially copyable elements (pointers, mostly) whose
// storage comes from the match engine's heap, as the engine's lists do.
// Growth doubles the storage; an allocation the heap refuses leaves the
// vector unchanged and the insertion reports false.
#pragma once

#include "match/AiObject.h"

#include <cstring>
#include <type_traits>

template <class T>
class AiVector {
    static_assert(std::is_trivially_copyable_v<T>, "the engine's vectors hold plain values");

public:
    AiVector() = default;
    ~AiVector() { Release(); }
    AiVector(const AiVector&) = delete;
    AiVector& operator=(const AiVector&) = delete;

    int size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    int capacity() const { return m_capacity; }
    T& operator[](int i) { return m_data[i]; }
    const T& operator[](int i) const { return m_data[i]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }

    bool reserve(int count)
    {
        if (count <= m_capacity) {
            return true;
        }
        T* grown = static_cast<T*>(AiAlloc(sizeof(T) * static_cast<std::size_t>(count)));
        if (grown == nullptr) {
            return false;
        }
        if (m_size > 0) {
            std::memcpy(static_cast<void*>(grown), m_data, sizeof(T) * static_cast<std::size_t>(m_size));
        }
        AiFree(m_data);
        m_data = grown;
        m_capacity = count;
        return true;
    }
    bool push_back(const T& value) { return insert(m_size, value); }
    bool insert(int at, const T& value)
    {
        if (at < 0 || at > m_size) {
            return false;
        }
        if (m_size == m_capacity && !reserve(m_capacity == 0 ? 4 : 2 * m_capacity)) {
            return false;
        }
        std::memmove(static_cast<void*>(m_data + at + 1), m_data + at,
                     sizeof(T) * static_cast<std::size_t>(m_size - at));
        m_data[at] = value;
        ++m_size;
        return true;
    }
    void erase(int at)
    {
        if (at < 0 || at >= m_size) {
            return;
        }
        std::memmove(static_cast<void*>(m_data + at), m_data + at + 1,
                     sizeof(T) * static_cast<std::size_t>(m_size - at - 1));
        --m_size;
    }
    // The index of the first element equal to value, -1 when none is.
    int find(const T& value) const
    {
        for (int i = 0; i < m_size; ++i) {
            if (m_data[i] == value) {
                return i;
            }
        }
        return -1;
    }
    bool remove(const T& value)
    {
        const int i = find(value);
        if (i < 0) {
            return false;
        }
        erase(i);
        return true;
    }
    void clear() { m_size = 0; }
    // Empties the vector and gives its storage back to the heap.
    void Release()
    {
        AiFree(m_data);
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

private:
    T* m_data = nullptr;
    int m_size = 0;
    int m_capacity = 0;
};
