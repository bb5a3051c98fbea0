#pragma once
// The stored properties of a form's components: each property as text under
// the key "<component>_<property>" of the form's section, converted by the
// property's kind:
//
//   integer, 64-bit integer   decimal; 0 when the text is no number
//   character                 the character; the first one of the text
//   enumeration, Boolean      the value's name; matched ignoring case, no change when none matches
//   floating point            general format, 7 (float) or 15 (double) digits, "." as separator
//   string                    the text
//   set (Qt flags)            "[" names joined by "," "]"
//   string list               in its own section "<section>.<key>": "Count" and "Item0"...
//   component reference       "(null)", the name of a component of the same
//                             form, or "<form>.<component>" for another form's
//   anything else             Qt's text form of the value
//
// Saving trims the text; an empty text is written only for strings. Restoring
// reads the key with the current text as the default; a kind other than
// string and string list whose current text is empty is not read.

#include "platform/profile/Profile.h"

#include <QMetaProperty>
#include <QObject>
#include <QString>

namespace settings {

class TPropsStorage {
public:
    // `form`: where component references without a form name are found and
    // whose name a reference to one of its components leaves out.
    TPropsStorage(profile::TIniFile& ini, QString section, QObject* form)
        : m_ini(ini), m_section(std::move(section)), m_form(form) {}

    // Raise when the component has no such property or the text does not convert.
    void StoreProperty(QObject* component, const QString& propertyName, const QString& key);
    void LoadProperty(QObject* component, const QString& propertyName, const QString& key);

    // The text a property is saved as (untrimmed), and applying one to it.
    QString propertyText(const QObject* component, const QMetaProperty& property) const;
    void applyText(QObject* component, const QMetaProperty& property, const QString& text) const;

private:
    enum class Kind {
        Integer,
        Character,
        Enumeration,
        Float,
        String,
        Set,
        Int64,
        StringList,
        Component,
        Other
    };
    static Kind kindOf(const QMetaProperty& property);
    QString componentText(const QObject* target) const;
    QObject* componentOfText(const QString& text) const;

    profile::TIniFile& m_ini;
    QString m_section;
    QObject* m_form;
};

} // namespace settings
