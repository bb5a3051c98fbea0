#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Datei-Manager"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Velmora Dateimanager 1.0"));
    window.resize(696, 480);
    window.show();
    return app.exec();
}
