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
            {UnpaddedNote(), QStringLiteral("note"), QStringLiteral("Add &Pad Byte")},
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
