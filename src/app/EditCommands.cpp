/*
 * Carries out the edits that write into the open file: headers, fields, fixed-width texts and size
 * mends, with undo and redo. An edit follows one path: a dialog changes a value, the reader writes
 * it, Record puts the outcome in the document's history and updates the menu, and the tree is
 * brought up to date before a refusal is told. Header edits and mends rescan the whole file, while
 * field edits only decode the fields of one chunk again. Undo and redo take the same choice from
 * the kind of the recorded write.
 */
#include "EditCommands.h"

#include "ChunkEditor.h"
#include "CommandTable.h"
#include "ErrorReport.h"
#include "HeaderBytes.h"
#include "KsFile.h"
#include "KsFileCopy.h"
#include "KsFileDialog.h"
#include "KsFormat.h"
#include "KsMsgBox.h"
#include "KsPath.h"
#include "MendWrites.h"
#include "ReportRows.h"
#include "TextEdits.h"

#include <algorithm>
#include <filesystem>

namespace {

// Each line after a line break.
std::string AsLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text.append("\r\n").append(line);
    return text;
}

void ShowWriteFailure(const std::string& what, const std::string& path) {
    MsgBox("The " + what + " could not be written into the file:\r\n\"" + path +
               "\"\r\n\r\nThe file may be read-only or in use, or shorter than the bytes to write. "
               "The tree shows what the file holds.",
           "Write Failure", MB_ICONWARNING);
}

// Why a write of the scanned file was refused, as a sentence that says how to see the file as it is.
std::string ChangedFileReason(TReplaceResult result) {
    return std::string(TRiffChunkReader::RefusalReason(result)) +
           ". Reanalyse File (F5) shows what it holds now.";
}

// A header or field edit the file refused: a write failure as before, or a file changed since the scan.
void ShowEditRefusal(TReplaceResult result, const std::string& what, std::uint64_t offset,
                     const std::string& path) {
    // A write that failed outright gets the general message, without an offset. The results below
    // say more about what happened, so their messages name the place.
    if (result == TReplaceResult::Failed) {
        ShowWriteFailure(what, path);
        return;
    }
    // Here the bytes did go into the file, so the message must not say that nothing was written,
    // as the last one does.
    if (result == TReplaceResult::Unconfirmed) {
        MsgBox(
            Format("The %s at offset %s%.8x was written into the file:\r\n\"%s\"\r\n\r\nbut the system "
                   "could not confirm that it reached the disk. Reanalyse File (F5) shows what it holds now.",
                   {what, "0x", offset, path}),
            "Write Failure", MB_ICONWARNING);
        return;
    }
    MsgBox(Format("The %s at offset %s%.8x was not written into the file:\r\n\"%s\"\r\n\r\nThe reason: %s",
                  {what, "0x", offset, path, ChangedFileReason(result)}),
           "Write Failure", MB_ICONWARNING);
}

void ShowReplaceRefusal(TReplaceResult result, bool undo, std::uint64_t offset, const std::string& path) {
    const char* action = undo ? "undone" : "redone";
    const char* caption = undo ? "Undo Write" : "Redo Write";
    // Differs means that the bytes now at the place are not those the step expects. The refusal
    // protects a later change from being overwritten, and the message says so.
    if (result == TReplaceResult::Differs)
        MsgBox(Format("The write at offset %s%.8x was not %s: the file has changed there since, and "
                      "writing the bytes back would overwrite that change.",
                      {"0x", offset, action}),
               caption, MB_ICONWARNING);
    else if (result == TReplaceResult::Unconfirmed)
        MsgBox(Format("The write at offset %s%.8x was %s, but the system could not confirm that the bytes "
                      "reached the disk.",
                      {"0x", offset, action}),
               caption, MB_ICONWARNING);
    else if (result == TReplaceResult::OtherFile)
        MsgBox(Format("The write at offset %s%.8x was not %s: %s",
                      {"0x", offset, action, ChangedFileReason(result)}),
               caption, MB_ICONWARNING);
    else
        MsgBox(Format("The write at offset %s%.8x was not %s: the file could not be written:\r\n\"%s\"",
                      {"0x", offset, action, path}),
               caption, MB_ICONWARNING);
}

