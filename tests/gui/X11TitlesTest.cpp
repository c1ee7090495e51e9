// The titles of the program's windows as the X server holds them, read with xdotool as a window
// manager reads them. Qt changes titles on their way to X11 only (it appends the application display
// name), which the offscreen platform of the other widget tests never shows; this test runs on a virtual
// X server of its own (run-on-xvfb.sh).
#include "ChunkwellWindow.h"
#include "DesktopServices.h"
#include "FormCommands.h"
#include "GuiFiles.h"
#include "KsMsgBox.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

class X11TitlesTest : public QObject {
    Q_OBJECT

private:
    // SmallWave's nodes with the "fmt " layout below: 2 is the "fmt " chunk, 4 its Channels field.
    static constexpr std::uint32_t NODE_FMT = 2;
    static constexpr std::uint32_t NODE_CHANNELS = 4;

    static QString X11Name(const QWidget& window) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("getwindowname"), QString::number(window.winId())});
        if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
            return QStringLiteral("(xdotool failed: %1)")
                .arg(QString::fromLocal8Bit(xdotool.readAllStandardError()));
        return QString::fromUtf8(xdotool.readAllStandardOutput()).chopped(1);
    }

    struct TTitles {
        QString Qt;
        QString X11;
    };

    // Runs Open, which shows a modal window, and returns that window's titles; the window is closed as
    // soon as they are read.
    static TTitles TitlesOfModal(const std::function<void()>& open) {
        TTitles titles;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            poll.stop();
            if (!QTest::qWaitForWindowExposed(modal))
                qWarning("the window was not exposed");
            titles = {modal->windowTitle(), X11Name(*modal)};
            modal->close();
        });
        poll.start(10);
        open();
        return titles;
    }

    TTempDir FDir;
    std::unique_ptr<TChunkwellWindow> FWindow;

private slots:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        InstallMessageBoxes();
        FDir.WriteText("KnownChunks.ini", "[fmt ]\n0=2\t0\tFormat\n1=2\t0\tChannels\n");
        FWindow = std::make_unique<TChunkwellWindow>(WriteDefinitions(FDir));
        FWindow->Start({"chunkwell", FDir.Write("small.wav", SmallWave())});
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    }

    void cleanupTestCase() {
        FWindow.reset();
        SetMsgBoxHandler({});
    }

    void theMainWindowHasTheFileNameBeforeTheProgramsTitle() {
        QCOMPARE(X11Name(*FWindow), QStringLiteral("small.wav - Kestrune Chunkwell 13.02.02"));
        QCOMPARE(FWindow->ApplicationTitle(), std::string("Kestrune Chunkwell 13.02.02"));
    }

    void boxesAndDialogsHaveTheirCaptionsOnly_data() {
        QTest::addColumn<QString>("opens");
        QTest::addColumn<QString>("title");
        for (const char* caption : {"File Error", "RIFF Scan Error", "Chunk Size Notice", "Temp Error"})
            QTest::newRow(caption) << "message" << caption;
        QTest::newRow("Open dialog") << "OpenFile1"
                                     << "Open";
        QTest::newRow("Chunk Editor") << "chunk"
                                      << "Chunk Editor";
        QTest::newRow("Chunk Info Editor") << "field"
                                           << "Chunk Info Editor";
        QTest::newRow("About box") << "About1"
                                   << "About Chunkwell";
        QTest::newRow("Tree Font dialog") << "TreeFont1"
                                          << "Tree Font";
    }

    void boxesAndDialogsHaveTheirCaptionsOnly() {
        QFETCH(QString, opens);
        QFETCH(QString, title);
        const TTitles titles = TitlesOfModal([&] {
            if (opens == QStringLiteral("message")) {
                MsgBox("A message", title.toStdString(), MB_ICONWARNING);
                return;
            }
            if (opens == QStringLiteral("chunk") || opens == QStringLiteral("field")) {
                const std::uint32_t node = opens == QStringLiteral("chunk") ? NODE_FMT : NODE_CHANNELS;
                FWindow->Store().Select(FWindow->Store().GetNodeFromIndex(node));
                opens = QStringLiteral("EditChunk1");
            }
            QAction* action = FWindow->findChild<QAction*>(opens);
            QVERIFY(action);
            action->trigger();
        });
        QCOMPARE(titles.Qt, title);
        QCOMPARE(titles.X11, title);
    }

    // Last, since it opens another file.
    void aNameThatIsNotUtf8ShowsInTheTitle() {
        FWindow->Commands().FilesDropped({FDir.Write(NOT_UTF8_NAME, SmallWave())});
        QTRY_COMPARE(X11Name(*FWindow), QStringLiteral("n\uFFFDant.wav - Kestrune Chunkwell 13.02.02"));
    }
};

QTEST_MAIN(X11TitlesTest)
#include "X11TitlesTest.moc"
