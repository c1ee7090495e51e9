// Main / Recent Files as built: its entries after files were opened, choosing one, entries whose file is
// gone or is no file any more, the list surviving a restart, and the window's title naming the file.
#include "ChunkwellWindow.h"
#include "FormChunkwell.h"
#include "FormCommands.h"
#include "GuiFiles.h"
#include "KsMsgBox.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QtTest>

#include <filesystem>
#include <memory>

class RecentFilesMenuTest : public QObject {
    Q_OBJECT

private:
    static inline const QString CAPTION = QStringLiteral("Kestrune Chunkwell 13.02.02");

    std::unique_ptr<TChunkwellWindow> StartedWindow() {
        auto window = std::make_unique<TChunkwellWindow>(WriteDefinitions(FDir));
        window->Start({"chunkwell"});
        return window;
    }

    static QMenu* Submenu(const TChunkwellWindow& window) {
        return window.findChild<QMenu*>(QStringLiteral("RecentFiles1"));
    }

    static QStringList Entries(const TChunkwellWindow& window) {
        QStringList texts;
        for (const QAction* action : Submenu(window)->actions())
            texts << action->objectName() + QLatin1Char(' ') + action->text();
        return texts;
    }

    static QString Shown(const std::string& path) {
        return QFile::decodeName(QByteArray::fromStdString(path));
    }

    TTempDir FDir;
    std::vector<TMessage> FShown;

private slots:
    void init() {
        FShown.clear();
        std::filesystem::remove(FDir.File("config.ini"));
        SetMsgBoxHandler([this](const TMessage& message) {
            FShown.push_back(message);
            return IDOK;
        });
    }

    void cleanupTestCase() { SetMsgBoxHandler({}); }

    void theSubmenuListsTheOpenedFilesNewestFirst() {
        const std::string first = FDir.Write(NOT_UTF8_NAME, SmallWave());
        const std::string second = FDir.Write("R&B.wav", SmallWave());
        auto window = StartedWindow();
        QMenu* submenu = Submenu(*window);
        QVERIFY(submenu);
        QVERIFY(!submenu->menuAction()->isEnabled());
        QVERIFY(submenu->actions().isEmpty());

        window->Commands().FilesDropped({first});
        window->Commands().FilesDropped({second});
        QVERIFY(submenu->menuAction()->isEnabled());
        // The '&' of a name is doubled so that it shows; a byte that is not UTF-8 shows as U+FFFD.
        QCOMPARE(Entries(*window), QStringList({"RecentFile1 &1 " + Shown(FDir.File("R&&B.wav")),
                                                "RecentFile2 &2 " + Shown(first)}));
        QVERIFY(Entries(*window)[1].contains(QChar(0xFFFD)));
        QCOMPARE(window->windowTitle(), QStringLiteral("R&B.wav - ") + CAPTION);
        QVERIFY(FShown.empty());
    }

    void choosingAnEntryOpensItsFileAndNamesItInTheTitle() {
        const std::string first = FDir.Write(NOT_UTF8_NAME, SmallWave());
        const std::string second = FDir.Write("second.wav", SmallWave());
        auto window = StartedWindow();
        QCOMPARE(window->windowTitle(), CAPTION);
        window->Commands().FilesDropped({first});
        window->Commands().FilesDropped({second});

        Submenu(*window)->actions()[1]->trigger();
        QCOMPARE(window->Form().CurrentFileName, first);
        QCOMPARE(window->Store().ItemsCount(), 4u);
        QCOMPARE(window->windowTitle(), Shown(NOT_UTF8_NAME) + QStringLiteral(" - ") + CAPTION);
        QCOMPARE(Entries(*window),
                 QStringList({"RecentFile1 &1 " + Shown(first), "RecentFile2 &2 " + Shown(second)}));
        QVERIFY(FShown.empty());
    }

    void anEntryWhoseFileIsGoneIsRemovedWithAMessage() {
        const std::string gone = FDir.Write("gone.wav", SmallWave());
        auto window = StartedWindow();
        window->Commands().FilesDropped({gone});
        std::filesystem::remove(gone);
        Submenu(*window)->actions()[0]->trigger();
        QCOMPARE(FShown.size(), std::size_t{1});
        QCOMPARE(FShown[0].Caption, std::string("Recent Files"));
        QCOMPARE(FShown[0].Text, "\"" + gone + "\" no longer exists; it was removed from the list.");
        QVERIFY(Submenu(*window)->actions().isEmpty());
        QVERIFY(!Submenu(*window)->menuAction()->isEnabled());
    }

    void anEntryThatIsNoFileAnyMoreIsRefusedAndKept() {
        const std::string path = FDir.Write("became.wav", SmallWave());
        auto window = StartedWindow();
        window->Commands().FilesDropped({path});
        window->Commands().FilesDropped({FDir.Write("other.wav", SmallWave())});
        std::filesystem::remove(path);
        std::filesystem::create_directory(path);
        Submenu(*window)->actions()[1]->trigger();
        QCOMPARE(FShown.size(), std::size_t{1});
        QCOMPARE(FShown[0].Caption, std::string("File Error"));
        QCOMPARE(window->Form().CurrentFileName, FDir.File("other.wav"));
        QCOMPARE(Submenu(*window)->actions().size(), 2);
        std::filesystem::remove(path);
    }

    void theListOutlivesTheWindow() {
        const std::string path = FDir.Write(NOT_UTF8_NAME, SmallWave());
        {
            auto window = StartedWindow();
            window->Commands().FilesDropped({path});
            QVERIFY(window->close());
        }
        auto window = StartedWindow();
        QCOMPARE(Entries(*window), QStringList({"RecentFile1 &1 " + Shown(path)}));
        Submenu(*window)->actions()[0]->trigger();
        QCOMPARE(window->Form().CurrentFileName, path);
    }
};

QTEST_MAIN(RecentFilesMenuTest)
#include "RecentFilesMenuTest.moc"
