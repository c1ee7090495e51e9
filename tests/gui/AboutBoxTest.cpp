// The About box as the user meets it: its texts and looks, what each click and key asks the desktop to
// open, and the ways it closes. A fake shell records the requests, so nothing is opened for real.
#include "AboutBox.h"
#include "KsPath.h"
#include "TempDir.h"

#include <QApplication>
#include <QDate>
#include <QFrame>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QtTest>

#include <functional>

// Outside the anonymous namespace, as the test class that holds one is: gcc warns of a member whose type
// has internal linkage once a unity build includes this file.
class TFakeShell : public IShellOpen {
public:
    void Open(const QUrl& target) override { Opened << target; }
    QList<QUrl> Opened;
};

namespace {

QIcon AnyIcon() {
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

QList<QWidget*> VisibleWindows() {
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            windows << widget;
    return windows;
}

} // namespace

class AboutBoxTest : public QObject {
    Q_OBJECT

private:
    // Holds neither readme.txt nor changelog.txt: a missing file must change nothing.
    TTempDir FDir;
    TFakeShell FShell;

    [[nodiscard]] std::string DataDirWithSeparator() const { return FDir.Path() + "/"; }

    // Runs Act on the About box as soon as it runs modally and is active.
    static void WhenShown(std::function<void(TAboutBox&)> act) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer->stop();
            timer->deleteLater();
            if (!QTest::qWaitForWindowActive(box))
                qWarning("the About box did not become active");
            act(*box);
        });
        timer->start(10);
    }

