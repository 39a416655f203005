#pragma once
// A growable array of plain values (no constructors or destructors to run) for RowStore's
// columns. It grows with realloc, which for large blocks moves the pages instead of copying
// them and touching fresh ones, so a column of a million rows grows without being copied at
// each doubling as a std::vector's would.
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template <typename T>
class RowStoreBuffer {
    static_assert(std::is_trivially_copyable_v<T>, "RowStoreBuffer holds plain values only");

public:
    RowStoreBuffer() = default;
    RowStoreBuffer(const RowStoreBuffer& other) { append(other.begin(), other.end()); }
    RowStoreBuffer(RowStoreBuffer&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    RowStoreBuffer& operator=(const RowStoreBuffer& other)
    {
        if (this != &other) {
            clear();
            append(other.begin(), other.end());
        }
        return *this;
    }
    RowStoreBuffer& operator=(RowStoreBuffer&& other) noexcept
    {
        if (this != &other) {
            std::free(m_data);
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
        }
        return *this;
    }
    ~RowStoreBuffer() { std::free(m_data); }

    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    bool empty() const { return m_size == 0; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }

    void reserve(size_t n)
    {
        if (n <= m_capacity)
            return;
        void* grown = std::realloc(m_data, n * sizeof(T));
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<T*>(grown);
        m_capacity = n;
    }

    void push_back(const T& v)
    {
        if (m_size == m_capacity)
            grow(m_size + 1);
        m_data[m_size++] = v;
    }

    // New elements take fill; a shorter size keeps the capacity.
    void resize(size_t n, const T& fill = T{})
    {
        if (n > m_size) {
            grow(n);
            for (size_t i = m_size; i < n; ++i)
                m_data[i] = fill;
        }
        m_size = n;
    }

    // Appends the values of [first, last), each converted to T.
    template <typename U>
    void append(const U* first, const U* last)
    {
        const size_t n = size_t(last - first);
        if (n == 0)
            return;
        grow(m_size + n);
        if constexpr (std::is_same_v<std::remove_cv_t<U>, T>) {
            std::memcpy(m_data + m_size, first, n * sizeof(T));
        } else {
            for (size_t i = 0; i < n; ++i)
                m_data[m_size + i] = T(first[i]);
        }
        m_size += n;
    }

    void clear() { m_size = 0; }

private:
    // Room for n values, doubling the capacity at least.
    void grow(size_t n)
    {
        if (n > m_capacity)
            reserve(std::max(n, m_capacity < 8 ? size_t(8) : m_capacity * 2));
    }

    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
