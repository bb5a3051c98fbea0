#pragma once
// Form storage: a non-visual component on a form that keeps the form's
// placement (position, size, state) and chosen properties of its components in
// an INI file, restores them each time the form is shown and saves them each
// time it closes.
//
// TFormPlacement keeps the placement only; TFormStorage adds StoredProps
// ("Component.Property" entries) and StoredValues (named free values).
//
// The file and section: IniFileName defaults to the executable's name with
// ".INI", bare, so it lives in the configuration folder (platform/profile);
// IniSection defaults to the owner form's class name ("TCommandForm"). The file
// is read once per restore or save and written at the end of a save, in one
// replacement of the file.
//
// The window-message hook of the Windows original has no Qt counterpart:
// MinMaxInfo's tracking sizes become the form's minimum and maximum size,
// PreventResize fixes the size and removes the maximise button; the limits of
// the maximised size and position have no Qt equivalent and are kept only.

#include "platform/profile/Profile.h"
#include "platform/rtl/StringList.h"

#include <QFlags>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace ui {
class TForm;
}

namespace settings {

enum TPlacementOption { fpState = 1, fpPosition = 2, fpActiveControl = 4 };
using TPlacementOptions = QFlags<TPlacementOption>;

struct TWinMinMaxInfo {
    int MaxSizeX = 0, MaxSizeY = 0, MaxPosLeft = 0, MaxPosTop = 0;
    int MinTrackX = 0, MinTrackY = 0, MaxTrackX = 0, MaxTrackY = 0;
    bool isDefault() const {
        return !(MaxSizeX || MaxSizeY || MaxPosLeft || MaxPosTop || MinTrackX || MinTrackY ||
                 MaxTrackX || MaxTrackY);
    }
};

// The screen the placement is kept for: its size in pixels and pixels per inch.
struct TScreenMetrics {
    QSize size;
    int pixelsPerInch = 96;
};

// Show commands of the placement, as kept in the file.
enum : int { kShowHidden = 0, kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3 };
// The placement flag of a minimised MDI child: its icon's place is kept.
enum : int { kPlaceSetMinPosition = 1 };

class TFormPlacement : public QObject {
public:
    // A component owned by `owner` (a form, a control or any QObject).
    explicit TFormPlacement(QObject* owner);
    ~TFormPlacement() override;

    bool Active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    // The file and section in use: the defaults when none was set.
    QString IniFileName() const;
    void setIniFileName(const QString& name) { m_iniFileName = name; }
    QString IniSection() const;
    void setIniSection(const QString& section) { m_iniSection = section; }
    TWinMinMaxInfo MinMaxInfo() const { return m_minMaxInfo; }
    void setMinMaxInfo(const TWinMinMaxInfo& info);
    TPlacementOptions Options() const { return m_options; }
    void setOptions(TPlacementOptions options) { m_options = options; }
    bool PreventResize() const { return m_preventResize; }
    void setPreventResize(bool prevent);
    int Version() const { return m_version; }
    void setVersion(int version) { m_version = version; }

    std::function<void(QObject* sender)> OnSavePlacement;
    std::function<void(QObject* sender)> OnRestorePlacement;

    bool Restored() const { return m_restored; }
    bool Saved() const { return m_saved; }
    bool Destroying() const { return m_destroying; }
    // The window state the last restore chose; an MDI child only records it.
    Qt::WindowState RestoredState() const { return m_restoredState; }
    // Where the window lies when maximised, as kept in "MinMaxPos".
    QPoint MaximizedPosition() const { return m_maxPosition; }

    // Called by the owner once its components are made and set: chains the
    // form's show, close-query and destroy handlers and applies the size limits.
    virtual void Loaded();

    // Restoring and saving on request (raise on a file error).
    void SaveFormPlacement();
    void RestoreFormPlacement();

    // The form this component works on: its owner when that is a form.
    ui::TForm* form() const { return m_form.data(); }

