// The main of every test program: a private environment, a QApplication
// (offscreen) so that widget tests have one, then GoogleTest.

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Every test runs offscreen, with a drive table and user folders that point
    // nowhere: a test that forgets to build its private tree touches nothing
    // real. Set here rather than by CTest, so a test program started by hand is
    // just as safe.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("VELMORA_DRIVES", "C=/nonexistent-velmora-test-root");
    qputenv("HOME", "/nonexistent-velmora-home");
    qputenv("XDG_CONFIG_HOME", "/nonexistent-velmora-home/.config");
    qputenv("XDG_DATA_HOME", "/nonexistent-velmora-home/.local/share");
    qputenv("XDG_CACHE_HOME", "/nonexistent-velmora-home/.cache");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
