// The Problems panel below the tree and the Mend Sizes dialog, as the user meets them.
#include "ProblemsPanel.h"
#include "ChunkBuilder.h"
#include "ChunkTreeModel.h"
#include "ChunkTreeView.h"
#include "ChunkwellWindow.h"
#include "FileNames.h"
#include "FormCommands.h"
#include "GuiFiles.h"
#include "KsMsgBox.h"
#include "MainMenus.h"
#include "ModalDialog.h"
#include "ScanProgress.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>
#include <tuple>

namespace {

// Stops the scan the second time it is asked, as the Cancel button would.
class TPanelStoppingProgress : public IProgress {
public:
    void Begin(const std::string&, std::uint64_t) override {}
    bool Step(std::uint64_t) override { return ++FSteps != 2; }
    void End() override {}

private:
    int FSteps = 0;
};

} // namespace

class ProblemsPanelTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TChunkwellWindow> Open(const std::vector<std::uint8_t>& bytes) {
        FPath = FDir.Write("input.wav", bytes);
        auto window = std::make_unique<TChunkwellWindow>(WriteDefinitions(FDir));
        window->Start({"chunkwell", FPath});
        return window;
    }

    // Runs Act on the Mend Sizes dialog once it shows; Act must end it.
    void WithMendDialog(TChunkwellWindow& window, const std::function<void(QDialog&)>& act) {
        QVERIFY(RunOnModalDialog(
            QStringLiteral("MendSizesDialog"),
            [&] { window.Menus().Action(TMenuItem::MendSizes1)->trigger(); }, act));
    }

    TTempDir FDir;
    std::string FPath;
    std::vector<TMessage> FMessages;

