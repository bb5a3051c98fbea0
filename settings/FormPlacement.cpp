/*
 * Saves and restores a form's window placement, and optionally chosen component properties and
 * named values, in an INI section. Loaded hooks the form's OnShow, OnCloseQuery and OnDestroy
 * handlers and keeps the previous ones to chain to. Showing restores; a permitted close, or
 * destruction when nothing was saved since the last restore, saves. Placement is stored under keys
 * suffixed with the screen size plus plain fallback keys, and is moved back onto a screen when
 * restored. TFormStorage extends this through the saveValues and restoreValues hooks, storing
 * "Component.Property" entries through TPropsStorage and TStoredValues entries, which are
 * XOR-coded when they have a key.
 */
#include "settings/FormPlacement.h"

#include "platform/kernel/PathMapping.h"
#include "platform/ui/Application.h"
#include "platform/ui/Components.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Guard.h"
#include "platform/ui/SystemMetrics.h"
#include "settings/IniStorage.h"
#include "settings/PropsStorage.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <optional>

namespace settings {

namespace {
// A function-local static, so tests can replace the screen metrics without any global
// initialisation order issues.
std::function<TScreenMetrics()>& screenMetricsOverride() {
    static std::function<TScreenMetrics()> metrics;
    return metrics;
}

// With no widget the primary screen is used; with no screen at all, default-constructed metrics
// are returned.
TScreenMetrics screenMetrics(const QWidget* widget) {
    if (screenMetricsOverride())
        return screenMetricsOverride()();
    const QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    return {screen->geometry().size(), qRound(screen->logicalDotsPerInch())};
}

QString className(const QObject* object) {
    const QString name = QString::fromLatin1(object->metaObject()->className());
    // Drops any namespace qualifier, so "a::b::Form" becomes "Form".
    return name.mid(name.lastIndexOf(u':') + 1);
}

bool isForm(const QObject* object) {
    return object && object->isWidgetType() && static_cast<const QWidget*>(object)->isWindow();
}

// Four numbers separated by commas or blanks; a missing or malformed one
// keeps its default.
void readNumbers(const QString& text, int (&numbers)[4]) {
    // Values are taken by position. "10, 20 300 400" fills all four, while "10,x,30" keeps the
    // default in the second slot and puts 30 in the third, because a bad part does not shift later
    // ones.
    const QStringList parts =
        text.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        const int number = parts[i].toInt(&ok);
        if (ok)
            numbers[i] = number;
    }
}

QString fourNumbers(int a, int b, int c, int d) {
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

QMargins frameMargins(const QWidget* form) {
    const QRect inner = form->geometry();
    const QRect outer = form->frameGeometry();
    // The frame thickness on each side, found as the difference between the frame geometry and the
    // client geometry.
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// The normal (restored) window rectangle with its frame.
QRect normalFrameRect(const QWidget* form) {
    const QRect inner =
        form->isMinimized() || form->isMaximized() ? form->normalGeometry() : form->geometry();
    return inner.marginsAdded(frameMargins(form));
}

// The state a show command asks for; nothing for a command that says nothing.
std::optional<Qt::WindowState> stateOfShowCommand(int command) {
    // Only these command numbers name a state; 1, 5 and 9 give the normal state, 2, 6 and 7
    // minimised, and 3 maximised.
    switch (command) {
    case 1:
    case 5:
    case 9:
        return Qt::WindowNoState;
    case 2:
    case 6:
    case 7:
        return Qt::WindowMinimized;
    case 3:
        return Qt::WindowMaximized;
    default:
        return std::nullopt;
    }
}

bool isMainForm(const QWidget* form) {
    const ui::TApplication* application = ui::TApplication::instance();
    return application && application->MainForm() == form;
}

bool hasMainForm() {
    const ui::TApplication* application = ui::TApplication::instance();
    return application && application->MainForm();
}

int showCommandOf(const QWidget* form) {
    // Hidden takes precedence over minimised, and minimised over maximised.
    if (!form->isVisible())
        return kShowHidden;
    if (form->isMinimized())
        return kShowMinimized;
    return form->isMaximized() ? kShowMaximized : kShowNormal;
}

// A rectangle that lies on no screen is moved onto the screen nearest to it.
QRect ontoScreen(QRect rect) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return rect;
    const QScreen* nearest = nullptr;
    qint64 best = LLONG_MAX;
    for (const QScreen* screen : screens) {
        const QRect area = screen->availableGeometry();
        // A rectangle that touches any available screen area is left as it is.
        if (area.intersects(rect))
            return rect;
        // Distance is measured from the rectangle's centre to the nearest point of each area, with
        // zero on an axis where the centre lies inside the area.
        const QPoint c = rect.center();
        const qint64 dx =
            c.x() < area.left() ? area.left() - c.x() : std::max(0, c.x() - area.right());
        const qint64 dy =
            c.y() < area.top() ? area.top() - c.y() : std::max(0, c.y() - area.bottom());
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = screen;
        }
    }
    const QRect area = nearest->availableGeometry();
    // Clamps the rectangle inside the nearest area, or to its left and top edge if it is wider or
    // taller than the area. For an area from 0 to 1919 and a 300-wide rectangle at left 2000, the
    // left edge becomes 1920 - 300 = 1620.
    rect.moveLeft(std::clamp(rect.left(), area.left(),
                             std::max(area.left(), area.right() + 1 - rect.width())));
    rect.moveTop(std::clamp(rect.top(), area.top(),
                            std::max(area.top(), area.bottom() + 1 - rect.height())));
    return rect;
}
} // namespace

