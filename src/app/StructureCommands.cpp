/*
 * Changes the chunks of the open file and steps back and forth over those changes. Most commands
 * build a plan from the scanned document and give it to Apply, which shows a refusal or passes the
 * edit to Write; the AVI index rebuild calls Write itself, with its own plan lines and writer.
 * Write asks the user, checks the disk's room, replaces the file, records both versions and
 * rescans. Where the file cannot be replaced, OfferSaveAs runs the same writer under another name.
 * StepHistory later puts a recorded version back.
 */
#include "StructureCommands.h"

#include "ChunkEditor.h"
#include "ErrorReport.h"
#include "KsFileDialog.h"
#include "KsFileReplace.h"
#include "KsFormat.h"
#include "KsMsgBox.h"
#include "KsText.h"
#include "ProgressRun.h"
#include "TextEdits.h"

#include <algorithm>
#include <filesystem>
#include <sys/statvfs.h>

namespace {

constexpr char DELETE_CAPTION[] = "Delete Chunk";
constexpr char REPLACE_CAPTION[] = "Replace Chunk Data";
constexpr char INSERT_CAPTION[] = "Insert Chunk";
constexpr char ADD_PAD_CAPTION[] = "Add Pad Byte";
constexpr char CUT_TRAILING_CAPTION[] = "Cut Trailing Bytes";
constexpr char REBUILD_INDEX_CAPTION[] = "Rebuild AVI Index";
constexpr char ALL_FILES_FILTER[] = "All files (*.*)|*.*|";

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// Runs Write with Options told of the window's progress, which shows once the copy lasts and whose
// Cancel stops it, the file left as it was.
TSpliceResult WriteWithProgress(IProgress* progress, std::uint64_t total, TSpliceOptions options,
                                const std::function<TSpliceResult(const TSpliceOptions&)>& write) {
    // Lives until the write has returned, so the display is gone before the caller shows a
    // message.
    TProgressRun run(progress, "Writing", total);
    // options is this function's own copy, so setting the callback does not touch the caller's.
    // With no progress display it stays unset and the write cannot be cancelled from there.
    if (progress)
        options.Progress = [progress](std::uint64_t done, std::uint64_t) { return progress->Step(done); };
    return write(options);
}

// "song-edited.wav" beside "song.wav", or another suffix: the name a Save dialog proposes.
std::string NameBeside(const std::string& fileName, const std::string& suffix, const std::string& extension) {
    // Only the last extension is cut off, and the folder stays: "a.b.wav" with "-edited" and
    // ".wav" becomes "a.b-edited.wav".
    const std::filesystem::path path(fileName);
    std::filesystem::path name = path;
    name.replace_filename(path.stem().string() + suffix + extension);
    return name.string();
}

// A chunk ID as the end of a file name's stem, "-fmt_": letters and digits kept, anything else an
// underscore.
std::string IdSuffix(const char (&id)[4]) {
    std::string text(1, '-');
    for (const char c : id) {
        // Plain ranges are compared so that the result does not depend on the locale, and no ID
        // can bring a path separator or a space into the file name.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        text.push_back(plain ? c : '_');
    }
    return text;
}

// A cancel is told as information and without a reason, any other outcome as a warning with its
// text. Both say that the file is unchanged, so this must not be used for a written result.
void ShowSpliceFailure(const std::string& what, const std::string& path, const TSpliceResult& result,
                       const std::string& caption) {
    if (result.Outcome == TSpliceOutcome::Cancelled) {
        MsgBox(what + " was cancelled. The file is as it was:\r\n" + Quoted(path), caption,
               MB_ICONINFORMATION);
        return;
    }
    MsgBox(what + " was not written:\r\n" + Quoted(path) + "\r\n\r\n" + Sentence(SpliceFailureText(result)) +
               " The file is as it was.",
           caption, MB_ICONWARNING);
}

// Any answer but OK, closing the box included, counts as no.
bool Confirmed(const std::string& text, const std::string& caption, std::uint32_t icon) {
    return MsgBox(text, caption, icon | MB_OKCANCEL) == IDOK;
}

// A change that takes bytes out of the file, or its undo, is asked with a warning and Cancel first; one
// that only adds bytes is asked plainly.
bool ConfirmedChange(const std::string& text, const std::string& caption, bool destroys) {
    // MB_DEFBUTTON2 makes Cancel the default button of the OK and Cancel pair, so a hasty Enter
    // does not take bytes out of the file.
    return Confirmed(text, caption, destroys ? MB_ICONWARNING | MB_DEFBUTTON2 : MB_ICONINFORMATION);
}

// A kind not listed here is asked as one that only adds bytes. A new kind that drops or overwrites
// data has to be added to the list to get the warning.
bool DestroysBytes(TStructureEditKind kind) {
    return kind == TStructureEditKind::Delete || kind == TStructureEditKind::ReplaceData ||
           kind == TStructureEditKind::CutTrailing || kind == TStructureEditKind::ReplaceBytes;
}

} // namespace

