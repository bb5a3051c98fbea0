// Draws the five state images of a pane with check boxes into a picture, each
// at its own size and four times enlarged, with its index and the check state
// that shows it: show_state_images OUTPUT.png

#include "shelllist/SelectionStateImages.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: show_state_images OUTPUT.png\n");
        return 2;
    }
    const TDadSelectionStateImageList images;
    const char* const captions[] = {"0: unbenutzt", "1: nicht wählbar", "2: gewählt",
                                    "3: nicht gewählt", "4: teilweise gewählt"};
    const int rowHeight = 80;
    QImage picture(420, rowHeight * images.Count() + 10, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (int i = 0; i < images.Count(); ++i) {
        const int top = 10 + i * rowHeight;
        const QPixmap image = images.image(i);
        painter.drawPixmap(10, top + 24, image);
        // Enlarged on grey, so that what is transparent shows.
        painter.fillRect(40, top, 64, 64, QColor(200, 200, 200));
        painter.drawPixmap(QRect(40, top, 64, 64), image);
        painter.drawText(120, top + 36, QString::fromUtf8(captions[i]));
    }
    painter.end();
    return picture.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
