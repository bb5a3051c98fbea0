/*
 * Builds the about form by hand at fixed positions: a bevelled panel holding the picture, the
 * heading, text labels and the web button, with the OK button below it on the form. The
 * constructor loads the picture from the program's resources and ends by running FormCreate, which
 * puts the current year into the notice. The web button hands WebAddress to ShellExecuteW.
 */
#include "dialogs/AboutBoxUnit.h"

#include "dialogs/DialogControls.h"
#include "dialogs/JpegImage.h"
#include "platform/fileops/ShellExecute.h"
#include "platform/ui/Guard.h"

#include <QDate>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

// The program's resources live in a static library; this pulls them in.
static void initProgramResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, hence this file-level function; the
    // constructor calls it before it reads the picture.
    Q_INIT_RESOURCE(resources);
}

namespace {

// A panel with a coloured face inside a lowered outer and a raised inner bevel.
class BevelPanel : public QWidget {
public:
    BevelPanel(QWidget* parent, const QColor& face) : QWidget(parent), m_face(face) {}

protected:
    void paintEvent(QPaintEvent*) override {
        ui::guardedDeferred([this] {
            QPainter painter(this);
            const QColor dark = palette().color(QPalette::Dark);
            const QColor light = palette().color(QPalette::Light);
            painter.fillRect(rect(), m_face);
            // The outer edge, dark at top and left, looks lowered; the inner one, one pixel in
            // with the colours swapped, looks raised.
            edge(painter, rect(), dark, light);                        // outer, lowered
            edge(painter, rect().adjusted(1, 1, -1, -1), light, dark); // inner, raised
        });
    }

private:
    // Top and left lines in one colour, then bottom and right in the other, which overdraws the
    // two shared corners.
    static void edge(QPainter& painter, const QRect& r, const QColor& topLeft,
                     const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
    QColor m_face;
};

// The web button's glyph: a small globe.
QIcon globeGlyph() {
    // A 16 x 16 transparent pixmap: a filled circle, a narrow ellipse as a meridian and three
    // lines across it.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x1f, 0x4e, 0x79), 1.2));
    painter.setBrush(QColor(0xcf, 0xe3, 0xf5));
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(5, 1.5, 6, 13));
    painter.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    painter.drawLine(QPointF(3, 4.5), QPointF(13, 4.5));
    painter.drawLine(QPointF(3, 11.5), QPointF(13, 11.5));
    return QIcon(pixmap);
}

// Unlike makeLabel it keeps the given geometry and wraps the text within its width instead of
// sizing to it.
QLabel* wrappedLabel(QWidget* parent, const char* name, const QString& text,
                     const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(geometry);
    return label;
}

} // namespace

const QString TAboutBox::WebAddress = QStringLiteral("https://www.velmora.example/");

TAboutBox::TAboutBox(QWidget* parent) : ui::TForm(QStringLiteral("Info"), 664, 453, parent) {
    setObjectName(QStringLiteral("AboutBox"));
    initProgramResources();
    // The heading's narrow face, or the closest a Linux desktop has.
    QFont::insertSubstitutions(QStringLiteral("Arial Narrow"),
                               {QStringLiteral("Liberation Sans Narrow"),
                                QStringLiteral("Nimbus Sans Narrow"),
                                QStringLiteral("DejaVu Sans Condensed")});

    // At 8,8 and 649 x 385 on the 664 x 453 form, the panel ends at 393, above the OK button at
    // 404.
    Panel1 = new BevelPanel(this, QColor(240, 202, 166));
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 8, 649, 385);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(16, 40, 306, 322);
    ProgramIcon->setScaledContents(true);

    // The label is sized only after the heading font and text are set, so adjustSize measures
    // them.
    ProductName = dialogs::makeLabel(Panel1, "ProductName", QString(), 8, 8);
    QFont heading(QStringLiteral("Arial Narrow"));
    heading.setPixelSize(24);
    heading.setBold(true);
    ProductName->setFont(heading);
    QPalette black = ProductName->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    ProductName->setPalette(black);
    ProductName->setText(QStringLiteral("Velmora Software"));
    ProductName->adjustSize();

    // XXXX stands for the year, which FormCreate fills in.
    Copyright = dialogs::makeLabel(
        Panel1, "Copyright", QStringLiteral("© XXXX Velmora Software. Alle Rechte vorbehalten."),
        336, 40);
    Comments =
        wrappedLabel(Panel1, "Comments",
                     QStringLiteral("Velmora Dateimanager ist ein Programm von Velmora Software. "
                                    "Kontakt: info@velmora.example"),
                     {336, 56, 257, 33});
    Label1 = dialogs::makeLabel(Panel1, "Label1", QString(), 336, 96);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label1->setText(QStringLiteral("Velmora Software – Werkzeuge für jeden Tag"));
    Label1->adjustSize();
    Label2 = dialogs::makeLabel(Panel1, "Label2",
                                QStringLiteral("Klein, schnell und ohne Ballast."), 336, 112);
    Label3 = wrappedLabel(
        Panel1, "Label3",
        QStringLiteral("Von Velmora Software gibt es weitere kleine Programme für Dateien, "
                       "Texte und Bilder. Alle Programme, Neuigkeiten und Aktualisierungen "
                       "finden Sie unter www.velmora.example."),
        {336, 128, 238, 121});

    BitBtnXP1 = new TBitBtnXP(Panel1);
    BitBtnXP1->setObjectName(QStringLiteral("BitBtnXP1"));
    BitBtnXP1->setCaption(QStringLiteral("www.velmora.example"));
    BitBtnXP1->setGlyph(globeGlyph());
    BitBtnXP1->setGeometry(336, 240, 169, 25);
    BitBtnXP1->OnClick = [this](QObject*) { BitBtnXP1Click(); };

    // Made on the form itself, not the panel, below it.
    BitBtn1 = dialogs::makeOkButton(this, "BitBtn1", {241, 404, 181, 37});
    // The OK button comes first, so Enter closes the box rather than opening the web site.
    setTabOrder(BitBtn1, BitBtnXP1);

    QFile picture(QStringLiteral(":/about.jpg"));
    // When the resource cannot be opened, ProgramIcon stays empty.
    if (picture.open(QIODevice::ReadOnly))
        setPicture(picture.readAll());

    ui::guarded([this] { FormCreate(); });
}

void TAboutBox::FormCreate() {
    QString notice = Copyright->text();
    // Only the first XXXX is replaced, by the four-digit current year; without one the notice
    // stays as it is.
    const qsizetype at = notice.indexOf(QLatin1String("XXXX"));
    if (at >= 0)
        notice.replace(at, 4, QString::number(QDate::currentDate().year()));
    Copyright->setText(notice);
    // Resized since the year can change the text's width.
    Copyright->adjustSize();
}

void TAboutBox::BitBtnXP1Click() {
    // The result of ShellExecuteW is not looked at.
    fileops::ShellExecuteW(kernel::HWND(this), QStringLiteral("open"), WebAddress, QString(),
                           QString(), fileops::SW_SHOW);
}

void TAboutBox::setPicture(QByteArrayView jpeg) {
    const QImage image = decodeJpeg(jpeg);
    // A picture that does not decode empties ProgramIcon rather than keeping an earlier one.
    if (image.isNull())
        ProgramIcon->clear();
    else
        ProgramIcon->setPixmap(QPixmap::fromImage(image));
}
