#include "platform/ui/OpenDialog.h"

#include "platform/kernel/HostNames.h"
#include "platform/kernel/PathMapping.h"

#include <QFile>
#include <QFileDialog>
#include <sys/stat.h>

namespace ui {

namespace {

bool hostIsDirectory(const QByteArray& hostPath) {
    struct stat st;
    return ::stat(hostPath.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool hostExists(const QByteArray& hostPath) {
    struct stat st;
    return ::stat(hostPath.constData(), &st) == 0;
}

// The Windows folder part of a path, up to and including its last "\".
QString folderOf(const QString& path) {
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':')));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// The host folder to start in: the requested one, else the current folder,
// else the root of drive C:.
QByteArray startFolder(const QString& initialDir) {
    for (const QString& candidate :
         {initialDir, kernel::GetCurrentDirectoryW(), QStringLiteral("C:\\")}) {
        if (candidate.isEmpty())
            continue;
        const kernel::HostPath host = kernel::windowsToHost(candidate);
        if (host.found() && hostIsDirectory(host.hostPath))
            return host.hostPath;
    }
    return {};
}

// The host name to propose for a Windows path or name.
QString proposal(const QString& fileName) {
    if (fileName.isEmpty())
        return {};
    const kernel::HostPath host = kernel::windowsToHost(fileName);
    QByteArray name;
    if (host.state != kernel::PathState::Missing) {
        name = host.hostPath.mid(host.hostPath.lastIndexOf('/') + 1);
    } else {
        const QString leaf = fileName.mid(folderOf(fileName).size());
        name = kernel::wideNameToHost(leaf).value_or(QByteArray());
    }
    return QFile::decodeName(name);
}

} // namespace

QStringList openDialogNameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // A description usually names its patterns in parentheses; the host
        // dialog reads them from there, so they are put in the host's form.
        if (description.endsWith(QLatin1Char(')'))) {
            const qsizetype open = description.lastIndexOf(QLatin1Char('('));
            if (open >= 0)
                description = description.left(open).trimmed();
        }
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString p = pattern.trimmed();
            if (!p.isEmpty())
                patterns.append(p == QLatin1String("*.*") ? QStringLiteral("*") : p);
        }
        if (patterns.isEmpty())
            patterns.append(QStringLiteral("*"));
        result.append(description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                      QLatin1Char(')'));
    }
    return result;
}

QByteArray withDefaultExtension(const QByteArray& hostPath, const QString& defaultExt) {
    if (defaultExt.isEmpty() || hostExists(hostPath))
        return hostPath;
    const QByteArray name = hostPath.mid(hostPath.lastIndexOf('/') + 1);
    if (name.isEmpty() || name.contains('.'))
        return hostPath;
    return hostPath + '.' + defaultExt.toUtf8();
}

std::optional<QString> GetOpenFileName(QWidget* owner, const TOpenFileRequest& request) {
    QFileDialog dialog(owner, request.Title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name that does not exist still reaches us, so that the default
    // extension can be added to it.
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = openDialogNameFilters(request.Filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    const QByteArray folder = startFolder(request.InitialDir);
    if (!folder.isEmpty())
        dialog.setDirectory(QFile::decodeName(folder));
    const QString proposed = proposal(request.FileName);
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList picked = dialog.selectedFiles();
    if (picked.isEmpty())
        return std::nullopt;
    const QByteArray host =
        withDefaultExtension(QFile::encodeName(picked.first()), request.DefaultExt);
    return kernel::hostToWindows(host);
}

} // namespace ui
