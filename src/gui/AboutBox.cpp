#include "AboutBox.h"

#include "KsPath.h"

#include "DesignScale.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QFrame>
#include <QIcon>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#if !defined(CHUNKWELL_HOMEPAGE) || !defined(CHUNKWELL_CONTACT)
#error "CHUNKWELL_HOMEPAGE and CHUNKWELL_CONTACT come from the cache variables of src/gui/CMakeLists.txt"
#endif

namespace {

// Pixels per dialog unit of an 8-point Tahoma dialog at 96 dots per inch.
constexpr double DLU_X = 1.5;
constexpr double DLU_Y = 1.625;
constexpr int BAND_HEIGHT = 32;
constexpr int ICON_SIZE = 32;
constexpr int NAME_PIXELS = 19;

const QColor BACKGROUND_COLOUR(240, 240, 240);
const QColor NAME_COLOUR(0, 64, 128);
const QColor LINK_COLOUR(0, 0, 255);
const QColor DATE_COLOUR(80, 80, 80);

const char* const CREDITS = "Written by the Chunkwell authors.\nPublished by the Chunkwell project.";

} // namespace

void TQtShellOpen::Open(const QUrl& target) {
    QDesktopServices::openUrl(target);
}

std::string LongDateText(const TBuildDate& date) {
    return QLocale::system()
        .toString(QDate(date.Year, date.Month, date.Day), QLocale::LongFormat)
        .toStdString();
}

std::string VersionText(std::uint32_t version, bool asVersion) {
    return VersionText(version, asVersion, LongDateText);
}

TClickLabel::TClickLabel(QWidget* parent) : QLabel(parent) {}

void TClickLabel::mousePressEvent(QMouseEvent* event) {
    FPressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    FPressed = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit Clicked(event->modifiers());
}

void TClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    // The first click has opened its target already; a second window for the same target helps no one.
    FPressed = false;
    event->accept();
}

