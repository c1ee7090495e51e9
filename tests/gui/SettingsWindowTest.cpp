// The settings on the real window: font descriptions of Qt fonts, the tree font, bounds and state as the
// window applies and reports them, a restart through config.ini, and a close whose save fails.
#include "ChunkTreeView.h"
#include "ChunkwellWindow.h"
#include "FontDescriptions.h"
#include "GuiFiles.h"
#include "KsFontDescription.h"
#include "KsMsgBox.h"
#include "MainMenus.h"
#include "ModalDialog.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QListView>
#include <QScreen>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

// What the program writes to standard error while it lives, kept in a file of Dir's.
class TCapturedStderr {
public:
    explicit TCapturedStderr(const TTempDir& dir) : FFile(dir.File("stderr.txt")) {
        std::fflush(stderr);
        FSaved = dup(STDERR_FILENO);
        std::FILE* file = std::fopen(FFile.c_str(), "w");
        dup2(fileno(file), STDERR_FILENO);
        std::fclose(file);
    }
    ~TCapturedStderr() { Release(); }
    TCapturedStderr(const TCapturedStderr&) = delete;
    TCapturedStderr& operator=(const TCapturedStderr&) = delete;

    // Gives standard error back and returns what was written to it.
    std::string Release() {
        if (FSaved >= 0) {
            std::fflush(stderr);
            dup2(FSaved, STDERR_FILENO);
            close(FSaved);
            FSaved = -1;
        }
        return ReadAllText(FFile);
    }

private:
    std::string FFile;
    int FSaved = -1;
};

} // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TChunkwellWindow> StartWindow() {
        auto window = std::make_unique<TChunkwellWindow>(WriteDefinitions(FDir));
        window->Start({"chunkwell"});
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the window was not exposed");
        return window;
    }
    static int Pixels(int points) { return MulDiv(points, ScreenResolution(), 72); }

    TTempDir FDir;