// Why the last of the mends tried was not written, to follow "could not be written"; nothing for a write
// that failed outright, which the message's own words cover.
std::string MendRefusalReason(const std::vector<TMendWrite>& writes) {
    if (writes.empty() || writes.back().Result == TReplaceResult::Failed)
        return {};
    return std::string(": ") + TRiffChunkReader::RefusalReason(writes.back().Result);
}

// The name the Save dialog proposes for the mended copy: "song-mended.wav" beside "song.wav".
std::string MendedCopyName(const std::string& fileName) {
    const std::filesystem::path path(fileName);
    std::filesystem::path copy = path;
    copy.replace_filename(path.stem().string() + "-mended" + path.extension().string());
    return copy.string();
}

// The header's parts a write changed, as the editor names them, and the chunk: "Size of data".
std::string HeaderSubject(unsigned parts, const TRiffChunk& chunk) {
    // The parts are compared as a whole set and not bit by bit: a size changed alone gives "Size
    // of data", while a name and a size changed together match none of the three and give "Header
    // of data".
    const char* part = parts == HEADER_ID      ? "Name"
                       : parts == HEADER_SIZE  ? "Size"
                       : parts == HEADER_SUBID ? "Subname"
                                               : "Header";
    return std::string(part) + " of " + SubjectId(chunk.ID);
}

// "&Undo Write (Size of data)": the item names the write it takes back or makes again.
// A change of structure, and a write of several places, are named by their titles instead: "&Undo
// Delete Chunk [JUNK] at 0x00000024", "&Undo Mend Sizes (3 sizes)".
std::string HistoryCaption(const char* action, const char* structureAction, const TWriteRecord* record) {
    // With no write to step to, or one without a subject, the item keeps its plain caption, such
    // as "&Undo Write".
    if (!record || record->Place.Subject.empty())
        return action;
    // A write with Parts covers several places, so it is named by its title just as a change of
    // structure is.
    const bool structure = record->Place.Kind == TWriteKind::Structure || !record->Parts.empty();
    std::string caption = structure ? structureAction : action;
    caption.append(structure ? " " : " (");
    for (const char c : record->Place.Subject) {
        // A menu caption takes a single ampersand as the mark of the access key, so one in the
        // subject is doubled: "R&D" goes in as "R&&D" and shows as "R&D".
        if (c == '&')
            caption.push_back('&');
        caption.push_back(c);
    }
    if (!structure)
        caption.push_back(')');
    return caption;
}

} // namespace

TEditCommands::TEditCommands(TFormChunkwell& form, TTreeStore& tree, IMenu& menu,
                             IChunkEditorFactory& editors,
                             std::function<void(std::optional<std::uint64_t>)> reanalyseAt,
                             std::function<void()> bytesChanged)
    : Form(form), Chunk_Tree(tree), Menu(menu), Editors(editors), FReanalyseAt(std::move(reanalyseAt)),
      FBytesChanged(std::move(bytesChanged)) {
    // Sets the Undo and Redo items from the history at once, so that they are right before the
    // first write.
    ShowHistoryState();
}

void TEditCommands::EditChunk_Click() {
    const TNodeId selected = Chunk_Tree.Selected();
    // The root at level 0 stands for neither a chunk nor a field, so there is nothing to edit.
    if (selected == NO_NODE || Chunk_Tree.Level(selected) == 0)
        return;
    const std::uint32_t index = Chunk_Tree.AbsoluteIndex(selected);
    // Chunks and fields are found by the same kind of tree index. The index is tried as a chunk
    // first, and as a field only when no chunk has it.
    if (TRiffChunk* chunk = Form.ChunkAt(index))
        EditHeader(*chunk);
    else if (TChunkInfo* info = Form.ChunkInfoAt(index))
        EditField(*info, selected);
}

