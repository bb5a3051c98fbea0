#pragma once
// The base of the shell components that are no controls (the change notifier,
// the shell link): a component with an `Enabled` switch, read and written
// through overridable accessors.

#include "platform/rtl/Component.h"

class TDadBaseComponent : public rtl::TComponent {
public:
    explicit TDadBaseComponent(rtl::TComponent* owner = nullptr) : rtl::TComponent(owner) {}

    bool Enabled() const { return GetEnabled(); }
    void setEnabled(bool value) { SetEnabled(value); }

protected:
    virtual bool GetEnabled() const { return m_enabled; }
    // The base only stores the flag; components act on it in their override.
    virtual void SetEnabled(bool value) { m_enabled = value; }

private:
    bool m_enabled = true;
};