void TFormPlacement::setScreenMetricsForTesting(std::function<TScreenMetrics()> metrics) {
    screenMetricsOverride() = std::move(metrics);
}

TFormPlacement::TFormPlacement(QObject* owner) : QObject(owner) {
    // Null when the owner is not a TForm, in which case placement and handler hooking do nothing.
    m_form = dynamic_cast<ui::TForm*>(owner);
    // Only a top-level window owner saves state and position by default.
    if (isForm(owner))
        m_options = TPlacementOptions(fpState) | fpPosition;
}

TFormPlacement::~TFormPlacement() {
    // Give the form its handlers back, unless the form is going away itself.
    if (m_chained && m_form) {
        m_form->OnShow = m_previousShow;
        m_form->OnCloseQuery = m_previousCloseQuery;
        m_form->OnDestroy = m_previousDestroy;
    }
}

QString TFormPlacement::IniFileName() const {
    if (!m_iniFileName.isEmpty())
        return m_iniFileName;
    const QString module = kernel::GetModuleFileNameW();
    QString name = module.mid(module.lastIndexOf(u'\\') + 1);
    // Falls back to the executable's file name when the module path gives no name.
    if (name.isEmpty())
        name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // dot > 0 strips an extension such as "tool.exe" to give "tool.INI", but keeps a name that
    // only starts with a dot whole.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    return name + QStringLiteral(".INI");
}

QString TFormPlacement::IniSection() const {
    if (!m_iniSection.isEmpty())
        return m_iniSection;
    // An explicit section wins; otherwise the section captured in Loaded is used, and it is
    // recomputed only if that is empty.
    return m_defaultSection.isEmpty() ? defaultSection() : m_defaultSection;
}

QString TFormPlacement::defaultSection() const {
    const QObject* owner = parent();
    if (!owner)
        return {};
    if (isForm(owner))
        return className(owner);
    // A widget owner's section is its window's class name with the widget's objectName appended,
    // without a separator; a non-widget child of a form uses a dot.
    if (owner->isWidgetType())
        return className(static_cast<const QWidget*>(owner)->window()) + owner->objectName();
    if (isForm(owner->parent()))
        return className(owner->parent()) + u'.' + owner->objectName();
    return owner->objectName();
}