void TEditCommands::EditHeader(TRiffChunk& chunk) {
    // The editor changes the record; the write needs the header as the scan read it.
    const TRiffChunk asRead = chunk;
    unsigned parts = 0;
    if (!EditChunkHeader(Editors, "Chunk Editor", chunk, parts))
        return;
    const std::uint64_t offset = asRead.Offset;
    // Both versions go to the reader: the header as scanned, to hold against the file, and the
    // edited one, with parts telling which of its members the user changed.
    const TWriteOutcome written = Form.ChunkReader->WriteChunkHeader(asRead, chunk, parts);
    Record({TWriteKind::Header, offset, offset, 0, HeaderSubject(parts, asRead)}, written);
    // The rescan replaces the chunk list, and with it the record.
    FReanalyseAt(offset);
    // Told after the rescan, so that the tree behind the message already shows what the file holds
    // and not the edited value.
    if (written.Result != TReplaceResult::Replaced)
        ShowEditRefusal(written.Result, "chunk header", offset, Form.CurrentFileName);
}

void TEditCommands::EditField(TChunkInfo& info, TNodeId fieldNode) {
    const TNodeId chunkNode = Chunk_Tree.Parent(fieldNode);
    const TRiffChunk* chunk = Form.ChunkAt(Chunk_Tree.AbsoluteIndex(chunkNode));
    // The editor changes info itself. This copy keeps the value as decoded, which the write and
    // the subject of the history entry both need.
    const TChunkInfo asRead = info;
    if (IsFixedWidthText(Form.Document(), info)) {
        EditFixedText(info, fieldNode);
        return;
    }
    // A GUID or a number wider than four bytes is kept beside its record, not in the value the editor
    // changes.
    if (!Form.Document().FieldDecoder().EditsAsNumber(info))
        return;
    if (!chunk || !EditChunkInfo(Editors, "Chunk Info Editor", info))
        return;
    // The row is noted now because the field's node is deleted when the fields are decoded again;
    // the row is how the same field is found afterwards.
    const std::uint32_t position = Chunk_Tree.Row(fieldNode);
    const TWriteOutcome written = Form.WriteChunkInfo(asRead, info);
    std::string subject;
    Form.Document().FieldDecoder().AppendDescriptionText(subject, asRead, *Form.ChunkReader);
    Record({TWriteKind::Field, asRead.Offset, chunk->Offset, position, subject}, written);
    // Done for a refused write too: the editor has already changed the record in memory, and
    // decoding again brings back what the file holds.
    RefreshFields(chunkNode, position);
    if (written.Result == TReplaceResult::Replaced)
        FBytesChanged();
    else
        ShowEditRefusal(written.Result, "field value", asRead.Offset, Form.CurrentFileName);
}

void TEditCommands::EditFixedText(const TChunkInfo& info, TNodeId fieldNode) {
    const TNodeId chunkNode = Chunk_Tree.Parent(fieldNode);
    const TRiffChunk* chunk = Form.ChunkAt(Chunk_Tree.AbsoluteIndex(chunkNode));
    const std::optional<TFieldText> text = Form.Document().FieldDecoder().TextOf(info);
    // Without the chunk there is no offset to record the write under, and without a text there is
    // nothing to put in the editor.
    if (!chunk || !text)
        return;
    std::string subject;
    Form.Document().FieldDecoder().AppendDescriptionText(subject, info, *Form.ChunkReader);
    const std::optional<std::string> edited = EditFieldText(Editors, "Text Editor: " + subject, *text);
    if (!edited)
        return;
    const TFixedTextPlan plan = PlanFixedText(Form.Document(), info, *edited);
    // A plan without a change means that the edited text cannot be stored in the field. The plan's
    // own reason is shown and the file is not touched.
    if (!plan.Change) {
        MsgBox(Sentence(plan.Refusal) + " Nothing was written.", EDIT_TEXT_CAPTION, MB_ICONWARNING);
        return;
    }
    // Text that comes to the same bytes is not written, so the history gets no entry that would
    // undo nothing.
    if (plan.Change->Expected == plan.Change->Replacement)
        return;
    const std::uint32_t position = Chunk_Tree.Row(fieldNode);
    // Copied because info refers to one of the records that RefreshFields decodes again, and the
    // offset is still needed for the message after it.
    const std::uint64_t fieldOffset = info.Offset;
    const TWriteOutcome written{*plan.Change, Form.ChunkReader->WriteChange(*plan.Change)};
    Record({TWriteKind::Field, fieldOffset, chunk->Offset, position, subject}, written);
    RefreshFields(chunkNode, position);
    if (written.Result == TReplaceResult::Replaced)
        FBytesChanged();
    else
        ShowEditRefusal(written.Result, "text", fieldOffset, Form.CurrentFileName);
}

