// The properties window: the count of a folder's content made on a worker
// thread while the window stays responsive, the attributes applied on OK,
// and a drive's figures.

#include "platform/ui/shellwindows/PropertiesWindow.h"
#include "platform/namespace/ShellApi.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Tests the properties window that makePropertiesWindow builds from shell id lists on a temporary
// drive. labelTexts gathers every QLabel's text, itemsOf turns Windows paths into id lists, and
// button finds a push button by its text with the & marker removed. The tests check four things: a
// folder count starts at zero and fills in while the event loop runs; the attribute checkboxes
// change nothing until OK or Übernehmen; hiding renames a host file to a dot-name unless that name
// is already taken; a drive shows its file-system and space rows.
QStringList labelTexts(QWidget* window) {
    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>())
        texts.append(label->text());
    return texts;
}

std::vector<shellns::IdList> itemsOf(std::initializer_list<const char*> paths) {
    std::vector<shellns::IdList> items;
    for (const char* path : paths)
        items.push_back(shellns::idListOfWindowsPath(QString::fromUtf8(path)));
    return items;
}

QPushButton* button(QWidget* window, const QString& text) {
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (b->text().remove(QLatin1Char('&')) == text)
            return b;
    }
    return nullptr;
}

TEST(PropertiesWindow, AFoldersContentIsCountedWhileTheWindowIsShown) {
    TempDrive drive;
    drive.makeDir("f");
    drive.makeDir("f/g");
    drive.makeFile("f/a.txt", QByteArray(1000, 'a'));
    drive.makeFile("f/g/b.txt", QByteArray(24, 'b'));
    drive.makeFile("f/g/c.txt");
    QPointer<QDialog> window = shellwindows::makePropertiesWindow(nullptr, itemsOf({"C:\\f"}));
    ASSERT_TRUE(window);
    // The count runs on its own thread: the window is there before it ends.
    EXPECT_TRUE(labelTexts(window).contains(QStringLiteral("0 Dateien, 0 Ordner …")));
    window->show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Eigenschaften von f"));
    // qWaitFor runs the event loop for up to 5000 ms, letting the worker's result reach the label:
    // a.txt, b.txt and c.txt are three files and g is one folder; f itself is not counted.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return labelTexts(window).contains(QStringLiteral("3 Dateien, 1 Ordner")); }, 5000))
        << labelTexts(window).join(QLatin1Char('|')).toStdString();
    const QStringList texts = labelTexts(window);
    // 1000 + 24 + 0 = 1024 bytes, shown as 1,0 KB with German separators.
    EXPECT_TRUE(texts.contains(QStringLiteral("1,0 KB (1.024 Bytes)")))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Dateiordner")));
    EXPECT_TRUE(texts.contains(QStringLiteral("C:\\")));
    window->close();
    // Closing only schedules the deletion; delivering DeferredDelete now runs it, so the QPointer
    // turning null shows the window deletes itself on close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

TEST(PropertiesWindow, AttributesAreAppliedOnOk) {
    TempDrive drive;
    drive.makeFile("a.txt", "a");
    drive.makeFile("b.txt", "b");
    QPointer<QDialog> window =
        shellwindows::makePropertiesWindow(nullptr, itemsOf({"C:\\a.txt", "C:\\b.txt"}));
    ASSERT_TRUE(window);
    window->show();
    EXPECT_TRUE(labelTexts(window).contains(QStringLiteral("2 Dateien, 0 Ordner")));
    const auto checks = window->findChildren<QCheckBox*>();
    ASSERT_EQ(checks.size(), 2);
    checks[0]->setChecked(true); // read-only
    checks[1]->setChecked(true); // hidden
    // Nothing changes before OK.
    struct stat st;
    ASSERT_EQ(::stat(drive.host("a.txt").constData(), &st), 0);
    // Before OK, a.txt still has its owner write bit.
    EXPECT_TRUE(st.st_mode & S_IWUSR);
    button(window, QStringLiteral("OK"))->click();
    // Hidden maps to a leading dot on the host, so after OK both files carry dot-names and have
    // lost every write bit.
    for (const char* name : {".a.txt", ".b.txt"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(::stat(drive.host(name).constData(), &st), 0);
        EXPECT_FALSE(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
    }
    // Hiding renamed the file, so the old name is gone.
    EXPECT_FALSE(drive.exists("a.txt"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

TEST(PropertiesWindow, HidingNeverReplacesAnotherFile) {
    TempDrive drive;
    drive.makeFile("a.txt", "mine");
    drive.makeFile(".a.txt", "other");
    QPointer<QDialog> window = shellwindows::makePropertiesWindow(nullptr, itemsOf({"C:\\a.txt"}));
    window->show();
    window->findChildren<QCheckBox*>()[1]->setChecked(true);
    // If a modal box opens while Apply runs, the click would block inside it; this timer closes
    // that box so the click returns.
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    button(window, QStringLiteral("Übernehmen"))->click();
    // With .a.txt already taken, both files stay as they were: the original keeps its name and the
    // other keeps its contents.
    EXPECT_TRUE(drive.exists("a.txt"));
    QFile other(QString::fromUtf8(drive.host(".a.txt")));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("other"));
    delete window;
}

TEST(PropertiesWindow, ADriveShowsItsFileSystemAndSpace) {
    TempDrive drive;
    QPointer<QDialog> window = shellwindows::makePropertiesWindow(nullptr, itemsOf({"C:\\"}));
    ASSERT_TRUE(window);
    const QStringList texts = labelTexts(window);
    for (const char* expected :
         {"Dateisystem:", "Belegter Speicher:", "Freier Speicher:", "Laufwerk C:"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected)))
            << expected << " in " << texts.join('|').toStdString();
    // The window was never shown or closed, so the test deletes it directly.
    delete window;
}

} // namespace
