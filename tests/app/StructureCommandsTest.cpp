// The popup's changes of structure through the window's commands: each writes the bytes its plan names,
// shows the file rescanned with the node selected where the change is, joins the undo history by its
// title, and undo and redo put the exact versions back; nothing is left in the folder.
#include "StructureFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using TBytes = std::vector<std::uint8_t>;

class StructureCase;

struct TStructureCase {
    std::string Name;
    std::string Fixture;
    // The fixture's bytes as the case opens them (an odd chunk or junk appended), or as they are.
    std::function<TBytes(TBytes)> Prepare;
    std::uint32_t Node; // selected before the command
    std::function<void(TFormCommands&, StructureCase&)> Run;
    std::function<TBytes(const TBytes&)> Edited;
    std::string UndoCaption;
    std::string ChunkCount;    // as the status bar shows it after the change
    std::string SelectedAfter; // a part of the label of the node selected after the change
    std::string SelectedUndone;
};

// A failed case is named, not dumped as bytes.
void PrintTo(const TStructureCase& c, std::ostream* out) {
    *out << c.Name;
}

// sox-pcm16-mono-8k.wav (RIFF 836: "fmt " 16, "data" 800) with a "note" chunk of 3 bytes and no pad byte
// at its end, at 0x34C: the odd chunk a tool forgot to pad.
TBytes WithUnpaddedNote(TBytes bytes) {
    bytes = Inserted(bytes, bytes.size(), ChunkBytes("note", {'a', 'b', 'c'}));
    return WithSize(bytes, 4, 836 + 11);
}

TBytes WithJunkAfter(TBytes bytes) {
    return Inserted(bytes, bytes.size(), {'t', 'r', 'a', 'i', 'l'});
}

class StructureCase : public StructureFixture, public ::testing::WithParamInterface<TStructureCase> {
public:
    // The dialogs the cases' commands answer, and the folder of their input files.
    using StructureFixture::FDialog;
    using StructureFixture::FDir;
    using StructureFixture::FInsertChunkDialog;
};