// Puts the outcome in the history and then updates the menu, so the Undo item names the new write.
// Refused outcomes are passed on as well; what to keep of them is left to the document.
void TEditCommands::Record(const TWritePlace& place, const TWriteOutcome& written) {
    Form.Document().RecordWrite(place, written);
    ShowHistoryState();
}

// Decodes the chunk's fields again and selects the one at the old row. A changed value can leave
// fewer fields, so the row is held to the last one: row 4 with three fields left selects row 2.
// With no field left the chunk itself is selected, which also keeps fields - 1 from wrapping below
// zero.
void TEditCommands::RefreshFields(TNodeId chunkNode, std::uint32_t position) {
    DecodeFieldsAgain(chunkNode);
    const std::uint32_t fields = Chunk_Tree.Count(chunkNode);
    if (fields == 0)
        Chunk_Tree.Select(chunkNode);
    else
        Chunk_Tree.Select(Chunk_Tree.Child(chunkNode, std::min(position, fields - 1)));
}

// The old field nodes go first, or the new ones would be added after them. The chunk node itself
// stays, so callers may go on using its id.
void TEditCommands::DecodeFieldsAgain(TNodeId chunkNode) {
    Chunk_Tree.DeleteChildren(chunkNode);
    if (const TRiffChunk* chunk = Form.ChunkAt(Chunk_Tree.AbsoluteIndex(chunkNode)))
        Form.AnalyseChunk(*chunk, chunkNode);
}

void TEditCommands::ShowBytesWritten(TByteSpan span) {
    // A field's label shows its value: the chunks with a decoded field among the bytes. Chunk nodes
    // outlive the decoding of their fields, so they are gathered first.
    std::vector<TNodeId> chunkNodes;
    // The end is exclusive: a write of 4 bytes at 100 looks at 100 to 103. Each byte is looked up,
    // since one write can touch fields of several chunks.
    for (std::uint64_t offset = span.Begin; offset < span.End; ++offset) {
        const std::optional<std::uint32_t> index = Form.Offsets().DeepestNodeAt(offset);
        if (!index || !Form.ChunkInfoAt(*index))
            continue;
        const TNodeId chunkNode = Chunk_Tree.Parent(Chunk_Tree.GetNodeFromIndex(*index));
        // Several bytes often fall into the same chunk, whose fields need decoding only once.
        if (std::find(chunkNodes.begin(), chunkNodes.end(), chunkNode) == chunkNodes.end())
            chunkNodes.push_back(chunkNode);
    }
    for (const TNodeId chunkNode : chunkNodes) {
        const TNodeId selected = Chunk_Tree.Selected();
        // A selected field of this chunk is about to lose its node, so its row is selected again.
        // A selection elsewhere in the tree is left alone.
        if (selected != NO_NODE && Chunk_Tree.Parent(selected) == chunkNode)
            RefreshFields(chunkNode, Chunk_Tree.Row(selected));
        else
            DecodeFieldsAgain(chunkNode);
    }
    FBytesChanged();
}

// Passes on the offset of the selected node and not its id, since a rescan builds new nodes. With
// nothing selected the offset is empty.
void TEditCommands::RescanKeepingSelection() {
    FReanalyseAt(Form.SelectedOffset());
}

void TEditCommands::ShowWriteRefusal(TReplaceResult result, const std::string& what,
                                     std::uint64_t offset) const {
    ShowEditRefusal(result, what, offset, Form.CurrentFileName);
}

void TEditCommands::UndoWrite_Click() {
    StepHistory(true);
}

void TEditCommands::RedoWrite_Click() {
    StepHistory(false);
}

