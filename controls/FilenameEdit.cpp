#include "controls/FilenameEdit.h"

#include "platform/kernel/PathMapping.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Guard.h"
#include "platform/ui/OpenDialog.h"
#include "shell/ShellUtils.h"

#include <QStyle>
#include <algorithm>
#include <sys/stat.h>

namespace {

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The kind of host file a Windows path names.
bool namesExisting(const QString& path, bool folder) {
    if (path.isEmpty())
        return false;
    const kernel::HostPath host = kernel::windowsToHost(path);
    struct stat st;
    if (!host.found() || ::stat(host.hostPath.constData(), &st) != 0)
        return false;
    return folder ? S_ISDIR(st.st_mode) : !S_ISDIR(st.st_mode);
}

// The first word of a command line.
QString firstWord(const QString& text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    QString word;
    if (i < n && text[i] == QLatin1Char('"')) {
        ++i;
        while (i < n && text[i] != QLatin1Char('"'))
            word += text[i++];
        if (i < n)
            ++i; // the closing quote
    }
    while (i < n && !isBlank(text[i]))
        word += text[i++];
    return word;
}

} // namespace

TFilenameEdit::TFilenameEdit(QWidget* parent) : QLineEdit(parent) {
    m_browse =
        addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    m_browse->setObjectName(QStringLiteral("BrowseButton"));
    QObject::connect(m_browse, &QAction::triggered, this,
                     [this] { ui::guarded([this] { ButtonClick(); }); });
}

QString TFilenameEdit::fileNameOfText(const QString& text) {
    if (text.isEmpty())
        return {};
    if (namesExisting(text, false))
        return text;
    return firstWord(text);
}

bool TFilenameEdit::isValidFileName(const QString& fileName) {
    for (QChar c : fileName) {
        switch (c.unicode()) {
        case '<':
        case '>':
        case '"':
        case '[':
        case ']':
        case '|':
            return false;
        default:
            break;
        }
    }
    return true;
}

QString TFilenameEdit::quotedIfBlank(const QString& path) {
    // The same blanks as the read rule splits at, or a name would lose its
    // tail on the way back.
    if (std::any_of(path.begin(), path.end(), isBlank) && !path.startsWith(QLatin1Char('"')))
        return QLatin1Char('"') + path + QLatin1Char('"');
    return path;
}

QString TFilenameEdit::FileName() const {
    return fileNameOfText(text());
}

void TFilenameEdit::setFileName(const QString& value) {
    if (value.isEmpty()) {
        clear();
        return;
    }
    // Checked is the file name the edit will give back, all of it: the quotes
    // put around a value with blanks make the whole value its file name.
    const QString text = quotedIfBlank(value);
    if (!isValidFileName(fileNameOfText(text)))
        throw rtl::EGeneralError(QStringLiteral("Ungültiger Dateiname - %1").arg(value));
    setText(text);
}

void TFilenameEdit::ButtonClick() {
    const QString current = FileName();
    ui::TOpenFileRequest request;
    request.Title = m_dialogTitle;
    request.Filter = m_filter;
    request.DefaultExt = m_defaultExt;
    const QString folder = ExtractFilePath(current);
    request.InitialDir = namesExisting(folder, true) ? folder : m_initialDir;
    if (!current.isEmpty() && isValidFileName(current))
        request.FileName = current;
    if (const std::optional<QString> picked = ui::GetOpenFileName(this, request)) {
        setText(quotedIfBlank(*picked));
        m_initialDir = ExtractFilePath(*picked);
    }
    setFocus();
}