const TStructureCase CASES[] = {
    {"DeleteChunk",
     "ffmpeg-bext.wav",
     {},
     NODE_BEXT,
     [](TFormCommands& commands, StructureCase&) { commands.DeleteChunk_Click(); },
     [](const TBytes& bytes) { return WithSize(Erased(bytes, BEXT_AT, BEXT_END), 4, 806 - 610); },
     "&Undo Delete Chunk [bext] at 0x00000024",
     "Chunks: 3",
     "[data]",
     "[bext]"},
    {"ReplaceChunkData",
     "ffmpeg-bext.wav",
     {},
     NODE_BEXT,
     [](TFormCommands& commands, StructureCase& parts) {
         parts.FDialog.Answer = parts.FDir.Write("hello.bin", {'h', 'e', 'l', 'l', 'o'});
         commands.ReplaceChunkData_Click();
     },
     [](const TBytes& bytes) {
         const TBytes edited = Inserted(Erased(bytes, BEXT_AT, BEXT_END), BEXT_AT,
                                        ChunkBytes("bext", {'h', 'e', 'l', 'l', 'o', 0}));
         return WithSize(WithSize(edited, BEXT_AT + 4, 5), 4, 806 - 602 + 6);
     },
     "&Undo Replace Chunk Data [bext] at 0x00000024",
     "Chunks: 4",
     "[bext]",
     "[bext]"},
    {"InsertNewChunkAfter",
     "ffmpeg-bext.wav",
     {},
     EDIT_NODE_FMT,
     [](TFormCommands& commands, StructureCase& parts) {
         parts.FInsertChunkDialog.Answer = TInsertChoice{TInsertPlace::After, false, "JNK", 3};
         commands.InsertChunk_Click();
     },
     [](const TBytes& bytes) {
         return WithSize(Inserted(bytes, BEXT_AT, WithSize(ChunkBytes("JNK ", {0, 0, 0, 0}), 4, 3)), 4,
                         806 + 12);
     },
     "&Undo Insert Chunk [JNK ] after [fmt ] at 0x0000000C",
     "Chunks: 5",
     "[JNK ]",
     "[fmt ]"},
    {"InsertChunkFromFileInto",
     "ffmpeg-bext.wav",
     {},
     EDIT_NODE_RIFF,
     [](TFormCommands& commands, StructureCase& parts) {
         parts.FInsertChunkDialog.Answer = TInsertChoice{TInsertPlace::Into, true, "", 0};
         parts.FDialog.Answer = parts.FDir.Write("note.chunk", ChunkBytes("note", {'h', 'i'}));
         commands.InsertChunk_Click();
     },
     [](const TBytes& bytes) {
         return WithSize(Inserted(bytes, bytes.size(), ChunkBytes("note", {'h', 'i'})), 4, 816);
     },
     "&Undo Insert Chunk [note] into [RIFF] at 0x00000000",
     "Chunks: 5",
     "[note]",
     "[RIFF]"},
    {"AddPadByte", "sox-pcm16-mono-8k.wav", WithUnpaddedNote, 11,
     [](TFormCommands& commands, StructureCase&) { commands.AddPadByte_Click(); },
     [](const TBytes& bytes) { return WithSize(Inserted(bytes, bytes.size(), {0}), 4, 848); },
     "&Undo Add Pad Byte to [note] at 0x0000034C", "Chunks: 4", "[note]", "[note]"},
    {"CutTrailingBytes", "sox-pcm16-mono-8k.wav", WithJunkAfter, 0,
     [](TFormCommands& commands, StructureCase&) { commands.CutTrailingBytes_Click(); },
     [](const TBytes& bytes) { return Erased(bytes, bytes.size() - 5, bytes.size()); },
     "&Undo Cut Trailing Bytes after [RIFF] at 0x00000000", "Chunks: 3", "[RIFF]", "[RIFF]"},
};

