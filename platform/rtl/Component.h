#pragma once
// The framework's component base: an owner, the loading state, and the window
// handle of windowed components.

#include "platform/kernel/WinTypes.h"

namespace rtl {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TComponent {
public:
    explicit TComponent(TComponent* owner = nullptr) : m_owner(owner) {}
    virtual ~TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* owner() const { return m_owner; }

    // A form marks its components as loading while it applies their stored
    // properties, then calls Loaded on each in creation order.
    bool isLoading() const { return m_loading; }
    void beginLoading() { m_loading = true; }
    virtual void Loaded() { m_loading = false; }

    // Windowed components answer their window; others none.
    virtual bool isWindowed() const { return false; }
    virtual kernel::HWND windowHandle() const { return {}; }

private:
    TComponent* m_owner;
    bool m_loading = false;
};

} // namespace rtl
