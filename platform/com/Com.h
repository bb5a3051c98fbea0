#pragma once
// Result codes, the task allocator, per-thread initialisation and reference
// counting of the shell layer's objects.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace com {

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000A);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);

constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}
// An HRESULT that carries a system error code.
constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t code) {
    return code == 0 ? S_OK : static_cast<HRESULT>((code & 0xFFFFu) | 0x80070000u);
}

// The task allocator: blocks that cross component boundaries (id lists, shell
// strings) are allocated here and freed by whoever received them.
void* CoTaskMemAlloc(std::size_t size);
void* CoTaskMemRealloc(void* block, std::size_t size);
void CoTaskMemFree(void* block);
// Number of blocks allocated and not yet freed (for leak checks in tests).
long taskAllocatorOutstanding();

// Per-thread initialisation, counted like the original: the first call on a
// thread returns S_OK, further ones S_FALSE; each needs its CoUninitialize.
HRESULT CoInitialize();
void CoUninitialize();
bool isThreadInitialized();

// Base of reference-counted objects. A new object starts with one reference,
// owned by its creator; Release deletes it at zero.
class IUnknown {
public:
    IUnknown() = default;
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

    unsigned long AddRef() { return ++m_refCount; }
    unsigned long Release() {
        const unsigned long left = --m_refCount;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~IUnknown() = default;

private:
    std::atomic<unsigned long> m_refCount{1};
};

// Holds one reference to an object of the IUnknown family.
template <class T> class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller already owns (for example a new object).
    static ComPtr adopt(T* object) {
        ComPtr p;
        p.m_object = object;
        return p;
    }
    // Adds a reference of its own.
    static ComPtr share(T* object) {
        if (object)
            object->AddRef();
        return adopt(object);
    }
    ComPtr(const ComPtr& other) : m_object(other.m_object) {
        if (m_object)
            m_object->AddRef();
    }
    template <class U> ComPtr(const ComPtr<U>& other) : ComPtr(share(other.get())) {}
    ComPtr(ComPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset() {
        if (T* object = std::exchange(m_object, nullptr))
            object->Release();
    }
    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator==(const ComPtr& other) const { return m_object == other.m_object; }

    // The object as another interface it implements, or empty.
    template <class U> ComPtr<U> query() const {
        return ComPtr<U>::share(dynamic_cast<U*>(m_object));
    }

private:
    T* m_object = nullptr;
};

template <class T, class... Args> ComPtr<T> makeCom(Args&&... args) {
    return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

} // namespace com