TEST_P(StructureCase, WritesTheChangeAndUndoesAndRedoesIt) {
    const TStructureCase& c = GetParam();
    const TBytes original = OpenCopy(c.Fixture, c.Prepare);
    SelectIndex(c.Node);
    c.Run(EditingCommands(), *this);
    const TBytes edited = c.Edited(original);

    EXPECT_EQ(FileBytes(), edited);
    ASSERT_GE(FMessages.size(), 1u);
    // The confirmation showed the plan: its title, then a line per change.
    EXPECT_NE(FMessages[0].Text.find(c.UndoCaption.substr(std::strlen("&Undo "))), std::string::npos)
        << FMessages[0].Text;
    EXPECT_EQ(FMessages[0].Flags & MB_OKCANCEL, MB_OKCANCEL);
    EXPECT_EQ(FMessages.size(), 1u) << FMessages.back().Text;
    EXPECT_EQ(FStatus.Text(PANEL_COUNT), c.ChunkCount);
    EXPECT_NE(SelectedLabel().find(c.SelectedAfter), std::string::npos) << SelectedLabel();
    EXPECT_EQ(UndoCaption(), c.UndoCaption);
    EXPECT_EQ(LeftBehind(), std::vector<std::string>());

    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(FileBytes(), original);
    EXPECT_NE(SelectedLabel().find(c.SelectedUndone), std::string::npos) << SelectedLabel();
    EXPECT_EQ(RedoCaption(), "&Redo " + c.UndoCaption.substr(std::strlen("&Undo ")));
    EXPECT_FALSE(CanUndo());

    EditingCommands().RedoWrite_Click();
    EXPECT_EQ(FileBytes(), edited);
    EXPECT_EQ(FStatus.Text(PANEL_COUNT), c.ChunkCount);
    EXPECT_EQ(UndoCaption(), c.UndoCaption);
    EXPECT_EQ(FMessages.size(), 1u) << FMessages.back().Text;
    EXPECT_EQ(LeftBehind(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Cases, StructureCase, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<TStructureCase>& info) {
                             return info.param.Name;
                         });

class StructureCommands : public StructureFixture {};

TEST_F(StructureCommands, ShowsARefusalAndWritesNothing) {
    const TBytes original = OpenCopy("ffmpeg-bext.wav");
    SelectIndex(EDIT_NODE_FMT);
    EditingCommands().AddPadByte_Click();
    FDialog.Answer = FDir.File("missing.bin");
    SelectIndex(NODE_BEXT);
    EditingCommands().ReplaceChunkData_Click();

    ASSERT_EQ(FMessages.size(), 2u);
    EXPECT_EQ(FMessages[0].Caption, "Add Pad Byte");
    EXPECT_EQ(FMessages[0].Flags, MB_ICONWARNING);
    EXPECT_NE(FMessages[0].Text.find("[fmt ] at 0x0000000C has an even size"), std::string::npos)
        << FMessages[0].Text;
    EXPECT_EQ(FMessages[1].Caption, "Replace Chunk Data");
    EXPECT_NE(FMessages[1].Text.find("cannot be read. Nothing was written."), std::string::npos)
        << FMessages[1].Text;
    EXPECT_EQ(FileBytes(), original);
    EXPECT_FALSE(CanUndo());
}

// A recording whose writer stopped after it wrote its sizes: the samples after the form are not cut.
TEST_F(StructureCommands, CutTrailingBytesRefusesSamplesAfterTheForm) {
    const TBytes original = OpenCopy("sox-pcm16-mono-8k.wav", [](TBytes bytes) {
        return WithSize(WithSize(bytes, 0x28, 800 - 400), 4, 836 - 400);
    });
    EditingCommands().CutTrailingBytes_Click();
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Caption, "Cut Trailing Bytes");
    EXPECT_EQ(FMessages[0].Flags, MB_ICONWARNING);
    EXPECT_NE(FMessages[0].Text.find("cutting them would delete 400 bytes of samples"), std::string::npos)
        << FMessages[0].Text;
    EXPECT_EQ(FileBytes(), original);
    EXPECT_FALSE(CanUndo());
}

TEST_F(StructureCommands, ACancelledConfirmationWritesNothing) {
    const TBytes original = OpenCopy("ffmpeg-bext.wav");
    SelectIndex(NODE_BEXT);
    FAnswers = {IDCANCEL};
    EditingCommands().DeleteChunk_Click();
    EXPECT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FileBytes(), original);
    EXPECT_FALSE(CanUndo());
    EXPECT_EQ(LeftBehind(), std::vector<std::string>());
}

// The writes in place before and after a change of structure stay in one history with it: each undo
// takes back the last one, on whichever version it was made.
TEST_F(StructureCommands, InPlaceWritesAroundAChangeStayUndoable) {
    const TBytes original = OpenCopy("ffmpeg-bext.wav");
    Edit(EDIT_NODE_CHANNELS, {{2, "7"}});
    const TBytes channels = With(original, 22, {7, 0});
    ASSERT_EQ(FileBytes(), channels);
    SelectIndex(NODE_BEXT);
    EditingCommands().DeleteChunk_Click();
    const TBytes deleted = WithSize(Erased(channels, BEXT_AT, BEXT_END), 4, 196);
    ASSERT_EQ(FileBytes(), deleted);
    Edit(EDIT_NODE_RATE, {{2, "8001"}});
    const TBytes rate = With(deleted, 24, {0x41, 0x1F, 0, 0});
    ASSERT_EQ(FileBytes(), rate);

    const std::vector<std::pair<std::string, TBytes>> undos = {
        {"&Undo Write (Rate)", deleted},
        {"&Undo Delete Chunk [bext] at 0x00000024", channels},
        {"&Undo Write (Channels)", original},
    };
    for (const auto& [caption, after] : undos) {
        EXPECT_EQ(UndoCaption(), caption);
        EditingCommands().UndoWrite_Click();
        EXPECT_EQ(FileBytes(), after) << caption;
    }
    EXPECT_FALSE(CanUndo());
    for (const TBytes& after : {channels, deleted, rate}) {
        EditingCommands().RedoWrite_Click();
        EXPECT_EQ(FileBytes(), after);
    }
    EXPECT_FALSE(FMenu.Enabled(TMenuItem::RedoWrite1));
    EXPECT_EQ(FMessages.size(), 1u) << "only the delete's confirmation: " << FMessages.back().Text;
    EXPECT_EQ(LeftBehind(), std::vector<std::string>());
}