TAboutBox::TAboutBox(QWidget* owner, std::uint32_t version, const std::string& name, const QIcon& icon,
                     IShellOpen& shell, std::string dataDir)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FShell(shell), FDataDir(std::move(dataDir)), FScale(owner) {
    setObjectName(QStringLiteral("AboutBox"));
    const QString programName = QString::fromStdString(name);
    setWindowTitle(QStringLiteral("About ") + programName);
    setFont(DesignDialogFont());
    QPalette background = palette();
    background.setColor(QPalette::Window, BACKGROUND_COLOUR);
    setPalette(background);
    const QSize client(DluX(210), DluY(99));
    setFixedSize(client);

    FIcon = new TClickLabel(this);
    FIcon->setObjectName(QStringLiteral("Icon_Image"));
    FIcon->setGeometry(DluRect(8, 8, 21, 20));
    FIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FIcon->setPixmap(icon.pixmap(QSize(FScale(ICON_SIZE), FScale(ICON_SIZE)), devicePixelRatioF()));
    FIcon->setToolTip(QStringLiteral("Change log (Shift+click: read-me)"));
    FIcon->setCursor(Qt::PointingHandCursor);
    connect(FIcon, &TClickLabel::Clicked, this,
            [this](Qt::KeyboardModifiers modifiers) { OpenDataFile(modifiers.testFlag(Qt::ShiftModifier)); });

    FName = new QLabel(this);
    SetUpLabel(*FName, DluRect(40, 8, 160, 20), programName, NAME_COLOUR);
    FName->setObjectName(QStringLiteral("Name_Label"));
    QFont nameFont(QStringLiteral("Verdana"));
    nameFont.setBold(true);
    nameFont.setPixelSize(FScale(NAME_PIXELS));
    FName->setFont(nameFont);

    FCredits = new QLabel(this);
    SetUpLabel(*FCredits, DluRect(42, 26, 160, 16), QString::fromUtf8(CREDITS), NAME_COLOUR);
    FCredits->setObjectName(QStringLiteral("Credits_Label"));

    const QString contact = QStringLiteral(CHUNKWELL_CONTACT);
    FMail = new TClickLabel(this);
    SetUpLabel(*FMail, DluRect(42, 42, 160, 8), contact, LINK_COLOUR);
    FMail->setObjectName(QStringLiteral("Mail_Link"));
    FMail->setCursor(Qt::PointingHandCursor);
    connect(FMail, &TClickLabel::Clicked, this,
            [this, contact] { FShell.Open(QUrl(QStringLiteral("mailto:") + contact)); });

    const QString homepage = QStringLiteral(CHUNKWELL_HOMEPAGE);
    FWeb = new TClickLabel(this);
    SetUpLabel(*FWeb, DluRect(42, 50, 160, 8), homepage, LINK_COLOUR);
    FWeb->setObjectName(QStringLiteral("Web_Link"));
    FWeb->setCursor(Qt::PointingHandCursor);
    connect(FWeb, &TClickLabel::Clicked, this, [this, homepage] { FShell.Open(QUrl(homepage)); });

    FDate = new QLabel(this);
    SetUpLabel(*FDate, DluRect(42, 63, 160, 8),
               QStringLiteral("Compiled on ") + QString::fromStdString(VersionText(version, false)),
               DATE_COLOUR);
    FDate->setObjectName(QStringLiteral("Date_Label"));

    // The line and the band keep the desktop's own dialog colours, which sets the button area apart.
    QPalette standard = palette();
    standard.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    FLine = new QFrame(this);
    FLine->setObjectName(QStringLiteral("Sunken_Line"));
    FLine->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    FLine->setPalette(standard);
    FLine->setGeometry(DluX(-2), DluY(78), DluX(212) - DluX(-2), FScale(2));
    FBand = new QWidget(this);
    FBand->setObjectName(QStringLiteral("Bottom_Band"));
    FBand->setPalette(standard);
    FBand->setAutoFillBackground(true);
    FBand->setGeometry(0, client.height() - FScale(BAND_HEIGHT), client.width(), FScale(BAND_HEIGHT));

    FClose = new QPushButton(QStringLiteral("&Close"), this);
    FClose->setObjectName(QStringLiteral("Close_Btn"));
    FClose->setGeometry(DluRect(150, 83, 54, 13));
    connect(FClose, &QPushButton::clicked, this, &QDialog::reject);

    FReadme = new QPushButton(QStringLiteral("&Readme"), this);
    FReadme->setObjectName(QStringLiteral("Readme_Btn"));
    FReadme->setGeometry(DluRect(6, 83, 54, 13));
    FReadme->setDefault(true);
    FReadme->setToolTip(QStringLiteral("Read-me (Shift+click: change log)"));
    // A button's signal carries no modifiers; the application's state holds those of the click or key.
    connect(FReadme, &QPushButton::clicked, this,
            [this] { OpenDataFile(!QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier)); });
}

int TAboutBox::DluX(int units) const {
    return FScale(units * DLU_X);
}

int TAboutBox::DluY(int units) const {
    return FScale(units * DLU_Y);
}

QRect TAboutBox::DluRect(int left, int top, int width, int height) const {
    // From the edges, so that rounding never opens a gap or an overlap between neighbours.
    return {QPoint(DluX(left), DluY(top)), QPoint(DluX(left + width) - 1, DluY(top + height) - 1)};
}

void TAboutBox::SetUpLabel(QLabel& label, const QRect& bounds, const QString& text, const QColor& colour) {
    // Plain text: the program's name and the build-time addresses are shown as given, never as markup.
    label.setTextFormat(Qt::PlainText);
    label.setText(text);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.setGeometry(bounds);
    QPalette colours = label.palette();
    colours.setColor(QPalette::WindowText, colour);
    label.setPalette(colours);
}

void TAboutBox::OpenDataFile(bool readme) {
    const std::string path = FDataDir + (readme ? "readme.txt" : "changelog.txt");
    FShell.Open(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
}

void ShowAboutBox(QWidget* owner, std::uint32_t version, const std::string& name, const QIcon& icon,
                  IShellOpen& shell) {
    TAboutBox box(owner, version, name, icon, shell, DataDir());
    box.exec();
}