private slots:
    void init() { RecordMessages(FMessages); }

    void listsTheProblemsAndLeadsToTheirChunk() {
        auto window = Open(TChunkBuilder::CutShortWave());
        TProblemsPanel* panel = window->Problems();
        QVERIFY(panel->isVisibleTo(window.get()));
        QCOMPARE(panel->topLevelItemCount(), 2);
        QCOMPARE(panel->headerItem()->text(2), QStringLiteral("Problem"));
        QCOMPARE(panel->headerItem()->text(3), QStringLiteral("Should be"));
        QTreeWidgetItem* data = panel->topLevelItem(1);
        QCOMPARE(data->text(0), QStringLiteral("0x00000024"));
        QCOMPARE(data->text(1), QStringLiteral("data"));
        QCOMPARE(data->text(2), QStringLiteral("size 40 runs past the end of the file"));
        QCOMPARE(data->text(3), QStringLiteral("20"));
        // The whole line, for a panel too narrow to show it.
        QCOMPARE(data->toolTip(2), QStringLiteral("size 40 runs past the end of the file, should be 20"));

        emit panel->itemActivated(data, 0);
        const QModelIndex current = window->Chunk_Tree()->currentIndex();
        QVERIFY(current.data().toString().contains(QStringLiteral("[data]")));

        // A sound file hides the panel again.
        window->Commands().FilesDropped({FDir.Write("sound.wav", SmallWave())});
        QVERIFY(!panel->isVisibleTo(window.get()));
    }

    // The row of the problem with chunk ID Id.
    static QTreeWidgetItem* RowOf(TProblemsPanel& panel, const QString& id) {
        for (int row = 0; row < panel.topLevelItemCount(); ++row)
            if (panel.topLevelItem(row)->text(1) == id)
                return panel.topLevelItem(row);
        return nullptr;
    }

    // Opens the row's popup and hands it to Act once it shows; Act must close it.
    static void WithRowPopup(TProblemsPanel& panel, QTreeWidgetItem& row,
                             const std::function<void(QMenu&)>& act) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                poll.stop();
                act(*popup);
            }
        });
        poll.start(10);
        emit panel.customContextMenuRequested(panel.visualItemRect(&row).center());
    }

    // An odd "note" chunk at the end of its RIFF form, without its pad byte.
    static std::vector<std::uint8_t> UnpaddedNote() {
        return TChunkBuilder().Begin("RIFF", "WAVE").Chunk("note", {'a', 'b', 'c'}, false).End().Bytes();
    }

    // A row's popup offers the command that mends its problem.
    void aRowsPopupOffersItsMend() {
        const std::vector<std::tuple<std::vector<std::uint8_t>, QString, QString>> files = {
            {TChunkBuilder::CutShortWave(), QStringLiteral("data"), QStringLiteral("&Mend Sizes...")},
            {UnpaddedNote(), QStringLiteral("note"), QStringLiteral("Add Pad &Byte")},
        };
        for (const auto& [bytes, id, offered] : files) {
            auto window = Open(bytes);
            QTreeWidgetItem* row = RowOf(*window->Problems(), id);
            QVERIFY(row);
            QStringList shown;
            WithRowPopup(*window->Problems(), *row, [&](QMenu& popup) {
                for (const QAction* action : popup.actions())
                    shown << action->text();
                popup.close();
            });
            QCOMPARE(shown, QStringList({offered}));
        }
    }

    void aPadByteRowAddsThePadByte() {
        const std::vector<std::uint8_t> bytes = UnpaddedNote();
        auto window = Open(bytes);
        QTreeWidgetItem* row = RowOf(*window->Problems(), QStringLiteral("note"));
        QVERIFY(row);
        // The chunk's own offset, as chunkwell-dump --check prints it for chunkwell-edit --add-pad.
        QCOMPARE(row->text(0), QStringLiteral("0x0000000C"));
        WithRowPopup(*window->Problems(), *row, [](QMenu& popup) {
            QAction* mend = popup.actions().front();
            popup.close();
            mend->trigger();
        });
        std::vector<std::uint8_t> padded = bytes;
        padded.push_back(0);
        padded[4] = 16; // the form's size counts the pad byte
        QTRY_COMPARE(ReadAllBytes(FPath), padded);
        QVERIFY(!window->Problems()->isVisibleTo(window.get()));
    }

    void mendsOnlyWhenTheUserWrites() {
        auto window = Open(TChunkBuilder::CutShortWave());
        const std::vector<std::uint8_t> original = ReadAllBytes(FPath);
        WithMendDialog(*window, [](QDialog& dialog) {
            auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("Mends"));
            QVERIFY(list);
            QCOMPARE(list->topLevelItemCount(), 2);
            QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("RIFF"));
            QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("76"));
            QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("56"));
            dialog.findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        });
        QCOMPARE(ReadAllBytes(FPath), original);

        FMessages.clear();
        WithMendDialog(*window, [](QDialog& dialog) {
            auto* write = dialog.findChild<QPushButton*>(QStringLiteral("WriteButton"));
            QVERIFY(write->isDefault());
            write->click();
        });
        std::vector<std::uint8_t> mended = original;
        mended[4] = 56;
        mended[40] = 20;
        QCOMPARE(ReadAllBytes(FPath), mended);
        QVERIFY(!window->Problems()->isVisibleTo(window.get()));
        QVERIFY(window->Menus().Action(TMenuItem::UndoWrite1)->isEnabled());
        QCOMPARE(FMessages.size(), std::size_t{1});
        QVERIFY(FMessages[0].Text.starts_with("2 sizes were written into the file"));
    }

    // The sizes of one mend are one entry of the Edit menu's history: one undo gives the file back byte
    // for byte, one redo mends it again.
    void aMendIsOneUndo() {
        auto window = Open(TChunkBuilder::CutShortWave());
        const std::vector<std::uint8_t> original = ReadAllBytes(FPath);
        WithMendDialog(*window, [](QDialog& dialog) {
            dialog.findChild<QPushButton*>(QStringLiteral("WriteButton"))->click();
        });
        const std::vector<std::uint8_t> mended = ReadAllBytes(FPath);
        QVERIFY(mended != original);
        QAction* undo = window->Menus().Action(TMenuItem::UndoWrite1);
        QAction* redo = window->Menus().Action(TMenuItem::RedoWrite1);
        QCOMPARE(undo->text(), QStringLiteral("&Undo Mend Sizes (2 sizes)"));
        undo->trigger();
        QCOMPARE(ReadAllBytes(FPath), original);
        QVERIFY(!undo->isEnabled());
        QVERIFY(window->Problems()->isVisibleTo(window.get()));
        QCOMPARE(redo->text(), QStringLiteral("&Redo Mend Sizes (2 sizes)"));
        redo->trigger();
        QCOMPARE(ReadAllBytes(FPath), mended);
        QVERIFY(!window->Problems()->isVisibleTo(window.get()));
    }

    // A double click on a fmt field's problem selects the field; the problem names the values compared.
    void aFieldsProblemSelectsTheField() {
        FDir.WriteText("KnownChunks.ini", "[fmt ]\n0=2\t0\tFormat\n1=2\t0\tChannels\n2=4\t0\tRate\n"
                                          "3=4\t0\tByte Rate\n4=2\t0\tAlign\n5=2\t0\tBits\n");
        // 16-bit stereo at 44100 Hz with its channels set to 1.
        auto window = Open(TChunkBuilder()
                               .Begin("RIFF", "WAVE")
                               .Chunk("fmt ", {1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0})
                               .Chunk("data", std::vector<std::uint8_t>(8))
                               .End()
                               .Bytes());
        TProblemsPanel* panel = window->Problems();
        QTreeWidgetItem* rate = nullptr;
        for (int row = 0; row < panel->topLevelItemCount(); ++row)
            if (panel->topLevelItem(row)->text(0) == QStringLiteral("0x0000001C"))
                rate = panel->topLevelItem(row);
        QVERIFY(rate);
        QCOMPARE(rate->text(2), QStringLiteral("byte rate 176400 is not sample rate 44100 * block align 2 "
                                               "(channels 1 * bytes per sample 2)"));
        QCOMPARE(rate->text(3), QStringLiteral("88200"));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        panel->scrollToItem(rate);
        // A double click as the system sends it: the press and release of the first click, then the
        // second press as a double click.
        const QPoint at = panel->visualItemRect(rate).center();
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(panel->viewport(), Qt::LeftButton, {}, at);
        QTRY_VERIFY(window->Chunk_Tree()->currentIndex().data().toString().startsWith(
            QStringLiteral("0x0000001C,04:")));
    }

    // After a cancelled scan the panel lists the problems before the place it stopped and says so; the
    // part not scanned is no trailing bytes, and Cut Trailing Bytes waits for a whole scan.
    void aCancelledScanSaysSo() {
        TChunkBuilder builder;
        builder.Begin("RIFF", "WAVE");
        for (std::size_t k = 0; k < 3 * SCAN_PROGRESS_CHUNKS; ++k)
            builder.Chunk("abcd", {});
        std::vector<std::uint8_t> bytes = builder.End().Bytes();
        bytes.insert(bytes.end(), {'j', 'u', 'n', 'k', '!'});
        auto window = Open(bytes);
        TProblemsPanel* panel = window->Problems();
        QAction* cut = window->Menus().Action(TMenuItem::CutTrailingBytes1);
        QVERIFY(cut->isEnabled());
        TPanelStoppingProgress stopping;
        window->Form().SetProgress(&stopping);
        window->Menus().Action(TMenuItem::ReanalyseFile1)->trigger();
        window->Form().SetProgress(window->ScanProgress());
        QCOMPARE(FMessages.back().Caption, std::string("Scan Cancelled"));
        QVERIFY(panel->isVisibleTo(window.get()));
        const int rows = panel->topLevelItemCount();
        QVERIFY(panel->topLevelItem(rows - 1)->text(2).startsWith(
            QStringLiteral("the scan was cancelled at 0x")));
        for (int row = 0; row < rows; ++row) {
            QVERIFY(!panel->topLevelItem(row)->text(2).contains(QStringLiteral("form no chunk")));
            QVERIFY(window->Commands().ProblemMend(static_cast<std::size_t>(row)) !=
                    TMenuItem::CutTrailingBytes1);
        }
        QVERIFY(!cut->isEnabled());
        window->Menus().Action(TMenuItem::ReanalyseFile1)->trigger();
        QVERIFY(cut->isEnabled());
        QVERIFY(panel->topLevelItem(panel->topLevelItemCount() - 1)
                    ->text(2)
                    .contains(QStringLiteral("form no chunk")));
    }

    // Write to a Copy... asks for a name in the Save dialog, proposing one beside the file, and writes the
    // mended file there; the open file stays as it was, with its problems on show.
    void writesAMendedCopy() {
        auto window = Open(TChunkBuilder::CutShortWave());
        const std::vector<std::uint8_t> original = ReadAllBytes(FPath);
        const std::string copy = FDir.File("copy.wav");
        FMessages.clear();
        QString proposed;
        const bool saveShown = RunOnModalDialog(
            QStringLiteral("SaveDialog"),
            [&] {
                WithMendDialog(*window, [](QDialog& dialog) {
                    auto* button = dialog.findChild<QPushButton*>(QStringLiteral("WriteCopyButton"));
                    QVERIFY(button);
                    QCOMPARE(button->text(), QStringLiteral("Write to a &Copy..."));
                    QVERIFY(!button->isDefault());
                    button->click();
                });
            },
            [&](QDialog& dialog) {
                auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                proposed = name->text();
                name->setText(ShownPath(copy));
                dialog.done(QDialog::Accepted);
            });
        QVERIFY(saveShown);
        QCOMPARE(proposed, QStringLiteral("input-mended.wav"));

        std::vector<std::uint8_t> mended = original;
        mended[4] = 56;
        mended[40] = 20;
        QCOMPARE(ReadAllBytes(copy), mended);
        QCOMPARE(ReadAllBytes(FPath), original);
        QVERIFY(window->Problems()->isVisibleTo(window.get()));
        QVERIFY(!window->Menus().Action(TMenuItem::UndoWrite1)->isEnabled());
        QCOMPARE(FMessages.size(), std::size_t{1});
        QCOMPARE(FMessages[0].Flags, MB_ICONINFORMATION);
        QVERIFY(FMessages[0].Text.find(copy) != std::string::npos);
    }
};

QTEST_MAIN(ProblemsPanelTest)
#include "ProblemsPanelTest.moc"