// Another program that put another file under the name is not overwritten by the undo.
TEST_F(StructureCommands, UndoRefusesAFileChangedSince) {
    OpenCopy("ffmpeg-bext.wav");
    SelectIndex(NODE_BEXT);
    EditingCommands().DeleteChunk_Click();
    const TBytes changed = Inserted(FileBytes(), 0, {'x'});
    FDir.Write("edit.wav", changed);
    FMessages.clear();
    EditingCommands().UndoWrite_Click();
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Caption, "Undo");
    EXPECT_NE(FMessages[0].Text.find("is no longer the one that was scanned"), std::string::npos)
        << FMessages[0].Text;
    EXPECT_EQ(FileBytes(), changed);
    EXPECT_EQ(LeftBehind(), std::vector<std::string>());
}

// Another program that rewrote 22 bytes in place at the file's size, its modification time set back an
// hour, is not overwritten by an undo or a redo of a change of structure either.
TEST_F(StructureCommands, UndoAndRedoRefuseAFileRewrittenInPlace) {
    for (const bool redo : {false, true}) {
        OpenCopy("ffmpeg-bext.wav");
        SelectIndex(NODE_BEXT);
        EditingCommands().DeleteChunk_Click();
        if (redo)
            EditingCommands().UndoWrite_Click();
        FMessages.clear();
        // A tick later, as another program's write would come: coarse file times would not tell it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::string rewrite(22, 'Z');
        const int fd = open(FPath.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, rewrite.data(), rewrite.size(), 40), 22);
        const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
        ASSERT_EQ(futimens(fd, times), 0);
        close(fd);
        const TBytes rewritten = FileBytes();

        if (redo)
            EditingCommands().RedoWrite_Click();
        else
            EditingCommands().UndoWrite_Click();
        ASSERT_EQ(FMessages.size(), 1u) << redo;
        EXPECT_EQ(FMessages[0].Caption, redo ? "Redo" : "Undo");
        EXPECT_NE(FMessages[0].Text.find("is no longer the one that was scanned"), std::string::npos)
            << FMessages[0].Text;
        EXPECT_EQ(FileBytes(), rewritten) << redo;
        EXPECT_EQ(LeftBehind(), std::vector<std::string>()) << redo;
    }
}

class CancellingProgress : public IProgress {
public:
    void Begin(const std::string& caption, std::uint64_t total) override {
        Captions.push_back(caption);
        Totals.push_back(total);
    }
    bool Step(std::uint64_t) override { return Captions.back() != "Writing"; }
    void End() override { ++Ends; }
    std::vector<std::string> Captions;
    std::vector<std::uint64_t> Totals;
    int Ends = 0;
};

