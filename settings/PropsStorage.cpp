/*
 * Converts published Qt properties of a form's components to and from INI text. kindOf sorts each
 * property into a Kind, and propertyText and applyText convert by that Kind; componentText and
 * componentOfText turn object references into names and back. StoreProperty and LoadProperty look
 * a property up by name through the IniStorage helpers. A string list is kept in its own section,
 * and any other kind is kept as one key of m_section. Failures raise rtl::EGeneralError.
 */
#include "settings/PropsStorage.h"

#include "platform/rtl/Exceptions.h"
#include "platform/ui/Components.h"
#include "settings/IniStorage.h"

#include <QApplication>
#include <QLocale>
#include <QMetaEnum>
#include <QStringList>
#include <QWidget>

namespace settings {

namespace {
// The text of a null component reference. applyText compares it with exact case, so any other
// spelling is looked up as a component name.
const QString kNull = QStringLiteral("(null)");

// Booleans are written as these names. applyText matches them ignoring case, so "TRUE" also
// restores true.
QString falseTrueName(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// Only a published, readable property passes; an unknown or unreadable name raises. StoreProperty
// and LoadProperty both read the property's current value.
QMetaProperty propertyOf(const QObject* component, const QString& name) {
    const std::optional<QMetaProperty> property = ui::publishedProperty(component, name);
    if (!property || !property->isReadable())
        throw rtl::EGeneralError(QStringLiteral("Eigenschaft %1 existiert nicht").arg(name));
    return *property;
}

// QMetaProperty::write returns false when the value does not convert or the property cannot be
// written; that becomes an exception naming the property.
void writeProperty(QObject* component, const QMetaProperty& property, const QVariant& value) {
    if (!property.write(component, value))
        throw rtl::EGeneralError(QStringLiteral("Ungültiger Eigenschaftswert für %1")
                                     .arg(QString::fromLatin1(property.name())));
}
} // namespace

// Enum types are tested before the meta type, and flag enums give Set. A QObject pointer of any
// class is a Component, and bool is an Enumeration, so it is saved by name.
TPropsStorage::Kind TPropsStorage::kindOf(const QMetaProperty& property) {
    if (property.isEnumType())
        return property.isFlagType() ? Kind::Set : Kind::Enumeration;
    const QMetaType type = property.metaType();
    if (type.flags() & QMetaType::PointerToQObject)
        return Kind::Component;
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return Kind::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Kind::Int64;
    case QMetaType::QChar:
    case QMetaType::Char:
        return Kind::Character;
    case QMetaType::Bool:
        return Kind::Enumeration;
    case QMetaType::Float:
    case QMetaType::Double:
        return Kind::Float;
    case QMetaType::QString:
        return Kind::String;
    case QMetaType::QStringList:
        return Kind::StringList;
    default:
        return Kind::Other;
    }
}

// A null target gives "(null)". A non-widget, a widget on the storage's own form, or a top-level
// window itself gives its bare objectName. A widget on another window is prefixed with that
// window's name: button "ok" on window "dlg" gives "dlg.ok".
QString TPropsStorage::componentText(const QObject* target) const {
    if (!target)
        return kNull;
    const QWidget* widget = qobject_cast<const QWidget*>(target);
    const QWidget* targetForm = widget ? widget->window() : nullptr;
    if (!targetForm || targetForm == m_form || targetForm == target)
        return target->objectName();
    return targetForm->objectName() + u'.' + target->objectName();
}

// Without a dot, the name is searched from m_form. With a dot, the text splits at the first one,
// and the first top-level widget whose name matches ignoring case is searched for the rest. So
// "dlg.ok" looks for "ok" in window "dlg", and no matching window gives nullptr.
QObject* TPropsStorage::componentOfText(const QString& text) const {
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return ui::FindComponent(m_form, text);
    const QString formName = text.left(dot);
    for (QWidget* window : QApplication::allWidgets()) {
        if (window->isWindow() && window->objectName().compare(formName, Qt::CaseInsensitive) == 0)
            return ui::FindComponent(window, QStringView(text).mid(dot + 1));
    }
    return nullptr;
}

// Reads the value once and formats it by Kind. String lists and other kinds use
// QVariant::toString, which gives an empty text for a type it cannot convert.
QString TPropsStorage::propertyText(const QObject* component, const QMetaProperty& property) const {
    const QVariant value = property.read(component);
    switch (kindOf(property)) {
    case Kind::Integer:
        return QString::number(value.toInt());
    case Kind::Int64:
        return QString::number(value.toLongLong());
    case Kind::Character:
        // A null character gives an empty text, which StoreProperty does not write.
        return value.toChar().isNull() ? QString() : QString(value.toChar());
    case Kind::Enumeration:
        if (property.metaType().id() == QMetaType::Bool)
            return falseTrueName(value.toBool());
        // valueToKey gives null for a value that has no name, so such a value yields an empty text
        // and is not saved.
        return QString::fromLatin1(property.enumerator().valueToKey(value.toInt()));
    case Kind::Float: {
        // QString::number ignores the locale, so the separator is always "."; a double 0.1 gives
        // "0.1", and a float 1e20 gives "1e+20".
        const int digits = property.metaType().id() == QMetaType::Float ? 7 : 15;
        return QString::number(value.toDouble(), 'g', digits);
    }
    case Kind::String:
        return value.toString();
    case Kind::Set: {
        const QMetaEnum meta = property.enumerator();
        const int bits = value.toInt();
        QStringList names;
        for (int i = 0; i < meta.keyCount(); ++i) {
            const int key = meta.value(i);
            // Single flags only: combinations the enum names are no elements.
            if (key != 0 && (key & (key - 1)) == 0 && (bits & key) == key)
                names.append(QString::fromLatin1(meta.key(i)));
        }
        // Example: with keys A=1, B=2 and AB=3, bits 3 give "[A,B]". No bits give "[]", which is
        // not empty and so is still written.
        return u'[' + names.join(u',') + u']';
    }
    case Kind::Component:
        return componentText(value.value<QObject*>());
    case Kind::StringList:
    case Kind::Other:
        break;
    }
    return value.toString();
}

// Parses the text by Kind and writes it. Bad integer text becomes 0, while bad float or set text
// raises. Unmatched enumeration names, empty character texts and unresolved component names leave
// the property as it is.
void TPropsStorage::applyText(QObject* component, const QMetaProperty& property,
                              const QString& text) const {
    switch (kindOf(property)) {
    case Kind::Integer: {
        bool ok = false;
        const int number = text.toInt(&ok);
        writeProperty(component, property, ok ? number : 0);
        return;
    }
    case Kind::Int64: {
        bool ok = false;
        const qlonglong number = text.toLongLong(&ok);
        writeProperty(component, property, ok ? number : 0);
        return;
    }
    case Kind::Character:
        if (!text.isEmpty())
            writeProperty(component, property, text.front());
        return;
    case Kind::Enumeration: {
        if (property.metaType().id() == QMetaType::Bool) {
            // Tries both names; at most one can match, and no match leaves the property unchanged.
            for (const bool value : {false, true})
                if (text.compare(falseTrueName(value), Qt::CaseInsensitive) == 0)
                    writeProperty(component, property, value);
            return;
        }
        const QMetaEnum meta = property.enumerator();
        for (int i = 0; i < meta.keyCount(); ++i)
            if (text.compare(QLatin1StringView(meta.key(i)), Qt::CaseInsensitive) == 0) {
                writeProperty(component, property, meta.value(i));
                return;
            }
        return; // no value of that name: the property stays
    }
    case Kind::Float: {
        bool ok = false;
        // The C locale reads the "." that propertyText writes, whatever the user's locale; text
        // such as "abc" raises.
        const double number = QLocale::c().toDouble(text, &ok);
        if (!ok)
            throw rtl::EGeneralError(
                QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text));
        writeProperty(component, property, number);
        return;
    }
    case Kind::Set: {
        // The trimmed text must be in brackets. Names between commas are trimmed and matched
        // ignoring case, combination names included. Example: with A=1 and B=2, "[ a , B ]" writes
        // 3, "[]" writes 0, and an unknown name raises.
        QStringView inner = QStringView(text).trimmed();
        if (!inner.startsWith(u'[') || !inner.endsWith(u']'))
            throw rtl::EGeneralError(QStringLiteral("Ungültige Menge: %1").arg(text));
        inner = inner.mid(1, inner.size() - 2);
        const QMetaEnum meta = property.enumerator();
        int bits = 0;
        for (QStringView name : inner.split(u',', Qt::SkipEmptyParts)) {
            name = name.trimmed();
            int found = -1;
            for (int i = 0; i < meta.keyCount() && found < 0; ++i)
                if (name.compare(QLatin1StringView(meta.key(i)), Qt::CaseInsensitive) == 0)
                    found = meta.value(i);
            if (found < 0)
                throw rtl::EGeneralError(QStringLiteral("Ungültige Menge: %1").arg(text));
            bits |= found;
        }
        writeProperty(component, property, bits);
        return;
    }
    case Kind::Component:
        // Only the exact text "(null)" clears the reference, through an empty QVariant of the
        // property's own type. A name that resolves to nothing is skipped without raising.
        if (text == kNull) {
            writeProperty(component, property,
                          QVariant(property.metaType())); // a null pointer of its type
        } else if (QObject* target = componentOfText(text)) {
            writeProperty(component, property, QVariant::fromValue(target));
        }
        return;
    case Kind::String:
    case Kind::StringList:
    case Kind::Other:
        // QMetaProperty::write converts the text through QVariant to the property's type.
        writeProperty(component, property, text);
        return;
    }
}

