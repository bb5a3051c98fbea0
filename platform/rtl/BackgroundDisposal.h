#pragma once
// Frees what a large structure held on a thread of its own, so that the GUI
// thread goes on at once: a pane that lets go of 300,000 items would
// otherwise spend a good part of its refresh in free(). The thread runs only
// on a core nobody else wants; when four values (two listings) already wait,
// the next is destroyed at once by its caller, so no more than that piles up. Values may
// hold only plain memory (no widget, no Qt object that lives in a thread, no
// open file). All are destroyed by the time the program ends.

#include <memory>
#include <type_traits>
#include <utility>

namespace rtl {

// Below this many items a caller frees at once: the thread is not worth it.
inline constexpr int kBackgroundDisposalThreshold = 16384;

struct Disposable {
    virtual ~Disposable() = default;
};

void disposeInBackground(std::unique_ptr<Disposable> value);

// Destroys `value` (typically a container moved in) on the disposal thread.
template <typename T> void disposeInBackground(T&& value) {
    static_assert(!std::is_lvalue_reference_v<T>, "hand the value over with std::move");
    struct Holder : Disposable {
        explicit Holder(std::decay_t<T>&& v) : held(std::move(v)) {}
        std::decay_t<T> held;
    };
    disposeInBackground(std::unique_ptr<Disposable>(new Holder(std::move(value))));
}

// Returns once every value given so far is destroyed.
void waitForBackgroundDisposals();

} // namespace rtl