TEST_F(StructureCommands, ACancelOfTheCopyLeavesTheFileAsItWas) {
    const TBytes original = OpenCopy("ffmpeg-bext.wav");
    CancellingProgress progress;
    Form().SetProgress(&progress);
    SelectIndex(NODE_BEXT);
    EditingCommands().DeleteChunk_Click();
    Form().SetProgress(nullptr);

    EXPECT_EQ(FileBytes(), original);
    ASSERT_EQ(progress.Captions, std::vector<std::string>{"Writing"});
    EXPECT_EQ(progress.Totals, std::vector<std::uint64_t>{original.size() - 610});
    EXPECT_EQ(progress.Ends, 1);
    ASSERT_EQ(FMessages.size(), 2u);
    EXPECT_EQ(FMessages[1].Flags, MB_ICONINFORMATION);
    EXPECT_NE(FMessages[1].Text.find("was cancelled. The file is as it was"), std::string::npos)
        << FMessages[1].Text;
    EXPECT_FALSE(CanUndo());
    EXPECT_EQ(LeftBehind(), std::vector<std::string>());
}

// Room for the new version, but not for the copy an undo would make: the user is asked first.
TEST_F(StructureCommands, WithoutRoomForUndoTheUserChooses) {
    const TBytes original = OpenCopy("ffmpeg-bext.wav");
    Edit(EDIT_NODE_CHANNELS, {{2, "7"}});
    const TBytes channels = With(original, 22, {7, 0});
    std::vector<std::string> folders;
    EditingCommands().Structure().SetFreeRoom([&folders](const std::string& folder) {
        folders.push_back(folder);
        return std::optional<std::uint64_t>(814 + 204 - 1);
    });
    SelectIndex(NODE_BEXT);
    FMessages.clear();
    FAnswers = {IDOK, IDCANCEL};
    EditingCommands().DeleteChunk_Click();
    ASSERT_EQ(FMessages.size(), 2u);
    EXPECT_NE(FMessages[1].Text.find("1017 bytes free"), std::string::npos) << FMessages[1].Text;
    EXPECT_NE(FMessages[1].Text.find("OK writes the change without undo"), std::string::npos);
    EXPECT_EQ(FileBytes(), channels);
    EXPECT_EQ(UndoCaption(), "&Undo Write (Channels)");
    EXPECT_EQ(folders, std::vector<std::string>{FDir.Path()});

    FAnswers = {IDOK, IDOK};
    EditingCommands().DeleteChunk_Click();
    EXPECT_EQ(FileBytes(), WithSize(Erased(channels, BEXT_AT, BEXT_END), 4, 196));
    // The previous version was not kept: nothing before the change can be undone now.
    EXPECT_FALSE(CanUndo());
    EXPECT_EQ(LeftBehind(), std::vector<std::string>());

    // With the room, nothing is asked.
    EditingCommands().Structure().SetFreeRoom(
        [](const std::string&) { return std::optional<std::uint64_t>(1017 + 1); });
    FMessages.clear();
    SelectIndex(EDIT_NODE_FMT);
    FInsertChunkDialog.Answer = TInsertChoice{TInsertPlace::Before, false, "JUNK", 0};
    EditingCommands().InsertChunk_Click();
    EXPECT_EQ(FMessages.size(), 1u);
    EXPECT_TRUE(CanUndo());
}

// A file with other names cannot be replaced without leaving them on the old version: the change goes to
// a file of another name, which is then on show.
TEST_F(StructureCommands, AHardLinkedFileIsChangedIntoACopy) {
    const TBytes original = OpenCopy("ffmpeg-bext.wav");
    const std::string other = FDir.File("other-name.wav");
    ASSERT_EQ(link(FPath.c_str(), other.c_str()), 0);
    SelectIndex(NODE_BEXT);
    FAnswers = {IDOK, IDCANCEL};
    EditingCommands().DeleteChunk_Click();
    ASSERT_EQ(FMessages.size(), 2u);
    EXPECT_NE(FMessages[1].Text.find("hard links"), std::string::npos) << FMessages[1].Text;
    EXPECT_EQ(FSaveDialog.Runs, 0);

    const std::string saved = FDir.File("saved.wav");
    FSaveDialog.Answer = saved;
    FMessages.clear();
    EditingCommands().DeleteChunk_Click();
    EXPECT_EQ(FSaveDialog.FileName, FDir.File("edit-edited.wav"));
    EXPECT_EQ(ReadAllBytes(saved), WithSize(Erased(original, BEXT_AT, BEXT_END), 4, 196));
    EXPECT_EQ(FileBytes(), original);
    EXPECT_EQ(ReadAllBytes(other), original);
    EXPECT_EQ(Form().CurrentFileName, saved);
    EXPECT_NE(SelectedLabel().find("[data]"), std::string::npos) << SelectedLabel();
    EXPECT_EQ(FMessages.size(), 2u);
    EXPECT_EQ(LeftBehind(), std::vector<std::string>());
}

