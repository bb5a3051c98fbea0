#pragma once
// The form storage's reads and writes of its INI file, each passed to the
// open INI file object. Texts that the profile functions would change on the
// way back (a value in enclosing quotes loses them when read) get one more
// pair of double quotes when written.

#include "platform/profile/Profile.h"

#include <QString>

namespace settings {

// The text in one more pair of double quotes when it begins and ends with a
// double quote, or begins and ends with a single quote; else as it is.
QString quotedForIni(const QString& text);

inline QString IniReadString(const profile::TIniFile& ini, const QString& section,
                             const QString& key, const QString& defaultValue) {
    return ini.ReadString(section, key, defaultValue);
}
inline int IniReadInteger(const profile::TIniFile& ini, const QString& section, const QString& key,
                          int defaultValue) {
    return ini.ReadInteger(section, key, defaultValue);
}
inline void IniWriteString(profile::TIniFile& ini, const QString& section, const QString& key,
                           const QString& value) {
    ini.WriteString(section, key, quotedForIni(value));
}
inline void IniWriteInteger(profile::TIniFile& ini, const QString& section, const QString& key,
                            int value) {
    ini.WriteInteger(section, key, value);
}
inline void IniEraseSection(profile::TIniFile& ini, const QString& section) {
    ini.EraseSection(section);
}

} // namespace settings