// The list's section is erased first, so items of a longer earlier list do not remain. For
// example, ["a","b"] gives Count=2, Item0=a and Item1=b. An empty list leaves only the erased
// section, which LoadProperty reads as Count 0.
void TPropsStorage::StoreProperty(QObject* component, const QString& propertyName,
                                  const QString& key) {
    const QMetaProperty property = propertyOf(component, propertyName);
    if (kindOf(property) == Kind::StringList) {
        const QString section = m_section + u'.' + key;
        const QStringList lines = property.read(component).toStringList();
        IniEraseSection(m_ini, section);
        if (lines.isEmpty())
            return;
        IniWriteInteger(m_ini, section, QStringLiteral("Count"), static_cast<int>(lines.size()));
        for (qsizetype i = 0; i < lines.size(); ++i)
            IniWriteString(m_ini, section, QStringLiteral("Item%1").arg(i), lines[i]);
        return;
    }
    // The text is trimmed, so "  x " is saved as "x". For any kind but String, an empty text
    // writes no key.
    const QString text = propertyText(component, property).trimmed();
    if (text.isEmpty() && kindOf(property) != Kind::String)
        return;
    IniWriteString(m_ini, m_section, key, text);
}

// A string list is replaced only when Count is positive; a missing item reads as an empty line.
void TPropsStorage::LoadProperty(QObject* component, const QString& propertyName,
                                 const QString& key) {
    const QMetaProperty property = propertyOf(component, propertyName);
    const Kind kind = kindOf(property);
    if (kind == Kind::StringList) {
        const QString section = m_section + u'.' + key;
        const int count = IniReadInteger(m_ini, section, QStringLiteral("Count"), 0);
        if (count <= 0)
            return;
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines.append(IniReadString(m_ini, section, QStringLiteral("Item%1").arg(i), QString()));
        writeProperty(component, property, lines);
        return;
    }
    // The current text is the default, so a missing key reapplies the present value.
    const QString current = propertyText(component, property);
    // An empty current text is applied back without reading the file, which leaves an enumeration
    // or character unchanged.
    if (current.isEmpty() && kind != Kind::String) {
        applyText(component, property, current);
        return;
    }
    // The stored text is trimmed, as on saving.
    applyText(component, property, IniReadString(m_ini, m_section, key, current).trimmed());
}

} // namespace settings