private slots:
    void init() {
        SetMsgBoxHandler([](const TMessage& message) {
            qWarning("message: %s", message.Text.c_str());
            return IDOK;
        });
        std::remove(FDir.File("config.ini").c_str());
    }

    void descriptionsOfQtFonts_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QString>("written");
        QTest::newRow("default") << "\"Courier New\" 10"
                                 << "Courier New" << 10 << false << false << "\"Courier New\" 10";
        QTest::newRow("styles") << "\"Arial\" 9 bi"
                                << "Arial" << 9 << true << true << "\"Arial\" 9 bi";
        QTest::newRow("empty") << ""
                               << "Tahoma" << 8 << false << false << "\"Tahoma\" 8";
        QTest::newRow("any order") << "b 12 \"DejaVu Sans Mono\""
                                   << "DejaVu Sans Mono" << 12 << true << false
                                   << "\"DejaVu Sans Mono\" 12 b";
    }

    void descriptionsOfQtFonts() {
        QFETCH(QString, description);
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(QString, written);
        const QFont font = StringToFont(description.toStdString());
        QCOMPARE(font.family(), family);
        QCOMPARE(font.pixelSize(), Pixels(points));
        QCOMPARE(font.bold(), bold);
        QCOMPARE(font.italic(), italic);
        QCOMPARE(QString::fromStdString(FontToString(font)), written);
    }

    void aFontChosenInPointsIsWrittenInPoints() {
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSize(11);
        font.setUnderline(true);
        font.setStrikeOut(true);
        QCOMPARE(QString::fromStdString(FontToString(font)), QStringLiteral("\"DejaVu Serif\" 11 us"));
        // A size edited by hand to something absurd gives a large font, not a broken one.
        QVERIFY(StringToFont("\"Arial\" 100000").pixelSize() <= 512);
    }

    void aFirstRunShowsTheDefaultsAndWritesThem() {
        auto window = StartWindow();
        QCOMPARE(window->Chunk_Tree()->font().family(), QStringLiteral("Courier New"));
        QCOMPARE(window->Chunk_Tree()->font().pixelSize(), Pixels(10));
        QTRY_COMPARE(window->frameGeometry().size(), QSize(960, 680));
        QCOMPARE(window->WindowState(), WINDOW_NORMAL);
        window->close();
        const std::string saved = ReadAllText(FDir.File("config.ini"));
        QVERIFY(saved.find("TreeViewFont=\"Courier New\" 10\n") != std::string::npos);
        QVERIFY(saved.find("State=0\nWidth=960\nHeight=680\n") != std::string::npos);
    }

    void boundsAndStateSurviveARestart() {
        FDir.WriteText("config.ini", "[General]\nTreeViewFont=\"DejaVu Sans\" 12 b\n"
                                     "[Window]\nState=0\nWidth=640\nHeight=400\nLeft=30\nTop=40\n");
        {
            auto window = StartWindow();
            QTRY_COMPARE(window->frameGeometry(), QRect(30, 40, 640, 400));
            QTRY_VERIFY(window->FramePlaced());
            QVERIFY(window->Chunk_Tree()->font().bold());
            window->move(50, 60);
            QTRY_COMPARE(window->NormalBounds(), (TWindowBounds{50, 60, 640, 400}));
            window->showMaximized();
            QTRY_VERIFY(window->isMaximized());
            QCOMPARE(window->WindowState(), WINDOW_MAXIMISED);
            // The bounds to come back to are kept while maximised.
            QCOMPARE(window->NormalBounds(), (TWindowBounds{50, 60, 640, 400}));
            window->close();
        }
        const std::string saved = ReadAllText(FDir.File("config.ini"));
        QVERIFY(saved.find("State=2\nWidth=640\nHeight=400\nLeft=30\nTop=40\n") != std::string::npos);
        QVERIFY(saved.find("TreeViewFont=\"DejaVu Sans\" 12 b\n") != std::string::npos);

        auto window = StartWindow();
        QTRY_VERIFY(window->isMaximized());
        window->showNormal();
        QTRY_COMPARE(window->frameGeometry(), QRect(30, 40, 640, 400));
    }

    // The window's documented way: a save that fails keeps no window open and shows nothing, and one
    // line on standard error says which file and why.
    void aSaveThatFailsStillClosesSilently() {
        const std::string settings = FDir.File("config.ini");
        // A folder in the file's place: nothing can replace it.
        QVERIFY(std::filesystem::create_directory(settings));
        std::vector<std::string> shown;
        SetMsgBoxHandler([&shown](const TMessage& message) {
            shown.push_back(message.Text);
            return IDOK;
        });
        auto window = StartWindow();
        TCapturedStderr captured(FDir);
        QVERIFY(window->close());
        const std::string said = captured.Release();
        std::filesystem::remove(settings);
        QVERIFY(!window->isVisible());
        QVERIFY2(shown.empty(), shown.empty() ? "" : shown.front().c_str());
        QCOMPARE(std::count(said.begin(), said.end(), '\n'), std::ptrdiff_t{1});
        QVERIFY2(said.find(settings + ": ") != std::string::npos, said.c_str());
    }

    void treeFontComesFromTheFontDialog() {
        auto window = StartWindow();
        QFont chosen;
        QVERIFY(RunOnModalDialogIf(
            [](const QDialog& dialog) { return qobject_cast<const QFontDialog*>(&dialog) != nullptr; },
            [&] { window->Menus().Action(TMenuItem::TreeFont1)->trigger(); },
            [&chosen](QDialog& dialog) {
                auto& fonts = static_cast<QFontDialog&>(dialog);
                QFont font(QStringLiteral("DejaVu Sans Mono"));
                font.setPointSize(14);
                fonts.setCurrentFont(font);
                chosen = fonts.currentFont();
                fonts.accept();
            }));
        QCOMPARE(chosen.pointSize(), 14);
        QCOMPARE(window->Chunk_Tree()->font().pixelSize(), Pixels(14));
        QCOMPARE(window->TreeFont(), FontToString(chosen));
    }

    // Courier New is not installed here: the tree shows the fixed-pitch face it falls back to, and the
    // dialog starts on that face, among fixed-pitch faces only, so an OK keeps the columns.
    void theFontDialogStartsOnTheFaceTheTreeShows() {
        auto window = StartWindow();
        const QFontInfo shown(window->Chunk_Tree()->font());
        QVERIFY(shown.fixedPitch());
        QVERIFY2(shown.family() != QStringLiteral("Courier New"), "the test needs a machine without it");
        QString started;
        bool monospacedOnly = false;
        QVERIFY(RunOnModalDialogIf(
            [](const QDialog& dialog) { return qobject_cast<const QFontDialog*>(&dialog) != nullptr; },
            [&] { window->Menus().Action(TMenuItem::TreeFont1)->trigger(); },
            [&](QDialog& dialog) {
                auto& fonts = static_cast<QFontDialog&>(dialog);
                started = fonts.currentFont().family();
                monospacedOnly = fonts.testOption(QFontDialog::MonospacedFonts);
                fonts.accept();
            }));
        QCOMPARE(started, shown.family());
        QVERIFY(monospacedOnly);
        const TLogFont stored = StringToLogFont(window->TreeFont(), ScreenResolution());
        QCOMPARE(QString::fromStdString(stored.FaceName), shown.family());
        QCOMPARE(window->Chunk_Tree()->font().pixelSize(), Pixels(10));
        QVERIFY(QFontInfo(window->Chunk_Tree()->font()).fixedPitch());
    }

    // An OK without a change gives the tree back the font it showed: the face, its style, the size, no
    // italic, the weight. The dialog lists the faces of that font's kind only.
    void anOkWithoutAChangeKeepsTheTreeFont_data() {
        QTest::addColumn<QString>("description");
        QTest::newRow("default") << QStringLiteral("\"Courier New\" 10");
        QTest::newRow("installed") << QStringLiteral("\"DejaVu Sans Mono\" 12");
        QTest::newRow("bold") << QStringLiteral("\"DejaVu Sans Mono\" 9 b");
    }
    void anOkWithoutAChangeKeepsTheTreeFont() {
        QFETCH(QString, description);
        auto window = StartWindow();
        window->SetTreeFont(description.toStdString());
        const QFont before = window->Chunk_Tree()->font();
        const QFontInfo shownBefore(before);
        QStringList faces;
        QVERIFY(RunOnModalDialogIf(
            [](const QDialog& dialog) { return qobject_cast<const QFontDialog*>(&dialog) != nullptr; },
            [&] { window->Menus().Action(TMenuItem::TreeFont1)->trigger(); },
            [&faces](QDialog& dialog) {
                // The faces are the first of the dialog's lists, the styles and sizes follow.
                const QList<QListView*> lists = dialog.findChildren<QListView*>();
                if (!lists.isEmpty())
                    for (int row = 0; row < lists.front()->model()->rowCount(); ++row)
                        faces << lists.front()->model()->index(row, 0).data().toString();
                static_cast<QFontDialog&>(dialog).accept();
            }));
        const QFont after = window->Chunk_Tree()->font();
        const QFontInfo shownAfter(after);
        QCOMPARE(shownAfter.family(), shownBefore.family());
        QCOMPARE(shownAfter.styleName(), shownBefore.styleName());
        QCOMPARE(after.pixelSize(), before.pixelSize());
        QVERIFY(!after.italic());
        QVERIFY(!shownAfter.italic());
        QCOMPARE(after.weight(), before.weight());
        QCOMPARE(shownAfter.weight(), shownBefore.weight());
        QVERIFY(faces.contains(shownBefore.family()));
        QVERIFY2(faces.size() > 1, qPrintable(faces.join(u',')));
        for (const QString& face : faces)
            QVERIFY2(QFontDatabase::isFixedPitch(face), qPrintable(face));
    }
};

QTEST_MAIN(SettingsWindowTest)
#include "SettingsWindowTest.moc"