private slots:
    void init() { FShell.Opened.clear(); }

    void boxAsBuilt() {
        TAboutBox box(nullptr, 0x0D0202, "Chunkwell", AnyIcon(), FShell, DataDirWithSeparator());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        QCOMPARE(box.windowTitle(), QStringLiteral("About Chunkwell"));
        QCOMPARE(box.Name_Label()->text(), QStringLiteral("Chunkwell"));
        const QFontInfo nameFont(box.Name_Label()->font());
        QVERIFY(nameFont.bold());
        QCOMPARE(nameFont.pixelSize(), 19);
        QCOMPARE(box.Name_Label()->font().family(), QStringLiteral("Verdana"));

        const QStringList credits = box.Credits_Label()->text().split('\n');
        QCOMPARE(credits.size(), 2);
        QVERIFY(credits[0].contains(QStringLiteral("the Chunkwell authors")));
        QCOMPARE(box.Mail_Link()->text(), QStringLiteral(CHUNKWELL_CONTACT));
        QCOMPARE(box.Web_Link()->text(), QStringLiteral(CHUNKWELL_HOMEPAGE));
        const QString longDate = QLocale::system().toString(QDate(2013, 2, 2), QLocale::LongFormat);
        QVERIFY(!longDate.isEmpty());
        QCOMPARE(box.Date_Label()->text(), QStringLiteral("Compiled on ") + longDate);
        QVERIFY(!box.Icon_Image()->pixmap().isNull());

        QCOMPARE(box.Readme_Btn()->text(), QStringLiteral("&Readme"));
        QCOMPARE(box.Close_Btn()->text(), QStringLiteral("&Close"));
        QVERIFY(box.Readme_Btn()->isDefault());
        QVERIFY(!box.Close_Btn()->isDefault());
        QVERIFY(box.minimumSize() == box.maximumSize());

        // Colours as red, green, blue: a mix-up with the blue-first order of the design's values would
        // turn the name brown and the links red.
        QCOMPARE(box.palette().color(QPalette::Window), QColor(240, 240, 240));
        const std::pair<QLabel*, QColor> colours[] = {
            {box.Name_Label(), QColor(0, 64, 128)}, {box.Credits_Label(), QColor(0, 64, 128)},
            {box.Mail_Link(), QColor(0, 0, 255)},   {box.Web_Link(), QColor(0, 0, 255)},
            {box.Date_Label(), QColor(80, 80, 80)},
        };
        for (const auto& [label, colour] : colours) {
            QCOMPARE(label->palette().color(QPalette::WindowText), colour);
            // Clipped text would hide the end of the date or of an address.
            const QRect needed = label->fontMetrics().boundingRect(
                QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, label->text());
            QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
                     qPrintable(label->objectName()));
        }

        // The sunken line runs across the box above the band that holds both buttons at the bottom.
        auto* line = box.findChild<QFrame*>(QStringLiteral("Sunken_Line"));
        auto* band = box.findChild<QWidget*>(QStringLiteral("Bottom_Band"));
        QVERIFY(line && band);
        QCOMPARE(line->frameShape(), QFrame::HLine);
        QCOMPARE(line->frameShadow(), QFrame::Sunken);
        QVERIFY(line->x() <= 0 && line->geometry().right() >= box.width() - 1);
        QVERIFY(line->geometry().bottom() <= band->y());
        QCOMPARE(band->geometry().bottom(), box.height() - 1);
        for (QPushButton* button : {box.Readme_Btn(), box.Close_Btn()})
            QVERIFY(band->geometry().contains(button->geometry()));
        QVERIFY(box.Date_Label()->geometry().bottom() < line->y());
    }

    void clickAsksForItsTarget_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QString>("target");
        const QString dir = QString::fromStdString(DataDirWithSeparator());
        const QString readme = QUrl::fromLocalFile(dir + "readme.txt").toString();
        const QString changelog = QUrl::fromLocalFile(dir + "changelog.txt").toString();
        // Shift rows come first, so that a Shift left over from an earlier click would show.
        QTest::newRow("Shift+Readme") << "Readme_Btn" << true << changelog;
        QTest::newRow("Readme") << "Readme_Btn" << false << readme;
        QTest::newRow("Shift+icon") << "Icon_Image" << true << readme;
        QTest::newRow("icon") << "Icon_Image" << false << changelog;
        QTest::newRow("mail") << "Mail_Link" << false << "mailto:" CHUNKWELL_CONTACT;
        QTest::newRow("web") << "Web_Link" << false << CHUNKWELL_HOMEPAGE;
    }

    void clickAsksForItsTarget() {
        QFETCH(QString, control);
        QFETCH(bool, shift);
        QFETCH(QString, target);
        TAboutBox box(nullptr, 0x0D0202, "Chunkwell", AnyIcon(), FShell, DataDirWithSeparator());
        box.show();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        auto* widget = box.findChild<QWidget*>(control);
        QVERIFY(widget);
        QTest::mouseClick(widget, Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(FShell.Opened, QList<QUrl>({QUrl(target)}));
        // The box stays open and shows nothing else, though the file does not exist.
        QCOMPARE(VisibleWindows(), QList<QWidget*>({&box}));
    }

    void doubleClickOnALinkOrTheIconAsksOnce_data() {
        QTest::addColumn<QString>("control");
        QTest::newRow("mail") << "Mail_Link";
        QTest::newRow("icon") << "Icon_Image";
    }

    void doubleClickOnALinkOrTheIconAsksOnce() {
        QFETCH(QString, control);
        TAboutBox box(nullptr, 0x0D0202, "Chunkwell", AnyIcon(), FShell, DataDirWithSeparator());
        box.show();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        auto* widget = box.findChild<QWidget*>(control);
        // Through the window, as the desktop delivers it: press, release, press, double click, release.
        QTest::mouseDClick(box.windowHandle(), Qt::LeftButton, {},
                           widget->mapTo(&box, widget->rect().center()));
        QCOMPARE(FShell.Opened.size(), 1);
    }

    void pressAndReleaseApartIsNoClick() {
        TAboutBox box(nullptr, 0x0D0202, "Chunkwell", AnyIcon(), FShell, DataDirWithSeparator());
        box.show();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QTest::mousePress(box.Web_Link(), Qt::LeftButton);
        QTest::mouseRelease(box.Web_Link(), Qt::LeftButton, {}, QPoint(-5, -5));
        QTest::mousePress(box.Web_Link(), Qt::RightButton);
        QTest::mouseRelease(box.Web_Link(), Qt::RightButton);
        QVERIFY(FShell.Opened.isEmpty());
    }

    // Through the entry point the main window calls: modal over its owner, Enter asks for the read-me
    // from the program's data directory and leaves the box open.
    void enterAsksForTheReadmeAndTheBoxStays() {
        QWidget owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        bool shown = false, modalOverOwner = false, openAfterEnter = false;
        WhenShown([&](TAboutBox& box) {
            shown = true;
            modalOverOwner = box.isModal() && box.parentWidget() == &owner;
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &box, Qt::Key_Return);
            openAfterEnter = box.isVisible();
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        ShowAboutBox(&owner, PROGRAM_VERSION, "Chunkwell", AnyIcon(), FShell);
        QVERIFY(shown);
        QVERIFY(modalOverOwner);
        QVERIFY(openAfterEnter);
        QCOMPARE(FShell.Opened,
                 QList<QUrl>({QUrl::fromLocalFile(QString::fromStdString(DataDir() + "readme.txt"))}));
    }

    void closesWithoutOpeningAnything_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("Esc") << 0;
        QTest::newRow("Close button") << 1;
        QTest::newRow("Alt+C") << 2;
        QTest::newRow("close box") << 3;
    }

    void closesWithoutOpeningAnything() {
        QFETCH(int, way);
        bool shown = false;
        WhenShown([&](TAboutBox& box) {
            shown = true;
            switch (way) {
            case 0:
                QTest::keyClick(&box, Qt::Key_Escape);
                break;
            case 1:
                QTest::mouseClick(box.Close_Btn(), Qt::LeftButton);
                break;
            case 2:
                QTest::keyClick(&box, Qt::Key_C, Qt::AltModifier);
                break;
            default:
                box.close();
                break;
            }
        });
        // Returning at all is the point: a box that stayed open would hold the test until its time limit.
        ShowAboutBox(nullptr, PROGRAM_VERSION, "Chunkwell", AnyIcon(), FShell);
        QVERIFY(shown);
        QVERIFY(FShell.Opened.isEmpty());
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