TEST_F(StructureCommands, SavesAChunkWithOrWithoutItsHeader) {
    const TBytes original = OpenCopy("ffmpeg-bext.wav");
    SelectIndex(NODE_BEXT);
    FSaveDialog.Answer = FDir.File("bext.chunk");
    EditingCommands().SaveChunkAs_Click();
    EXPECT_EQ(FSaveDialog.FileName, FDir.File("edit-bext.chunk"));
    EXPECT_EQ(ReadAllBytes(*FSaveDialog.Answer),
              TBytes(original.begin() + BEXT_AT, original.begin() + BEXT_END));
    FSaveDialog.Answer = FDir.File("bext.bin");
    EditingCommands().SaveChunkDataAs_Click();
    EXPECT_EQ(ReadAllBytes(*FSaveDialog.Answer),
              TBytes(original.begin() + BEXT_AT + 8, original.begin() + BEXT_END));
    ASSERT_EQ(FMessages.size(), 2u);
    EXPECT_NE(FMessages[1].Text.find("602 bytes of [bext] at 0x00000024 were saved"), std::string::npos)
        << FMessages[1].Text;
    // The open file is the Save dialog's one choice it refuses.
    FSaveDialog.Answer = FPath;
    EditingCommands().SaveChunkDataAs_Click();
    ASSERT_EQ(FMessages.size(), 3u);
    EXPECT_EQ(FMessages[2].Flags, MB_ICONWARNING);
    EXPECT_EQ(FileBytes(), original);
    EXPECT_FALSE(CanUndo());
}