void TFormPlacement::setMinMaxInfo(const TWinMinMaxInfo& info) {
    m_minMaxInfo = info;
    // Limits are applied at once only after Loaded has hooked the form; before that, Loaded
    // applies them itself.
    if (m_chained)
        applySizeLimits();
}

void TFormPlacement::setPreventResize(bool prevent) {
    m_preventResize = prevent;
    if (m_chained)
        applySizeLimits();
}

void TFormPlacement::applySizeLimits() {
    if (!m_form)
        return;
    // Minimum limits only raise the form's existing minimum, never lower it.
    if (m_minMaxInfo.MinTrackX > 0 || m_minMaxInfo.MinTrackY > 0)
        m_form->setMinimumSize(std::max(m_minMaxInfo.MinTrackX, m_form->minimumWidth()),
                               std::max(m_minMaxInfo.MinTrackY, m_form->minimumHeight()));
    if (m_minMaxInfo.MaxTrackX > 0)
        m_form->setMaximumWidth(m_minMaxInfo.MaxTrackX);
    if (m_minMaxInfo.MaxTrackY > 0)
        m_form->setMaximumHeight(m_minMaxInfo.MaxTrackY);
    if (m_preventResize) {
        // Freezes the current size and removes the maximise button.
        m_form->setFixedSize(m_form->size());
        m_form->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    }
}

void TFormPlacement::Loaded() {
    // While the form is destroyed its class is no longer its own, so the
    // section is taken now, when the form is whole.
    m_defaultSection = defaultSection();
    // m_chained stops a second Loaded from hooking twice and chaining to its own handlers.
    if (!m_form || m_chained)
        return;
    m_previousShow = m_form->OnShow;
    m_previousCloseQuery = m_form->OnCloseQuery;
    m_previousDestroy = m_form->OnDestroy;
    // The lambdas capture this, so the handlers must be given back (destructor) or dropped
    // (formDestroy) before this object goes away.
    m_form->OnShow = [this] { formShow(); };
    m_form->OnCloseQuery = [this](bool& canClose) { formCloseQuery(canClose); };
    m_form->OnDestroy = [this] { formDestroy(); };
    m_chained = true;
    if (!m_minMaxInfo.isDefault() || m_preventResize)
        applySizeLimits();
}

void TFormPlacement::formShow() {
    // Placement is restored before the form's own OnShow runs, so that handler sees the restored
    // geometry.
    if (m_active)
        ui::guarded([this] { RestoreFormPlacement(); });
    if (m_previousShow)
        m_previousShow();
}

void TFormPlacement::formCloseQuery(bool& canClose) {
    // The previous handler runs first and may veto the close; placement is saved only if closing
    // is still allowed.
    if (m_previousCloseQuery)
        m_previousCloseQuery(canClose);
    if (canClose && m_active && m_form)
        ui::guarded([this] { SaveFormPlacement(); });
}

void TFormPlacement::formDestroy() {
    // Saves unless a save already happened since the last restore, for example in formCloseQuery.
    // m_destroying makes savePlacement record Visible as "1".
    if (m_active && !m_saved) {
        m_destroying = true;
        ui::guarded([this] { SaveFormPlacement(); });
        m_destroying = false;
    }
    if (m_previousDestroy)
        m_previousDestroy();
    m_chained = false; // the form goes away with its handlers
}

void TFormPlacement::SaveFormPlacement() {
    // A form never shown has nothing to keep.
    if (!m_restored && m_active)
        return;
    profile::TIniFile ini(IniFileName());
    IniWriteInteger(ini, IniSection(), QStringLiteral("FormVersion"), m_version);
    savePlacement(ini);
    saveValues(ini);
    // The file is written before the callback, and m_saved is set only after a save that got this
    // far.
    ini.UpdateFile();
    if (OnSavePlacement)
        OnSavePlacement(this);
    m_saved = true;
}

