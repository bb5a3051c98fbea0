#pragma once
// The profile (INI) functions: read a string, write a string, remove a key or
// a section. The rules of the file's contents are those of TProfileDocument.
//
// A bare file name ("dateimanager.INI") lives in the user's configuration
// folder, $XDG_CONFIG_HOME/velmora (~/.config/velmora when the variable is not
// set); a write makes that folder and $XDG_CONFIG_HOME when they are missing,
// but no folder above them. Any other name is a Windows path. Every write replaces the whole file
// at once (kernel::TSaveFile), so a crash or a full disk leaves the old file or the new one, never
// half of one; a write that fails raises rtl::EInOutError and leaves the old file as it was. A file
// that cannot be read (missing, a folder, too large) gives the defaults.

#include "platform/profile/ProfileDocument.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace profile {

// The value of `key` in `section`, or `defaultValue` when there is none.
QString GetPrivateProfileStringW(const QString& section, const QString& key,
                                 const QString& defaultValue, const QString& fileName);

// Writes `value` under `key`; no value removes the key, no key removes the
// whole section. False, with the file untouched, for names or values a line
// cannot hold; a file that cannot be written raises rtl::EInOutError.
bool WritePrivateProfileStringW(const QString& section, const std::optional<QString>& key,
                                const std::optional<QString>& value, const QString& fileName);

// The configuration folder on the host ($XDG_CONFIG_HOME/velmora).
QByteArray configurationFolder();
// The host path of a profile file name; empty when a Windows path leads to no
// host folder.
QByteArray profileHostPath(const QString& fileName);

// The whole file as a document: empty when it cannot be read.
TProfileDocument readProfileFile(const QByteArray& hostPath);
// Replaces the file with the document; raises rtl::EInOutError when that fails.
void writeProfileFile(const QByteArray& hostPath, const TProfileDocument& document);

// An INI file open for a series of reads and writes: the file is read once
// when the object is made, and the changes go to the disk together, in one
// replacement of the file, by UpdateFile (a failure raises rtl::EInOutError).
class TIniFile {
public:
    explicit TIniFile(const QString& fileName);

    const QString& FileName() const { return m_fileName; }
    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ValueExists(const QString& section, const QString& key) const;
    // Values a line cannot hold are left out, as by WritePrivateProfileStringW.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void DeleteKey(const QString& section, const QString& key);
    void EraseSection(const QString& section);
    bool modified() const { return m_modified; }
    // Writes the changes, if any; the file is left alone when nothing changed.
    void UpdateFile();

private:
    QString m_fileName;
    QByteArray m_hostPath;
    TProfileDocument m_document;
    bool m_modified = false;
};

} // namespace profile