// Takes one step back or forward in the history, shows the bytes it wrote, and then tells of a
// refusal. Both directions share this path and differ only in the record used and the words shown.
void TEditCommands::StepHistory(bool undo) {
    TChunkDocument& document = Form.Document();
    const TWriteRecord* record = undo ? document.History().UndoRecord() : document.History().RedoRecord();
    // Read before the step, because undoing or redoing moves the history on and the record may
    // then no longer be the one in question. The length marks how many bytes ShowWritten has to
    // show.
    const std::uint64_t length = record ? record->After.size() : 0;
    const std::optional<THistoryStep> step = undo ? document.UndoWrite() : document.RedoWrite();
    if (!step)
        return;
    // An unconfirmed step has changed the file as well, so the tree must follow it. Other refusals
    // wrote nothing and leave the tree as it is.
    if (step->Result == TReplaceResult::Replaced || step->Result == TReplaceResult::Unconfirmed)
        ShowWritten(step->Place, length);
    if (step->Result != TReplaceResult::Replaced)
        ShowReplaceRefusal(step->Result, undo, step->Place.Offset, Form.CurrentFileName);
    ShowHistoryState();
}

// Chooses the least work that keeps the tree right. Plain bytes need a rescan only when the scan
// read them, a field needs its own chunk decoded again, and the other kinds may change the chunk
// list and so cause a rescan.
void TEditCommands::ShowWritten(const TWritePlace& place, std::uint64_t length) {
    if (place.Kind == TWriteKind::Bytes) {
        const TByteSpan span{place.Offset, place.Offset + length};
        if (ScanDependsOn(*Form.ChunkReader, span))
            RescanKeepingSelection();
        else
            ShowBytesWritten(span);
        return;
    }
    if (place.Kind == TWriteKind::Field) {
        const TNodeId chunkNode = Form.Offsets().ChunkNodeStartingAt(place.ChunkOffset);
        // When no chunk starts at the recorded offset any more, the field cannot be found by its
        // row, and the rescan below takes over.
        if (chunkNode != NO_NODE) {
            RefreshFields(chunkNode, place.FieldPosition);
            FBytesChanged();
            return;
        }
    }
    // A header write may have gone to a size field away from its chunk's first byte (a ds64 field).
    FReanalyseAt(place.Kind == TWriteKind::Header ? place.ChunkOffset : place.Offset);
}

void TEditCommands::MendSizes(IMendSizesDialog& dialog, ISaveDialog& saveDialog) {
    if (Form.CurrentFileName.empty())
        return;
    // The proposals need the lenient reading whatever the option says: a strict scan does not list the
    // chunks that run past the file.
    const TRiffChunkReader& shown = *Form.ChunkReader;
    // A reader of its own, so that the lenient scan leaves the chunk list on show unchanged. Byte
    // order and padding are taken over from the shown reader, or the sizes would be read
    // differently from those in the tree.
    TRiffChunkReader reader(Form.CurrentFileName, shown.FDefFileName);
    reader.FBigEndian = shown.FBigEndian;
    reader.FOddPadding = shown.FOddPadding;
    reader.FLenientSizes = true;
    reader.ScanFile(0);
    const TMendPlan plan = PlanSizeMends(reader);
    const std::vector<TSizeMend>& mends = plan.Mends;
    const std::vector<std::string> leftOut = LeftOutLines(plan.LeftOut);
    if (mends.empty()) {
        // No mends can mean two things: the sizes are all in order, or there are wrong ones that
        // cannot be mended without risk. The second case lists them.
        if (leftOut.empty())
            MsgBox("Every chunk ends where the file or its parent ends: there is no size to mend.",
                   MEND_SIZES_CAPTION, MB_ICONINFORMATION);
        else
            MsgBox("No size can be mended without a risk to the file. These are left for you:" +
                       AsLines(leftOut),
                   MEND_SIZES_CAPTION, MB_ICONINFORMATION);
        return;
    }
    const TMendChoice choice = dialog.Confirm(Form.CurrentFileName, MendRows(mends), leftOut);
    if (choice == TMendChoice::WriteCopy)
        WriteMendedCopy(saveDialog, mends, reader.FBigEndian);
    // A copy leaves the open file unchanged and a cancelled dialog writes nothing, so neither
    // needs a record or a rescan.
    if (choice != TMendChoice::Write)
        return;
    const std::vector<TMendWrite> writes = WriteSizeMends(reader, mends);
    // All the sizes go into a single record, so that one Undo Write takes them back together.
    if (std::optional<TWriteRecord> record = MendRecord(writes))
        Form.Document().RecordWrite(std::move(*record));
    ShowHistoryState();
    // Done before the outcome is looked at, since some sizes may have been written even when a
    // later one was refused.
    FReanalyseAt(mends.front().ChunkOffset);
    // The last entry decides for the whole batch: a refusal there means that the sizes after it
    // were not tried, and its offset is the one the message names.
    if (writes.empty() || writes.back().Result != TReplaceResult::Replaced) {
        const std::uint64_t offset = writes.empty() ? 0 : writes.back().Record.Place.Offset;
        if (!writes.empty() && writes.back().Result == TReplaceResult::Unconfirmed)
            MsgBox(Format("The size at offset %s%.8x was written, but the system could not confirm that it "
                          "reached the disk, so the sizes after it were not written. Undo Write takes back "
                          "those that were, all at once.",
                          {"0x", offset}),
                   MEND_SIZES_CAPTION, MB_ICONWARNING);
        else
            MsgBox(Format("The size at offset %s%.8x could not be written%s, so the sizes after it were not "
                          "written either. Undo Write takes back those that were, all at once.",
                          {"0x", offset, MendRefusalReason(writes)}),
                   MEND_SIZES_CAPTION, MB_ICONWARNING);
        return;
    }
    MsgBox(Format("%u %s written into the file:\r\n\"%s\"\r\n\r\nUndo Write takes %s back.",
                  {std::uint64_t{writes.size()}, writes.size() == 1 ? "size was" : "sizes were",
                   Form.CurrentFileName, writes.size() == 1 ? "it" : "them all"}),
           MEND_SIZES_CAPTION, MB_ICONINFORMATION);
}

