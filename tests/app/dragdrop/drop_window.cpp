// Another program's window that takes dropped files: at the screen position
// and size given, it accepts drags offering text/uri-list (as a copy) and
// writes the addresses it received to a file, one a line.
//   drop_window X Y WIDTH HEIGHT OUTPUT_FILE

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QSaveFile>

namespace {

class DropWindow : public QLabel {
public:
    explicit DropWindow(QString output) : m_output(std::move(output)) {
        setAcceptDrops(true);
        setAlignment(Qt::AlignCenter);
        setText(QStringLiteral("Ablage"));
        setWindowTitle(QStringLiteral("Ablage fuer Dateien"));
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { take(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { take(event); }
    void dropEvent(QDropEvent* event) override {
        if (!take(event))
            return;
        QSaveFile file(m_output);
        if (!file.open(QIODevice::WriteOnly))
            return;
        for (const QByteArray& line :
             event->mimeData()->data(QStringLiteral("text/uri-list")).split('\n')) {
            if (!line.trimmed().isEmpty())
                file.write(line.trimmed() + '\n');
        }
        file.commit();
    }

private:
    bool take(QDropEvent* event) {
        if (!event->mimeData()->hasFormat(QStringLiteral("text/uri-list")) ||
            !(event->possibleActions() & Qt::CopyAction)) {
            event->ignore();
            return false;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return true;
    }

    QString m_output;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    DropWindow window(args[5]);
    window.setGeometry(args[1].toInt(), args[2].toInt(), args[3].toInt(), args[4].toInt());
    window.show();
    return app.exec();
}