// A Save As target that is no regular file, or a link to one, is refused and stays what it was.
TEST_F(StructureCommands, SaveAsRefusesAFifoOrADevice) {
    OpenCopy("ffmpeg-bext.wav");
    SelectIndex(NODE_BEXT);
    ASSERT_EQ(mkfifo(FDir.File("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/null", FDir.File("null").c_str()), 0);
    const std::pair<const char*, const char*> targets[] = {{"fifo", "a FIFO"},
                                                           {"null", "a character device"}};
    for (const auto& [name, kind] : targets) {
        FMessages.clear();
        FSaveDialog.Answer = FDir.File(name);
        EditingCommands().SaveChunkDataAs_Click();
        ASSERT_EQ(FMessages.size(), 1u) << name;
        EXPECT_EQ(FMessages[0].Flags, MB_ICONWARNING) << name;
        EXPECT_NE(FMessages[0].Text.find(std::string("It is not a regular file (") + kind + ")"),
                  std::string::npos)
            << FMessages[0].Text;
    }
    struct stat fifo {};
    ASSERT_EQ(lstat(FDir.File("fifo").c_str(), &fifo), 0);
    EXPECT_TRUE(S_ISFIFO(fifo.st_mode));
    struct stat null {};
    ASSERT_EQ(stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
}

TEST_F(StructureCommands, PopupItemsApplyWhereTheirChangeDoes) {
    OpenCopy("sox-pcm16-mono-8k.wav", WithUnpaddedNote);
    const TMenuItem chunkItems[] = {TMenuItem::DeleteChunk1, TMenuItem::SaveChunkDataAs1,
                                    TMenuItem::SaveChunkAs1, TMenuItem::ReplaceChunkData1,
                                    TMenuItem::InsertChunk1};
    // Root, RIFF (847 bytes, odd too), a field of "fmt ", "data" (800 bytes) and "note" (3 bytes, no pad
    // byte).
    const std::vector<std::tuple<std::uint32_t, bool, bool>> nodes = {{0, false, false},
                                                                      {EDIT_NODE_RIFF, true, true},
                                                                      {EDIT_NODE_CHANNELS, false, false},
                                                                      {10, true, false},
                                                                      {11, true, true}};
    for (const auto& [node, onChunk, lacksPad] : nodes) {
        SelectIndex(node);
        EditingCommands().PopupMenu1Popup();
        for (TMenuItem item : chunkItems)
            EXPECT_EQ(FMenu.Enabled(item), onChunk) << "node " << node;
        EXPECT_EQ(FMenu.Enabled(TMenuItem::AddPadByte1), lacksPad) << "node " << node;
    }
    EXPECT_TRUE(FMenu.Enabled(TMenuItem::CutTrailingBytes1));
    // Into is offered for a container only.
    FInsertChunkDialog.Answer.reset();
    SelectIndex(10);
    EditingCommands().InsertChunk_Click();
    EXPECT_FALSE(FInsertChunkDialog.IntoAllowed);
    EXPECT_EQ(FInsertChunkDialog.Chunk, "[data] at 0x00000024");
    SelectIndex(EDIT_NODE_RIFF);
    EditingCommands().InsertChunk_Click();
    EXPECT_TRUE(FInsertChunkDialog.IntoAllowed);
    EXPECT_EQ(FInsertChunkDialog.Runs, 2);
}

// The Problems panel's popup offers the command that mends a row's problem, and runs it on its chunk.
TEST_F(StructureCommands, AProblemOffersTheCommandThatMendsIt) {
    const struct {
        std::function<TBytes(TBytes)> Prepare;
        std::string Offset; // of the problem's row
        std::optional<TMenuItem> Mend;
    } cases[] = {
        {WithUnpaddedNote, "0x0000034C", TMenuItem::AddPadByte1}, // the note's own offset
        {WithJunkAfter, "0x0000034C", TMenuItem::CutTrailingBytes1},
        {[](TBytes bytes) { return WithSize(bytes, 0x28, 900); }, "0x00000024", TMenuItem::MendSizes1},
        {[](TBytes bytes) {
             bytes.at(0x20) = 3; // a block align that is not channels * bytes per sample
             return bytes;
         },
         "0x00000020", std::nullopt},
    };
    const auto rowAt = [this](const std::string& offset) {
        for (std::size_t row = 0; row < FProblemsPanel.Rows.size(); ++row)
            if (FProblemsPanel.Rows[row].Columns[0] == offset)
                return std::optional<std::size_t>(row);
        return std::optional<std::size_t>();
    };
    int file = 0;
    for (const auto& c : cases) {
        OpenCopy("sox-pcm16-mono-8k.wav", c.Prepare, "problem" + std::to_string(++file) + ".wav");
        const std::optional<std::size_t> row = rowAt(c.Offset);
        ASSERT_TRUE(row) << c.Offset;
        EXPECT_EQ(EditingCommands().ProblemMend(*row), c.Mend) << FProblemsPanel.Rows[*row].Columns[2];
    }
    // The pad byte's row adds the pad byte.
    const TBytes unpadded = OpenCopy("sox-pcm16-mono-8k.wav", WithUnpaddedNote, "pad.wav");
    SelectIndex(0);
    EditingCommands().MendProblem(*rowAt("0x0000034C"));
    EXPECT_EQ(FileBytes(), WithSize(Inserted(unpadded, unpadded.size(), {0}), 4, 848));
    EXPECT_TRUE(FProblemsPanel.Rows.empty());
}

} // namespace