    // Tests replace the screen's size and pixels per inch (empty: the real ones).
    static void setScreenMetricsForTesting(std::function<TScreenMetrics()> metrics);

protected:
    virtual void saveValues(profile::TIniFile& ini);
    virtual void restoreValues(profile::TIniFile& ini);

private:
    QString defaultSection() const;
    void savePlacement(profile::TIniFile& ini);
    void restorePlacement(profile::TIniFile& ini);
    void applyState(int showCommand);
    void adjustMaximizedPosition();
    void applySizeLimits();
    void formShow();
    void formCloseQuery(bool& canClose);
    void formDestroy();

    QPointer<ui::TForm> m_form;
    bool m_active = true;
    QString m_iniFileName;
    QString m_iniSection;
    QString m_defaultSection; // taken when loaded
    TWinMinMaxInfo m_minMaxInfo;
    TPlacementOptions m_options;
    bool m_preventResize = false;
    int m_version = 0;
    bool m_restored = false;
    bool m_saved = false;
    bool m_destroying = false;
    bool m_chained = false;
    // What the placement holds beyond the window's own geometry.
    int m_flags = 0;
    QPoint m_minPosition{-1, -1};
    QPoint m_maxPosition{-1, -1};
    Qt::WindowState m_restoredState = Qt::WindowNoState;
    // The handlers found on the form, run by ours.
    std::function<void()> m_previousShow;
    std::function<void(bool&)> m_previousCloseQuery;
    std::function<void()> m_previousDestroy;
};

class TStoredValues;

// A named free value kept in the form's section.
class TStoredValue {
public:
    QString Name() const { return m_name; }
    // Raises "In der Stringliste sind Duplikate nicht erlaubt" when another
    // value of the collection has the name (ignoring case).
    void setName(const QString& name);
    QVariant Value;
    // When set, the value is kept scrambled with this key.
    QString KeyString;
    // May change the value on its way to and from the file.
    std::function<void(TStoredValue& sender, QVariant& value)> OnSave;
    std::function<void(TStoredValue& sender, QVariant& value)> OnRestore;

private:
    friend class TStoredValues;
    explicit TStoredValue(TStoredValues& owner) : m_owner(owner) {}
    TStoredValues& m_owner;
    QString m_name;
};

class TStoredValues {
public:
    int Count() const { return static_cast<int>(m_values.size()); }
    TStoredValue& operator[](int index) { return *m_values[static_cast<std::size_t>(index)]; }
    // Adds a value; a name already there raises the duplicate error.
    TStoredValue& Add(const QString& name);
    TStoredValue* ValueByName(const QString& name);
    void Clear() { m_values.clear(); }

    // The reversible scrambling of values with a KeyString.
    static QString encode(const QString& text, const QString& key);
    static QString decode(const QString& text, const QString& key);

private:
    friend class TStoredValue;
    void checkUnique(const QString& name, const TStoredValue* except) const;
    std::vector<std::unique_ptr<TStoredValue>> m_values;
};

class TFormStorage : public TFormPlacement {
public:
    explicit TFormStorage(QObject* owner) : TFormPlacement(owner) {}

    // One entry per stored property, "Component.Property"; once loaded each
    // entry's object is the component.
    rtl::TStringList& StoredProps() { return m_storedProps; }
    TStoredValues& StoredValues() { return m_storedValues; }

    // Resolves StoredProps, last entry first: entries that do not parse or
    // name no component are deleted; then the placement's Loaded.
    void Loaded() override;

protected:
    void saveValues(profile::TIniFile& ini) override;
    void restoreValues(profile::TIniFile& ini) override;

private:
    void componentGone(QObject* component);
    // Runs `step(index, component, propertyName)` for each resolved entry of
    // StoredProps; one property that does not convert does not stop the others.
    void forEachStoredProperty(const std::function<void(int, QObject*, const QString&)>& step);

    rtl::TStringList m_storedProps;
    TStoredValues m_storedValues;
};

} // namespace settings
