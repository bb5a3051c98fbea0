#pragma once
// The file-name edit: an edit box with a browse button at its right end. Its
// text is what the user sees; its file name is read from the text by
// command-line rules and written with checks and quoting. The browse button
// opens the file-open dialog and puts the file picked into the text.

#include <QAction>
#include <QLineEdit>
#include <QString>

class TFilenameEdit : public QLineEdit {
public:
    explicit TFilenameEdit(QWidget* parent = nullptr);

    // The file name: the whole text when it names an existing file, otherwise
    // the first word of the text read as a command line (blanks, spaces and
    // tabs alike, separate words; a double quote that opens a word groups it
    // up to the next quote, and the quotes are dropped). Empty text gives an
    // empty file name.
    QString FileName() const;
    // Empty empties the edit. Otherwise a value with a blank that does not
    // begin with a double quote is put into the edit in double quotes, so that
    // FileName() gives it back whole; the file name the edit then holds must
    // contain none of < > " [ ] |, else "Ungültiger Dateiname - <value>" is
    // raised and the text stays.
    void setFileName(const QString& value);

    // The browse dialog's filter ("description|patterns" pairs), default
    // extension, title and the folder the next browse starts in when the file
    // name names no existing folder.
    QString Filter() const { return m_filter; }
    void setFilter(const QString& filter) { m_filter = filter; }
    QString DefaultExt() const { return m_defaultExt; }
    void setDefaultExt(const QString& extension) { m_defaultExt = extension; }
    QString DialogTitle() const { return m_dialogTitle; }
    void setDialogTitle(const QString& title) { m_dialogTitle = title; }
    QString InitialDir() const { return m_initialDir; }
    void setInitialDir(const QString& folder) { m_initialDir = folder; }

    // The browse button (an action shown at the edit's right end) and its click.
    QAction* BrowseButton() const { return m_browse; }
    void ButtonClick();

    // The rules on their own: the file name a text stands for, and whether a
    // file name is acceptable.
    static QString fileNameOfText(const QString& text);
    static bool isValidFileName(const QString& fileName);
    // A path with a blank (space or tab) in double quotes, unless it begins with one.
    static QString quotedIfBlank(const QString& path);

private:
    QString m_filter = QStringLiteral("All files (*.*)|*.*");
    QString m_defaultExt;
    QString m_dialogTitle = QStringLiteral("Browse");
    QString m_initialDir;
    QAction* m_browse = nullptr;
};