void TFormPlacement::savePlacement(profile::TIniFile& ini) {
    if (!m_form)
        return;
    const QString section = IniSection();
    if (m_options & (TPlacementOptions(fpState) | fpPosition)) {
        const TScreenMetrics metrics = screenMetrics(m_form);
        // The screen size suffix, e.g. "(1920x1080)", lets each screen size keep its own position.
        const QString suffix =
            QStringLiteral("(%1x%2)").arg(metrics.size.width()).arg(metrics.size.height());
        const QRect normal = normalFrameRect(m_form);
        const QString minMax =
            fourNumbers(m_minPosition.x(), m_minPosition.y(), m_maxPosition.x(), m_maxPosition.y());
        const QString norm =
            fourNumbers(normal.left(), normal.top(), normal.left() + normal.width(),
                        normal.top() + normal.height());
        // A minimised MDI child keeps its icon's place.
        const bool minimizedChild = m_form->FormStyle() == ui::fsMDIChild && m_form->isMinimized();
        // A minimised MDI child also stores kPlaceSetMinPosition in its flags.
        IniWriteInteger(ini, section, QStringLiteral("Flags"),
                        minimizedChild ? m_flags | kPlaceSetMinPosition : m_flags);
        const ui::TApplication* application = ui::TApplication::instance();
        // When the main form stands for a minimised program, the program's state is stored rather
        // than the form's own.
        const bool programMinimized = isMainForm(m_form) && application && application->Minimized();
        IniWriteInteger(ini, section, QStringLiteral("ShowCmd"),
                        programMinimized ? kShowMinimized : showCommandOf(m_form));
        IniWriteInteger(ini, section, QStringLiteral("PixelsPerInch"), metrics.pixelsPerInch);
        IniWriteString(ini, section, QStringLiteral("MinMaxPos") + suffix, minMax);
        // Each position is written twice: under the screen-specific key and under a plain key that
        // restorePlacement falls back to on a screen of another size.
        IniWriteString(ini, section, QStringLiteral("MinMaxPos"), minMax);
        IniWriteString(ini, section, QStringLiteral("NormPos") + suffix, norm);
        IniWriteString(ini, section, QStringLiteral("NormPos"), norm);
        IniWriteString(ini, section, QStringLiteral("Visible"),
                       m_destroying ? QStringLiteral("1") : QStringLiteral("0"));
    }
    if (m_options & fpActiveControl) {
        const QWidget* focus = m_form->focusWidget();
        IniWriteString(ini, section, QStringLiteral("ActiveControl"),
                       focus ? focus->objectName() : QString());
    }
}

