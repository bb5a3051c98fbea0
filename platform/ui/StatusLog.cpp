#include "platform/ui/StatusLog.h"

#include "platform/ui/Guard.h"

#include <QStatusBar>
#include <fcntl.h>
#include <unistd.h>

namespace ui {

namespace {

void appendLine(const QByteArray& file, const QStatusBar& status, const QString& text) {
    QString line = status.objectName() + QLatin1Char('\t') + text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray bytes = line.toUtf8() + '\n';
    // One write per line in append mode: a reader never sees half a line.
    const int fd = ::open(file.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, bytes.constData(), bytes.size());
    ::close(fd);
}

} // namespace

void attachStatusLog(QWidget* form) {
    const QByteArray file = qgetenv("VELMORA_STATUS_LOG");
    if (file.isEmpty() || !form)
        return;
    for (QStatusBar* status : form->findChildren<QStatusBar*>()) {
        // What the form showed while it was made comes first.
        appendLine(file, *status, status->currentMessage());
        QObject::connect(status, &QStatusBar::messageChanged, status,
                         [file, status](const QString& text) {
                             guarded([&] { appendLine(file, *status, text); });
                         });
    }
}

} // namespace ui