// Asks where to put the copy, starting in the open file's folder with a name made from its own,
// and writes the file with the mended sizes in place of the old. It touches neither the open file
// nor the history.
void TEditCommands::WriteMendedCopy(ISaveDialog& saveDialog, const std::vector<TSizeMend>& mends,
                                    bool bigEndian) {
    TKsFileDialog dialog(saveDialog);
    dialog.FTitle = MEND_COPY_CAPTION;
    dialog.SetFilter("All files (*.*)|*.*|");
    dialog.FInitialDir = std::filesystem::path(Form.CurrentFileName).parent_path().string();
    dialog.FFileName = MendedCopyName(Form.CurrentFileName);
    if (!dialog.Execute())
        return;
    // The byte order is that of the reader that planned the mends, so the new sizes are stored the
    // way the file stores its others.
    const TCopyResult result =
        WriteReplacedCopy(Form.CurrentFileName, dialog.FFileName, MendReplacements(mends, bigEndian));
    if (result.Outcome == TCopyOutcome::Written)
        MsgBox(Format("%u %s written to the copy:\r\n\"%s\"\r\n\r\nThe open file is unchanged.",
                      {std::uint64_t{mends.size()}, mends.size() == 1 ? "size was" : "sizes were",
                       dialog.FFileName}),
               MEND_SIZES_CAPTION, MB_ICONINFORMATION);
    else
        MsgBox("The mended copy was not written:\r\n\"" + dialog.FFileName + "\"\r\n\r\n" +
                   Sentence(CopyFailureText(result)),
               MEND_SIZES_CAPTION, MB_ICONWARNING);
}

// Brings the Undo and Redo items in line with the history: enabled only when there is a record to
// step to, and captioned with its subject. It must run after every change of the history made
// here, or the menu would name a write that is no longer next.
void TEditCommands::ShowHistoryState() {
    const TWriteHistory& history = Form.Document().History();
    EnableItems(Menu, TEnabledWhen::UndoRecorded, history.UndoRecord() != nullptr);
    EnableItems(Menu, TEnabledWhen::RedoRecorded, history.RedoRecord() != nullptr);
    Menu.SetCaption(TMenuItem::UndoWrite1, HistoryCaption("&Undo Write", "&Undo", history.UndoRecord()));
    Menu.SetCaption(TMenuItem::RedoWrite1, HistoryCaption("&Redo Write", "&Redo", history.RedoRecord()));
}
