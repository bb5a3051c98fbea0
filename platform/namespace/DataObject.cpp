/*
 * Moves file lists between host paths, file URIs, Qt mime data and the CF_HDROP medium. toMimeData
 * and fromMimeData carry a list to and from the clipboard in three formats. GetData builds a
 * DROPFILES that DragQueryFileW reads and ReleaseStgMedium frees. Paths stay host byte arrays and
 * become Windows paths only in GetData and fileOperationList, which drop any path hostToWindows
 * cannot map.
 */
#include "platform/namespace/DataObject.h"

#include "platform/kernel/CodePage.h"
#include "platform/kernel/PathMapping.h"

#include <QMimeData>
#include <QSysInfo>

namespace shellns {

// A null medium is ignored. Afterwards hGlobal is null and tymed is 0, so a second call deletes
// nothing.
void ReleaseStgMedium(STGMEDIUM* medium) {
    if (!medium)
        return;
    delete medium->hGlobal;
    medium->hGlobal = nullptr;
    medium->tymed = 0;
}

UINT DragQueryFileW(HDROP drop, UINT index, char16_t* buffer, UINT cch) {
    if (!drop)
        return 0;
    // 0xFFFFFFFF asks for the number of files instead of a name.
    if (index == 0xFFFFFFFFu)
        return static_cast<UINT>(drop->files.size());
    if (index >= static_cast<UINT>(drop->files.size()))
        return 0;
    const QString& name = drop->files[static_cast<qsizetype>(index)];
    const auto length = static_cast<UINT>(name.size());
    // Without a buffer, returns the length in UTF-16 units without the NUL. With a buffer, cch
    // must be at least length + 1, for example 11 for a 10-unit name.
    if (!buffer)
        return length;
    if (length + 1 > cch)
        return 0; // never a name cut short
    std::memcpy(buffer, name.utf16(), length * sizeof(char16_t));
    buffer[length] = 0;
    return length;
}

FileListDataObject::FileListDataObject(QList<QByteArray> hostPaths, bool cut)
    : m_hostPaths(std::move(hostPaths)), m_cut(cut) {}

HRESULT FileListDataObject::QueryGetData(const FORMATETC& format) {
    // Only the dropped-files format, content aspect, in global memory is offered.
    if (format.cfFormat != CF_HDROP || format.dwAspect != DVASPECT_CONTENT ||
        !(format.tymed & TYMED_HGLOBAL))
        return static_cast<HRESULT>(0x80040064); // DV_E_FORMATETC
    return com::S_OK;
}

HRESULT FileListDataObject::GetData(const FORMATETC& format, STGMEDIUM* medium) {
    if (const HRESULT hr = QueryGetData(format); com::FAILED(hr))
        return hr;
    // Builds a new DROPFILES on every call. It belongs to the medium until ReleaseStgMedium.
    auto* drop = new DROPFILES;
    for (const QByteArray& host : m_hostPaths) {
        if (const std::optional<QString> windows = kernel::hostToWindows(host))
            drop->files.append(*windows);
    }
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = drop;
    return com::S_OK;
}

QByteArray fileUriOfHostPath(const QByteArray& hostPath) {
    return "file://" + hostPath.toPercentEncoding("/");
}

std::optional<QByteArray> hostPathOfFileUri(QByteArrayView uri) {
    if (!uri.startsWith("file:"))
        return std::nullopt;
    QByteArray rest = uri.toByteArray().mid(5);
    if (rest.startsWith("//")) {
        rest = rest.mid(2);
        const qsizetype slash = rest.indexOf('/');
        if (slash < 0)
            return std::nullopt;
        const QByteArray host = rest.left(slash).toLower();
        // An empty host, "localhost" or this machine's name (compared in lower case) is local.
        if (!host.isEmpty() && host != "localhost" &&
            host != QSysInfo::machineHostName().toUtf8().toLower())
            return std::nullopt;
        rest = rest.mid(slash);
    }
    if (!rest.startsWith('/'))
        return std::nullopt;
    const QByteArray path = QByteArray::fromPercentEncoding(rest);
    // A NUL decoded from "%00" cannot be part of a host path.
    if (path.contains('\0'))
        return std::nullopt;
    return path;
}

QMimeData* FileListDataObject::toMimeData() const {
    QByteArray uriList;
    // The GNOME format is an action line, "cut" or "copy", then one URI per line. text/uri-list
    // ends each URI in CR LF. The KDE flag is "1" for a cut.
    QByteArray gnome = m_cut ? "cut" : "copy";
    for (const QByteArray& host : m_hostPaths) {
        const QByteArray uri = fileUriOfHostPath(host);
        uriList += uri + "\r\n";
        gnome += '\n' + uri;
    }
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kUriListMime), uriList);
    data->setData(QString::fromLatin1(kGnomeCopiedFilesMime), gnome);
    data->setData(QString::fromLatin1(kKdeCutSelectionMime), m_cut ? "1" : "0");
    return data;
}

com::ComPtr<FileListDataObject> FileListDataObject::fromMimeData(const QMimeData* data) {
    if (!data)
        return nullptr;
    QList<QByteArray> paths;
    bool cut = false;
    const QString gnomeFormat = QString::fromLatin1(kGnomeCopiedFilesMime);
    // The GNOME format wins when both formats are present. Otherwise the URI list is read with the
    // KDE flag, and a missing flag means copy.
    if (data->hasFormat(gnomeFormat)) {
        const QList<QByteArray> lines = data->data(gnomeFormat).split('\n');
        cut = !lines.isEmpty() && lines.first().trimmed() == "cut";
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (const auto path = hostPathOfFileUri(lines[i].trimmed()))
                paths.append(*path);
        }
    } else if (data->hasFormat(QString::fromLatin1(kUriListMime))) {
        const QList<QByteArray> lines = data->data(QString::fromLatin1(kUriListMime)).split('\n');
        for (const QByteArray& raw : lines) {
            const QByteArray line = raw.trimmed();
            // Blank lines and "#" comment lines are skipped.
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            if (const auto path = hostPathOfFileUri(line))
                paths.append(*path);
        }
        cut = data->data(QString::fromLatin1(kKdeCutSelectionMime)).startsWith('1');
    }
    // Entries of other hosts or schemes were dropped, and a list left empty gives none.
    if (paths.isEmpty())
        return nullptr;
    return com::makeCom<FileListDataObject>(std::move(paths), cut);
}

QByteArray fileOperationList(const QList<QByteArray>& hostPaths) {
    QByteArray list;
    for (const QByteArray& host : hostPaths) {
        if (const std::optional<QString> windows = kernel::hostToWindows(host)) {
            list += kernel::wideToAnsi(*windows);
            list += '\0';
        }
    }
    // The second NUL ends the list: two files give "C:\a" NUL "C:\b" NUL NUL, and no files give a
    // single NUL.
    list += '\0';
    return list;
}

} // namespace shellns