void TFormPlacement::RestoreFormPlacement() {
    // Clearing m_saved lets the next close or destroy save again.
    m_saved = false;
    profile::TIniFile ini(IniFileName());
    const QString section = IniSection();
    // A missing FormVersion reads as 0, so with m_version above zero such a section restores
    // nothing. Older versions are ignored the same way, yet the form still counts as restored
    // below.
    if (IniReadInteger(ini, section, QStringLiteral("FormVersion"), 0) >= m_version) {
        restorePlacement(ini);
        restoreValues(ini);
        m_restored = true;
        if (OnRestorePlacement)
            OnRestorePlacement(this);
        if (m_form && (m_options & fpActiveControl)) {
            const QString name =
                IniReadString(ini, section, QStringLiteral("ActiveControl"), QString());
            // The focus goes back to the saved control only if it still exists, is enabled and can
            // take focus.
            auto* control = qobject_cast<QWidget*>(ui::FindComponent(m_form, name));
            if (control && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
                control->setFocus();
        }
    }
    m_restored = true;
    // Runs even when nothing was read, so the maximised position always reflects the current
    // border style.
    adjustMaximizedPosition();
}

void TFormPlacement::restorePlacement(profile::TIniFile& ini) {
    if (!m_form)
        return;
    const QString section = IniSection();
    const TScreenMetrics metrics = screenMetrics(m_form);
    const QString suffix =
        QStringLiteral("(%1x%2)").arg(metrics.size.width()).arg(metrics.size.height());
    // The screen's own key first, else the plain one.
    const auto readPosition = [&](const QString& key) -> std::optional<QString> {
        for (const QString& name : {key + suffix, key})
            if (ini.ValueExists(section, name))
                return IniReadString(ini, section, name, QString());
        return std::nullopt;
    };
    if (m_options & fpPosition) {
        // Without a saved value the current flags are kept.
        m_flags = IniReadInteger(ini, section, QStringLiteral("Flags"), m_flags);
        if (const std::optional<QString> text = readPosition(QStringLiteral("MinMaxPos"))) {
            int numbers[4] = {0, 0, 0, 0};
            readNumbers(*text, numbers);
            m_minPosition = {numbers[0], numbers[1]};
            m_maxPosition = {numbers[2], numbers[3]};
        }
        if (const std::optional<QString> text = readPosition(QStringLiteral("NormPos"))) {
            const QRect current = normalFrameRect(m_form);
            // The current normal rectangle is the default, so a short or malformed saved entry
            // changes only the numbers it does supply.
            int numbers[4] = {current.left(), current.top(), current.left() + current.width(),
                              current.top() + current.height()};
            readNumbers(*text, numbers);
            const int pixelsPerInch = IniReadInteger(ini, section, QStringLiteral("PixelsPerInch"),
                                                     metrics.pixelsPerInch);
            // A rectangle saved at another pixel density is ignored entirely.
            if (pixelsPerInch == metrics.pixelsPerInch) {
                const bool sizeable = m_form->minimumSize() != m_form->maximumSize();
                // A fixed-size form only moves: its saved right and bottom edges are recomputed
                // from the current size.
                if (!sizeable) { // keeps its size at the saved place
                    numbers[2] = numbers[0] + current.width();
                    numbers[3] = numbers[1] + current.height();
                }
                // An empty or inverted saved rectangle is ignored.
                if (numbers[0] < numbers[2]) {
                    // A centred position would override the saved place, so it is switched to
                    // designed placement.
                    if (m_form->Position() == ui::poScreenCenter ||
                        m_form->Position() == ui::poDesktopCenter)
                        m_form->setPosition(ui::poDesigned);
                    // The saved right and bottom edges are exclusive, so 1 is subtracted.
                    // "100,50,900,650" gives an 800x600 rectangle.
                    const QRect outer = ontoScreen(QRect(QPoint(numbers[0], numbers[1]),
                                                         QPoint(numbers[2] - 1, numbers[3] - 1)));
                    // The form centres itself only when it is made, so placing it
                    // here is all that designed placement needs.
                    if (sizeable)
                        m_form->resize(outer.size().shrunkBy(frameMargins(m_form)));
                    m_form->move(outer.topLeft());
                }
            }
        }
    }
    if (m_options & fpState)
        applyState(IniReadInteger(ini, section, QStringLiteral("ShowCmd"), kShowHidden));
    m_form->update();
}

void TFormPlacement::applyState(int showCommand) {
    Qt::WindowState state = Qt::WindowNoState;
    if (const std::optional<Qt::WindowState> asked = stateOfShowCommand(showCommand)) {
        state = *asked;
    } else {
        // Nothing kept: a program's first window opens maximised when it is an
        // MDI frame or lets the system choose its place.
        const bool firstWindow = isMainForm(m_form) || !hasMainForm();
        const bool systemPlaced =
            m_form->FormStyle() == ui::fsNormal && m_form->Position() == ui::poDefault;
        // Example: a normal-style main form with default position and no saved state opens
        // maximised.
        if (firstWindow && (m_form->FormStyle() == ui::fsMDIForm || systemPlaced))
            state = Qt::WindowMaximized;
    }
    // Recorded even for an MDI child, whose state is applied later by its frame and not here.
    m_restoredState = state;
    if (m_form->FormStyle() == ui::fsMDIChild)
        return; // its frame applies the state when it arranges its children
    if (state == Qt::WindowMinimized && isMainForm(m_form)) {
        // The main window comes back normal and the program goes to the task
        // bar once the form is shown.
        m_form->setWindowState(Qt::WindowNoState);
        // Queued, so the program is minimised only after the current show has finished.
        QMetaObject::invokeMethod(
            qApp,
            [] {
                if (ui::TApplication* application = ui::TApplication::instance())
                    application->Minimize();
            },
            Qt::QueuedConnection);
        return;
    }
    m_form->setWindowState(state);
}

void TFormPlacement::adjustMaximizedPosition() {
    // A maximised window lies with its frame outside the screen.
    if (!m_form || !m_minMaxInfo.isDefault() || m_preventResize)
        return;
    int frameX = 0;
    int frameY = 0;
    switch (m_form->BorderStyle()) {
    case ui::bsSingle:
    case ui::bsToolWindow:
        frameX = ui::GetSystemMetrics(ui::SM_CXBORDER);
        frameY = ui::GetSystemMetrics(ui::SM_CYBORDER);
        break;
    case ui::bsSizeable:
    case ui::bsSizeToolWin:
        frameX = ui::GetSystemMetrics(ui::SM_CXFRAME);
        frameY = ui::GetSystemMetrics(ui::SM_CYFRAME);
        break;
    case ui::bsDialog:
        frameX = ui::GetSystemMetrics(ui::SM_CXDLGFRAME);
        frameY = ui::GetSystemMetrics(ui::SM_CYDLGFRAME);
        break;
    case ui::bsNone:
        break;
    }
    // Placing the maximised window at minus the frame size puts its border just off the screen
    // edge. For example, a sizeable border with a frame of 4 gives (-4,-4).
    m_maxPosition = {-frameX, -frameY};
}

void TFormPlacement::saveValues(profile::TIniFile&) {}
void TFormPlacement::restoreValues(profile::TIniFile&) {}

// Stored values

void TStoredValue::setName(const QString& name) {
    // Renaming a value to its own name in a different case passes, because the value itself is
    // excluded from the check.
    m_owner.checkUnique(name, this);
    m_name = name;
}

void TStoredValues::checkUnique(const QString& name, const TStoredValue* except) const {
    for (const auto& value : m_values)
        if (value.get() != except && value->m_name.compare(name, Qt::CaseInsensitive) == 0)
            throw rtl::EStringListError(rtl::duplicateStringText());
}

TStoredValue& TStoredValues::Add(const QString& name) {
    // The check happens before insertion, so a duplicate name throws and leaves the list
    // unchanged.
    checkUnique(name, nullptr);
    m_values.push_back(std::unique_ptr<TStoredValue>(new TStoredValue(*this)));
    m_values.back()->m_name = name;
    return *m_values.back();
}

TStoredValue* TStoredValues::ValueByName(const QString& name) {
    for (const auto& value : m_values)
        if (value->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return value.get();
    return nullptr;
}

// Each UTF-8 byte is XORed with the key's bytes, the key being repeated as needed, and the result
// is written as upper-case hex. For example, "A" (0x41) with key "B" (0x42) gives "03".
QString TStoredValues::encode(const QString& text, const QString& key) {
    QByteArray bytes = text.toUtf8();
    const QByteArray k = key.toUtf8();
    for (qsizetype i = 0; i < bytes.size() && !k.isEmpty(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ k[i % k.size()]);
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// The same XOR applied to the hex-decoded bytes undoes encode, because XOR with the same key byte
// is its own inverse.
QString TStoredValues::decode(const QString& text, const QString& key) {
    QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    const QByteArray k = key.toUtf8();
    for (qsizetype i = 0; i < bytes.size() && !k.isEmpty(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ k[i % k.size()]);
    return QString::fromUtf8(bytes);
}

// Form storage

void TFormStorage::Loaded() {
    // Walks backwards so that deleting entry i does not shift entries not yet visited.
    for (int i = m_storedProps.Count() - 1; i >= 0; --i) {
        const QString& entry = m_storedProps[i];
        const qsizetype dot = entry.indexOf(u'.');
        const QString componentName = entry.left(dot).trimmed();
        const QString propertyName = entry.mid(dot + 1).trimmed();
        // An entry without a dot, or with an empty component or property name, or naming a
        // component that cannot be found, is dropped.
        QObject* component = dot < 0 || componentName.isEmpty() || propertyName.isEmpty()
                                 ? nullptr
                                 : ui::FindComponent(parent(), componentName);
        if (!component) {
            m_storedProps.Delete(i);
            continue;
        }
        m_storedProps.PutObject(i, component);
        // Entries whose component is destroyed are removed, so no stale pointer is kept.
        connect(component, &QObject::destroyed, this,
                [this](QObject* gone) { componentGone(gone); });
    }
    // The base Loaded runs after the entries are resolved, and it captures the section and hooks
    // the form.
    TFormPlacement::Loaded();
}

void TFormStorage::componentGone(QObject* component) {
    for (int i = m_storedProps.Count() - 1; i >= 0; --i)
        if (m_storedProps.Objects(i) == component)
            m_storedProps.Delete(i);
}

void TFormStorage::forEachStoredProperty(
    const std::function<void(int, QObject*, const QString&)>& step) {
    for (int i = 0; i < m_storedProps.Count(); ++i) {
        QObject* component = m_storedProps.Objects(i);
        if (!component)
            continue;
        const QString& entry = m_storedProps[i];
        const QString propertyName = entry.mid(entry.indexOf(u'.') + 1).trimmed();
        try {
            // An exception from one property is swallowed, so the remaining properties are still
            // processed.
            step(i, component, propertyName);
        } catch (const std::exception&) {
        }
    }
}

void TFormStorage::saveValues(profile::TIniFile& ini) {
    const QString section = IniSection();
    TPropsStorage storage(ini, section, form() ? static_cast<QObject*>(form()) : parent());
    forEachStoredProperty([&](int i, QObject* component, const QString& propertyName) {
        // The entry is rewritten with the component's current objectName, and the INI key is
        // "Component_Property".
        m_storedProps.Put(i, component->objectName() + u'.' + propertyName);
        storage.StoreProperty(component, propertyName,
                              component->objectName() + u'_' + propertyName);
    });
    for (int i = 0; i < m_storedValues.Count(); ++i) {
        TStoredValue& value = m_storedValues[i];
        QVariant saved = value.Value;
        // OnSave may change the copy that gets written, but never Value itself.
        if (value.OnSave)
            value.OnSave(value, saved);
        QString text = saved.toString();
        if (!value.KeyString.isEmpty())
            text = TStoredValues::encode(text, value.KeyString);
        IniWriteString(ini, section, value.Name(), text);
    }
}

void TFormStorage::restoreValues(profile::TIniFile& ini) {
    const QString section = IniSection();
    TPropsStorage storage(ini, section, form() ? static_cast<QObject*>(form()) : parent());
    forEachStoredProperty([&](int, QObject* component, const QString& propertyName) {
        storage.LoadProperty(component, propertyName,
                             component->objectName() + u'_' + propertyName);
    });
    for (int i = 0; i < m_storedValues.Count(); ++i) {
        TStoredValue& value = m_storedValues[i];
        // A value with no key in the file keeps its current Value, and OnRestore is not called for
        // it.
        if (!ini.ValueExists(section, value.Name()))
            continue;
        QString text = IniReadString(ini, section, value.Name(), QString());
        if (!value.KeyString.isEmpty())
            text = TStoredValues::decode(text, value.KeyString);
        QVariant restored = text;
        // The decoded text reaches OnRestore as a string variant, and that handler may convert it
        // before it is stored.
        if (value.OnRestore)
            value.OnRestore(value, restored);
        value.Value = restored;
    }
}

} // namespace settings
