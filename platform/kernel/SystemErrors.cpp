/*
 * Keeps a Windows-style last error for each thread, turns errno values into Win32 error codes and
 * gives each known code its system text. setLastErrorFromErrno combines the mapping with
 * SetLastError. SysErrorText looks codes up in a fixed table and also accepts HRESULTs of the
 * Win32 facility.
 */
#include "platform/kernel/SystemErrors.h"

#include <cerrno>

namespace kernel {

namespace {
// thread_local, so a SetLastError on one thread never changes what GetLastError returns on
// another; each thread starts at ERROR_SUCCESS.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// One code with its message; the table is searched in order and the first equal code wins.
struct ErrorText {
    DWORD code;
    const char* text;
};

// Texts as the German system states them.
constexpr ErrorText kErrorTexts[] = {
    {ERROR_SUCCESS, "Der Vorgang wurde erfolgreich beendet."},
    {ERROR_INVALID_FUNCTION, "Unzulässige Funktion."},
    {ERROR_FILE_NOT_FOUND, "Das System kann die angegebene Datei nicht finden."},
    {ERROR_PATH_NOT_FOUND, "Das System kann den angegebenen Pfad nicht finden."},
    {ERROR_TOO_MANY_OPEN_FILES, "Das System kann die Datei nicht öffnen."},
    {ERROR_ACCESS_DENIED, "Zugriff verweigert"},
    {ERROR_INVALID_HANDLE, "Das Handle ist ungültig."},
    {ERROR_NOT_ENOUGH_MEMORY,
     "Nicht genügend Speicherressourcen verfügbar, um diesen Befehl zu verarbeiten."},
    {ERROR_INVALID_DATA, "Die Daten sind unzulässig."},
    {ERROR_INVALID_DRIVE, "Das System kann das angegebene Laufwerk nicht finden."},
    {ERROR_NO_MORE_FILES, "Es sind keine weiteren Dateien vorhanden."},
    {ERROR_WRITE_PROTECT, "Der Datenträger ist schreibgeschützt."},
    {ERROR_NOT_READY, "Das Gerät ist nicht bereit."},
    {ERROR_SHARING_VIOLATION, "Der Prozess kann nicht auf die Datei zugreifen, da sie von einem "
                              "anderen Prozess verwendet wird."},
    {ERROR_HANDLE_EOF, "Das Dateiende wurde erreicht."},
    {ERROR_NOT_SUPPORTED, "Die Anforderung wird nicht unterstützt."},
    {ERROR_FILE_EXISTS, "Die Datei ist vorhanden."},
    {ERROR_INVALID_PARAMETER, "Falscher Parameter."},
    {ERROR_DISK_FULL, "Auf dem Datenträger ist nicht genügend Speicherplatz vorhanden."},
    {ERROR_INSUFFICIENT_BUFFER, "Der an einen Systemaufruf übergebene Datenbereich ist zu klein."},
    {ERROR_INVALID_NAME, "Die Syntax für den Dateinamen, Verzeichnisnamen oder die "
                         "Datenträgerbezeichnung ist falsch."},
    {ERROR_DIR_NOT_EMPTY, "Das Verzeichnis ist nicht leer."},
    {ERROR_ALREADY_EXISTS,
     "Eine Datei kann nicht erstellt werden, wenn sie bereits vorhanden ist."},
    {ERROR_FILENAME_EXCED_RANGE, "Der Dateiname oder die Erweiterung ist zu lang."},
    {ERROR_DIRECTORY, "Der Verzeichnisname ist ungültig."},
    {ERROR_CANCELLED, "Der Vorgang wurde vom Benutzer abgebrochen."},
    {ERROR_CANT_RESOLVE_FILENAME, "Der Name der Datei kann nicht aufgelöst werden."},
};
} // namespace

DWORD GetLastError() {
    return t_lastError;
}
void SetLastError(DWORD code) {
    t_lastError = code;
}

// Several errno values share one code, for example ENOSPC and EDQUOT both give ERROR_DISK_FULL;
// any value not listed gives ERROR_INVALID_FUNCTION.
DWORD winErrorFromErrno(int err) {
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    // ENOENT always gives ERROR_FILE_NOT_FOUND, even when the missing part is a folder on the way.
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EINVAL:
    case EILSEQ:
        return ERROR_INVALID_NAME;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EISDIR:
        return ERROR_DIRECTORY;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM:
    // EIO maps to ERROR_NOT_READY, along with the device errors.
    case EIO:
        return ERROR_NOT_READY;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOTSUP:
        return ERROR_NOT_SUPPORTED;
    case ECANCELED:
        return ERROR_CANCELLED;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

// Returns the code it set, so a caller can store and return it in one step.
DWORD setLastErrorFromErrno(int err) {
    const DWORD code = winErrorFromErrno(err);
    SetLastError(code);
    return code;
}

QString SysErrorText(DWORD code) {
    // An HRESULT of the Win32 facility (0x8007xxxx) carries the code in its low word.
    if ((code & 0xFFFF0000u) == 0x80070000u)
        code &= 0xFFFFu;
    for (const ErrorText& e : kErrorTexts) {
        if (e.code == code)
            return QString::fromUtf8(e.text);
    }
    // An unknown code gets a fallback text in the table's language, with the code in decimal.
    return QStringLiteral("Unbekannter Fehler (Code %1).").arg(code);
}

} // namespace kernel
