#pragma once
// File lists as data objects: the files of a copy or cut, with the formats
// in which Linux file managers exchange them (text/uri-list,
// x-special/gnome-copied-files, application/x-kde-cutselection) and the
// dropped-files format (15) of the data-object interface. Files are host
// paths, so a name that is not UTF-8 survives every step.

#include "platform/namespace/UiObjects.h"

#include <QByteArray>
#include <QList>
#include <optional>

class QMimeData;

namespace shellns {

class FileListDataObject : public IDataObject {
public:
    FileListDataObject(QList<QByteArray> hostPaths, bool cut);

    const QList<QByteArray>& hostPaths() const { return m_hostPaths; }
    bool isCut() const { return m_cut; }

    // CF_HDROP as global memory: the files as Windows paths (files under no
    // drive are left out).
    HRESULT GetData(const FORMATETC& format, STGMEDIUM* medium) override;
    HRESULT QueryGetData(const FORMATETC& format) override;

    // New mime data holding the list in every format; the caller owns it.
    QMimeData* toMimeData() const;
    // The list of a program's mime data (ours or another file manager's);
    // none when it holds no local files. Addresses of other hosts are left out.
    static com::ComPtr<FileListDataObject> fromMimeData(const QMimeData* data);

private:
    QList<QByteArray> m_hostPaths;
    bool m_cut;
};

inline constexpr char kUriListMime[] = "text/uri-list";
inline constexpr char kGnomeCopiedFilesMime[] = "x-special/gnome-copied-files";
inline constexpr char kKdeCutSelectionMime[] = "application/x-kde-cutselection";

// "file://" and the host path with every byte outside the unreserved
// characters and "/" percent-encoded.
QByteArray fileUriOfHostPath(const QByteArray& hostPath);
// The host path of a "file:" address of this machine ("file:///p",
// "file://localhost/p", "file://<this host>/p", "file:/p"); none for other
// hosts and other schemes.
std::optional<QByteArray> hostPathOfFileUri(QByteArrayView uri);

// The files as the file-operation engine takes them: Windows paths in the
// ANSI code page, each ending in a NUL, the list in a second (files under no
// drive are left out).
QByteArray fileOperationList(const QList<QByteArray>& hostPaths);

} // namespace shellns