// Counts the blocks an ordinary user may take, not those reserved for the system. Both factors are
// needed: 1000 blocks of 4096 bytes are 4096000 bytes. The cast makes the product 64 bits wide.
std::optional<std::uint64_t> FreeRoomOnDisk(const std::string& folder) {
    struct statvfs room {};
    if (statvfs(folder.c_str(), &room) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
}

// The form, the tree and the dialogs are held by reference and must outlive this object; the two
// callbacks are moved in.
TStructureCommands::TStructureCommands(TFormChunkwell& form, TTreeStore& tree, TDialogs dialogs,
                                       std::function<void(std::uint64_t)> rescanAt,
                                       std::function<void(const std::string&, std::uint64_t)> openAt)
    : Form(form), Chunk_Tree(tree), FDialogs(dialogs), FRescanAt(std::move(rescanAt)),
      FOpenAt(std::move(openAt)) {}

// Gives the index of the selected chunk in the document, or nothing for no selection, a node at
// the top level, or a node that is no chunk, such as a field. The index is checked against the
// present list, so callers may use it directly.
std::optional<std::size_t> TStructureCommands::SelectedChunk() const {
    const TNodeId selected = Chunk_Tree.Selected();
    if (selected == NO_NODE || Chunk_Tree.Level(selected) == 0)
        return std::nullopt;
    const TNodeRef ref = TNodeRef::OfTag(Chunk_Tree.Data(selected));
    if (ref.Kind != TNodeKind::Chunk || ref.Index >= Form.Document().Chunks().size())
        return std::nullopt;
    return ref.Index;
}

void TStructureCommands::DeleteChunk_Click() {
    // The offset is read from the document as it is before the change, since Apply needs it for
    // the write record.
    if (const auto chunk = SelectedChunk())
        Apply(PlanDeleteChunk(Form.Document(), *chunk), DELETE_CAPTION,
              Form.Document().Chunks()[*chunk].Offset);
}

void TStructureCommands::ReplaceChunkData_Click() {
    const auto chunk = SelectedChunk();
    if (!chunk)
        return;
    TKsFileDialog dialog(FDialogs.Open);
    dialog.FTitle = "Replace Chunk Data";
    dialog.SetFilter(ALL_FILES_FILTER);
    dialog.FInitialDir = FolderOf(Form.CurrentFileName);
    if (!dialog.Execute())
        return;
    // The file dialog comes first because the plan needs the name of the file that holds the new
    // data.
    Apply(PlanReplaceChunkData(Form.Document(), *chunk, dialog.FFileName), REPLACE_CAPTION,
          Form.Document().Chunks()[*chunk].Offset);
}

void TStructureCommands::InsertChunk_Click() {
    const auto chunk = SelectedChunk();
    if (!chunk)
        return;
    const TRiffChunk& target = Form.Document().Chunks()[*chunk];
    // Taken before the dialogs open, so that the call at the end does not depend on the reference.
    const std::uint64_t targetOffset = target.Offset;
    const std::optional<TInsertChoice> choice = FDialogs.Insert.Ask(ChunkText(target), target.IsContainer());
    if (!choice)
        return;
    TNewChunk newChunk;
    // A chunk from a file needs just the file's name here; the ID and size asked for in the dialog
    // are used for a new chunk only.
    if (choice->FromFile) {
        TKsFileDialog dialog(FDialogs.Open);
        dialog.FTitle = "Insert Chunk from File";
        dialog.SetFilter(std::string("Chunk files (*.chunk)|*.chunk|") + ALL_FILES_FILTER);
        dialog.FInitialDir = FolderOf(Form.CurrentFileName);
        if (!dialog.Execute())
            return;
        newChunk.FileName = dialog.FFileName;
    } else {
        // The length is checked before the padding below: with five characters, 4 - 5 would wrap
        // round to a huge unsigned count.
        if (choice->ID.empty() || choice->ID.size() > 4) {
            MsgBox("A chunk ID is one to four characters. Nothing was written.", INSERT_CAPTION,
                   MB_ICONWARNING);
            return;
        }
        // A short ID is filled with spaces to its four characters, so "abc" becomes "abc ".
        // Exactly four are copied, with no terminating zero.
        const std::string id = choice->ID + std::string(4 - choice->ID.size(), ' ');
        std::copy(id.begin(), id.end(), newChunk.ID);
        newChunk.Size = choice->Size;
    }
    Apply(PlanInsertChunk(Form.Document(), *chunk, choice->Place, newChunk), INSERT_CAPTION, targetOffset);
}

void TStructureCommands::AddPadByte_Click() {
    if (const auto chunk = SelectedChunk())
        Apply(PlanAddPadByte(Form.Document(), *chunk), ADD_PAD_CAPTION,
              Form.Document().Chunks()[*chunk].Offset);
}

// Works on the whole file, so it needs no selected chunk, only an open file.
void TStructureCommands::CutTrailingBytes_Click() {
    if (Form.CurrentFileName.empty())
        return;
    const TStructurePlan plan = PlanCutTrailingBytes(Form.Document());
    // No chunk is concerned, so the place to select afterwards also stands for the place before.
    // The 0 goes unused, as Apply returns on a plan without an edit.
    Apply(plan, CUT_TRAILING_CAPTION, plan.Edit ? plan.Edit->SelectAfter : 0);
}

// Returns true when the command has been dealt with, which includes a refusal and a dismissed
// editor. False means that the selection is no text to be edited here, and nothing was shown.
bool TStructureCommands::EditSelectedText(IChunkEditorFactory& editors) {
    const TNodeId selected = Chunk_Tree.Selected();
    // A field needs a chunk above it, and chunks start at level 1, so nothing above level 2 can
    // qualify.
    if (selected == NO_NODE || Chunk_Tree.Level(selected) < 2)
        return false;
    const TNodeRef field = TNodeRef::OfTag(Chunk_Tree.Data(selected));
    const TNodeRef chunk = TNodeRef::OfTag(Chunk_Tree.Data(Chunk_Tree.Parent(selected)));
    TChunkDocument& document = Form.Document();
    // Both tags are checked for kind and range before either index is used.
    if (field.Kind != TNodeKind::Field || chunk.Kind != TNodeKind::Chunk ||
        field.Index >= document.ChunkInfos.size() || chunk.Index >= document.Chunks().size())
        return false;
    const TChunkInfo& info = document.ChunkInfos[field.Index];
    const std::optional<TFieldText> text = document.FieldDecoder().TextOf(info);
    if (!text)
        return false;
    // Asked before the width is looked at, so a refusal is told for texts of fixed width as well.
    if (const auto refusal = TextEditRefusal(document, info)) {
        MsgBox(Sentence(*refusal) + " Nothing was written.", EDIT_TEXT_CAPTION, MB_ICONWARNING);
        return true;
    }
    // A text of fixed width changes no size: it is written in place, as a field's value is.
    if (!text->ToEnd)
        return false;
    std::string description;
    document.FieldDecoder().AppendDescriptionText(description, info, *Form.ChunkReader);
    // A dismissed editor returns no value and nothing is planned; the result is still true.
    if (const auto edited = EditFieldText(editors, "Text Editor: " + description, *text))
        Apply(PlanTextEdit(document, chunk.Index, info, *edited), EDIT_TEXT_CAPTION,
              document.Chunks()[chunk.Index].Offset);
    return true;
}

void TStructureCommands::SaveChunkBytes_Click(bool withHeader) {
    const auto chunk = SelectedChunk();
    if (!chunk)
        return;
    const TRiffChunk& target = Form.Document().Chunks()[*chunk];
    const std::string what = ChunkText(target);
    const std::string caption = withHeader ? "Save Chunk As" : "Save Chunk Data As";
    TKsFileDialog dialog(FDialogs.Save);
    dialog.FTitle = caption;
    // A chunk saved with its header is what Insert Chunk... takes from a file.
    dialog.SetFilter(withHeader ? std::string("Chunk files (*.chunk)|*.chunk|") + ALL_FILES_FILTER
                                : std::string(ALL_FILES_FILTER));
    dialog.FInitialDir = FolderOf(Form.CurrentFileName);
    // For the chunk "fmt " of "song.wav" this proposes "song-fmt_.chunk" with the header and
    // "song-fmt_.bin" without.
    dialog.FFileName = NameBeside(Form.CurrentFileName, IdSuffix(target.ID), withHeader ? ".chunk" : ".bin");
    if (!dialog.Execute())
        return;
    const TSplicePlan plan = ChunkBytesPlan(Form.Document(), *chunk, withHeader);
    TSpliceOptions options;
    // Ties the copy to the file that was scanned: the plan's positions come from that scan and
    // would mean other bytes in another file under the same name.
    options.Expected = Form.ChunkReader->ScannedFile();
    const std::string source = Form.CurrentFileName;
    const TSpliceResult result =
        WriteWithProgress(Form.Progress(), plan.NewSize(), options, [&](const TSpliceOptions& told) {
            return WriteSplicedCopy({source}, plan, dialog.FFileName, told);
        });
    if (result.Outcome != TSpliceOutcome::Written) {
        ShowSpliceFailure("The " + std::string(withHeader ? "chunk " : "data of ") + what, dialog.FFileName,
                          result, caption);
        return;
    }
    MsgBox(Format("%u bytes of %s were saved to:\r\n%s", {plan.NewSize(), what, Quoted(dialog.FFileName)}),
           caption, MB_ICONINFORMATION);
}

// The way to Write for edits that carry no plan lines of their own.
void TStructureCommands::Apply(const TStructurePlan& plan, const char* command, std::uint64_t chunkOffset) {
    if (!plan.Edit) {
        MsgBox(Sentence(plan.Refusal) + " Nothing was written.", command, MB_ICONWARNING);
        return;
    }
    const TStructureEdit& edit = *plan.Edit;
    // The writer holds edit by reference, which is sound because Write calls it before returning
    // and the plan outlives that call.
    Write(edit, {}, command, chunkOffset,
          [this, &edit](const std::string& outputFile, const TSpliceOptions& told) {
              return WriteStructureEdit(Form.Document(), edit, outputFile, told);
          });
}

void TStructureCommands::RebuildAviIndex_Click() {
    if (Form.CurrentFileName.empty())
        return;
    const TIndexRebuildPlan plan = PlanIndexRebuild(Form.Document());
    if (!plan.Rebuild) {
        MsgBox(Sentence(plan.Refusal) + " Nothing was written.", REBUILD_INDEX_CAPTION, MB_ICONWARNING);
        return;
    }
    const TIndexRebuild& rebuild = *plan.Rebuild;
    // Tested before Write, so a correct index causes no question and no new version of the file.
    if (rebuild.NothingToDo) {
        MsgBox("The index and the frame counts of this AVI are right. Nothing was written.",
               REBUILD_INDEX_CAPTION, MB_ICONINFORMATION);
        return;
    }
    // The rebuild belongs to no single chunk, so 0 is given as the place before the change.
    Write(rebuild.Edit, rebuild.Lines, REBUILD_INDEX_CAPTION, 0,
          [this, &rebuild](const std::string& outputFile, const TSpliceOptions& told) {
              return WriteIndexRebuild(Form.Document(), rebuild, outputFile, told);
          });
}

// The order matters: the user agrees to the change, then to a possible loss of undo, and only then
// is anything written. After a write, the history is brought up to date before the rescan.
void TStructureCommands::Write(const TStructureEdit& edit, const std::vector<std::string>& plan,
                               const char* command, std::uint64_t chunkOffset, const TEditWrite& write) {
    std::string text = edit.Title + ":\r\n";
    for (const std::string& line : plan)
        text += "\r\n" + line;
    for (const std::string& change : edit.Changes)
        text += "\r\n" + change;
    text += "\r\n\r\nin the file:\r\n" + Quoted(Form.CurrentFileName) +
            "\r\n\r\nA new version is written beside the file, read back and only then renamed over it.";
    if (!ConfirmedChange(text, command, DestroysBytes(edit.Kind)))
        return;
    // No value is a cancel, while false goes on without undo, so the optional and the value in it
    // must be tested apart.
    const std::optional<bool> keep = KeepPreviousVersion(edit, command);
    if (!keep)
        return;
    TChunkDocument& document = Form.Document();
    TSpliceOptions options;
    options.KeepPrevious = *keep;
    // The empty name asks the writer to replace the open file; OfferSaveAs passes a real name to
    // the same writer.
    const TSpliceResult result =
        WriteWithProgress(Form.Progress(), edit.Splice.NewSize(), options,
                          [&](const TSpliceOptions& told) { return write("", told); });
    // These outcomes concern replacing this very file, by its links, folder, owner or attributes,
    // so a copy under another name can still succeed.
    if (result.Outcome == TSpliceOutcome::HardLinks || result.Outcome == TSpliceOutcome::FolderNotWritable ||
        result.Outcome == TSpliceOutcome::OtherOwner || result.Outcome == TSpliceOutcome::AttributesLost) {
        OfferSaveAs(edit, result, command, write);
        return;
    }
    // If a more exact reason can be found it is shown and the command ends; if not, the general
    // message below tells of the outcome.
    if (result.Outcome == TSpliceOutcome::NotAsPlanned)
        if (const auto why = NotAsPlannedReason(document, edit, CUT_TRAILING_CAPTION)) {
            MsgBox(edit.Title + " was not written:\r\n" + Quoted(Form.CurrentFileName) + "\r\n\r\n" +
                       Sentence(*why) + " The file is as it was.",
                   command, MB_ICONWARNING);
            return;
        }
    if (result.Outcome != TSpliceOutcome::Written) {
        ShowSpliceFailure(edit.Title, Form.CurrentFileName, result, command);
        return;
    }
    // An undo record needs both versions. When the previous one was not kept, nothing is recorded.
    if (result.Previous && result.Current) {
        TWriteRecord record;
        record.Place = {TWriteKind::Structure, chunkOffset, edit.SelectAfter, 0, edit.Title};
        record.VersionBefore = result.Previous;
        record.VersionAfter = result.Current;
        document.RecordWrite(std::move(record));
        // Follows the record, and comes before the rescan, so that the document already knows the
        // new version when the file is read again.
        document.FollowNewVersion(*result.Current);
    }
    // Without kept versions the rescan finds another file under the name, which empties the history.
    FRescanAt(edit.SelectAfter);
}

std::optional<bool> TStructureCommands::KeepPreviousVersion(const TStructureEdit& edit,
                                                            const char* command) const {
    const std::uint64_t newSize = edit.Splice.NewSize();
    const std::uint64_t previousSize = Form.ChunkReader->ScannedSize();
    // The link is resolved first, since the file itself may lie on another disk than the name it
    // was opened by.
    const std::optional<std::uint64_t> free = FFreeRoom(FolderOf(ResolvedTarget(Form.CurrentFileName)));
    // Undo copies the kept version back while the new one is kept for redo: the disk must hold both.
    if (!free || *free >= newSize + previousSize)
        return true;
    const std::string text =
        Format("The disk of this file has %u bytes free:\r\n%s\r\n\r\nThe new version takes %u bytes, and "
               "undoing the change needs room for a copy of the previous version (%u bytes) besides.\r\n\r\n"
               "OK writes the change without undo: the previous version is not kept, and the writes made "
               "before cannot be undone either. Cancel leaves the file as it is.",
               {*free, Quoted(Form.CurrentFileName), newSize, previousSize});
    // Asked as a destructive change even if the edit only adds bytes, because it gives up the undo
    // of earlier writes too.
    if (!ConfirmedChange(text, command, true))
        return std::nullopt;
    return false;
}

void TStructureCommands::OfferSaveAs(const TStructureEdit& edit, const TSpliceResult& result,
                                     const char* command, const TEditWrite& write) {
    const std::string text = edit.Title + " cannot replace this file in place:\r\n" +
                             Quoted(Form.CurrentFileName) + "\r\n\r\n" + Sentence(SpliceFailureText(result)) +
                             "\r\n\r\nOK saves the changed file under another name and opens it; the file "
                             "stays as it is.";
    if (!Confirmed(text, command, MB_ICONWARNING))
        return;
    TKsFileDialog dialog(FDialogs.Save);
    dialog.FTitle = "Save the Changed File As";
    dialog.SetFilter(ALL_FILES_FILTER);
    dialog.FInitialDir = FolderOf(Form.CurrentFileName);
    dialog.FFileName = NameBeside(Form.CurrentFileName, "-edited",
                                  std::filesystem::path(Form.CurrentFileName).extension().string());
    if (!dialog.Execute())
        return;
    // Default options are enough: the output is a separate file, so there is no previous version
    // to keep and no write to record.
    const TSpliceResult saved =
        WriteWithProgress(Form.Progress(), edit.Splice.NewSize(), {},
                          [&](const TSpliceOptions& told) { return write(dialog.FFileName, told); });
    if (saved.Outcome != TSpliceOutcome::Written) {
        MsgBox(edit.Title + " was not saved to:\r\n" + Quoted(dialog.FFileName) + "\r\n\r\n" +
                   Sentence(SpliceFailureText(saved)) + " The open file is as it was.",
               command, saved.Outcome == TSpliceOutcome::Cancelled ? MB_ICONINFORMATION : MB_ICONWARNING);
        return;
    }
    // The copy holds the change, so it is opened at the place the edit would have selected in the
    // open file.
    FOpenAt(dialog.FFileName, edit.SelectAfter);
}

// Swaps the whole file for the kept version on the other side of the record instead of reversing
// the edit. A step that fails leaves the history where it stands, so it can be tried again.
void TStructureCommands::StepHistory(bool undo) {
    TChunkDocument& document = Form.Document();
    const TWriteHistory& history = document.History();
    const TWriteRecord* record = undo ? history.UndoRecord() : history.RedoRecord();
    // Records of other kinds are left alone here, without a message.
    if (!record || record->Place.Kind != TWriteKind::Structure)
        return;
    // The record stays where it is; only the history's position moves.
    const TWritePlace place = record->Place;
    const std::shared_ptr<const TKeptVersion> version = undo ? record->VersionBefore : record->VersionAfter;
    const std::string what = (undo ? "Undo " : "Redo ") + place.Subject;
    const std::string caption = undo ? "Undo" : "Redo";
    const std::optional<TFileIdentity> inPlace = document.ChunkReader->ScannedFile();
    const std::optional<TFileTimes> ownTimes = history.OwnTimes();
    TSpliceResult result;
    // Without the kept version, the scanned file's identity or the times of the program's own last
    // write, there is nothing to compare the file with. The step is then reported as meeting
    // another file, and no write is tried.
    if (!version || !inPlace || !ownTimes) {
        result.Outcome = TSpliceOutcome::OtherFile;
    } else {
        TSpliceOptions options;
        // Only over the version the last scan read, as the program's own last write left it: a file
        // changed since by another program stays, even one rewritten in place at its size.
        options.Expected = inPlace;
        options.ExpectedTimes = ownTimes;
        // The version being replaced is kept in its turn, so that the opposite step stays
        // possible.
        options.KeepPrevious = true;
        const std::string path = Form.CurrentFileName;
        result = WriteWithProgress(
            Form.Progress(), version->Identity().Size, options,
            [&](const TSpliceOptions& told) { return ReplaceByKeptVersion(*version, path, told); });
    }
    if (result.Outcome != TSpliceOutcome::Written || !result.Current) {
        ShowSpliceFailure(what, Form.CurrentFileName, result, caption);
        return;
    }
    // The position in the history moves only now that the file has been replaced, and before the
    // rescan reads it.
    document.SteppedOverStructure(undo, *result.Current);
    // Each direction has its own place to select, as the change can shift where the chunk lies.
    FRescanAt(undo ? place.Offset : place.ChunkOffset);
}
