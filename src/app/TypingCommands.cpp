/*
 * Turns digits and characters typed in the hex pane into single-byte writes. A digit waits until a
 * second one at the same offset completes the byte, while a character is written at once; both go
 * through MayType, which opens or continues a run and asks about headers, and then WriteByte,
 * which writes and records. The run and the waiting digit both carry the history's change count,
 * so an undo or another write makes them stale without a call to this class. Ending a run drops
 * the waiting digit and rescans when the scan depended on a changed run.
 */
#include "TypingCommands.h"

#include "ChunkDocument.h"
#include "EditCommands.h"
#include "HeaderBytes.h"
#include "KsFile.h"
#include "KsFormat.h"
#include "KsMsgBox.h"
#include "KsText.h"
#include "OffsetLookup.h"

#include <vector>

namespace {

std::optional<std::uint8_t> HexDigitValue(char digit) {
    if (digit >= '0' && digit <= '9')
        return static_cast<std::uint8_t>(digit - '0');
    if (digit >= 'a' && digit <= 'f')
        return static_cast<std::uint8_t>(digit - 'a' + 10);
    if (digit >= 'A' && digit <= 'F')
        return static_cast<std::uint8_t>(digit - 'A' + 10);
    return std::nullopt;
}

// The printable characters of Latin-1: a control code that a key sends (Ctrl with a letter, Backspace)
// is no text to write.
bool IsLatin1Text(char32_t character) {
    return (character >= 0x20 && character < 0x7F) || (character >= 0xA0 && character <= 0xFF);
}

std::string HeaderQuestion(const TRiffChunk& chunk, std::uint64_t offset) {
    return Format("The byte at offset %s%.8x is part of the header of the chunk \"%s\" at offset %s%.8x: its "
                  "ID, its size or its sub-type, from which the tree is read.\r\n\r\nType over the header? "
                  "The file is scanned again when the typing ends; Undo Write takes the bytes back.",
                  {"0x", offset, IdUtf8(chunk.ID), "0x", chunk.Offset});
}

} // namespace

TTypingCommands::TTypingCommands(TChunkDocument& document, TOffsetIndex& offsets, TEditCommands& edits,
                                 std::function<void(const std::function<void()>&)> run)
    : Document(document), Offsets(offsets), Edits(edits), FRunCommand(std::move(run)) {}

std::uint64_t TTypingCommands::HistoryState() const {
    return Document.History().Changes();
}

TTypedResult TTypingCommands::TypeHexDigit(std::uint64_t offset, char digit) {
    TTypedResult result = TTypedResult::Refused;
    FRunCommand([&] {
        const std::optional<std::uint8_t> value = HexDigitValue(digit);
        // Returns before the reset below, so a key that is no hex digit leaves a waiting digit as
        // it was.
        if (!value)
            return;
        const std::optional<THalfByte> pending = PendingDigit();
        FPending.reset();
        // At one offset, 4 then A gives 4 << 4 | 10 = 0x4A. At another offset the earlier digit is
        // dropped and this one starts a new byte.
        if (pending && pending->Offset == offset) {
            result = WriteByte(offset, static_cast<std::uint8_t>(pending->High << 4 | *value));
            return;
        }
        // Asked at the first digit, so a header question never comes between the halves. WriteByte
        // calls MayType again, but the run then stands at this offset with its answer kept.
        if (!MayType(offset))
            return;
        // Set only after MayType, which may end the previous run and so clear FPending.
        FPending = TPendingDigit{{offset, *value}, HistoryState()};
        result = TTypedResult::Pending;
    });
    return result;
}

TTypedResult TTypingCommands::TypeCharacter(std::uint64_t offset, char32_t character) {
    TTypedResult result = TTypedResult::Refused;
    FRunCommand([&] {
        FPending.reset();
        if (IsLatin1Text(character))
            result = WriteByte(offset, static_cast<std::uint8_t>(character));
    });
    return result;
}

void TTypingCommands::EndRun() {
    FRunCommand([this] { EndRunNow(); });
}

std::optional<THalfByte> TTypingCommands::PendingDigit() const {
    if (!FPending || FPending->HistoryState != HistoryState())
        return std::nullopt;
    return FPending->Digit;
}

bool TTypingCommands::Continues(std::uint64_t offset) const {
    return FTypedRun && FTypedRun->Next == offset && FTypedRun->HistoryState == HistoryState();
}

bool TTypingCommands::MayType(std::uint64_t offset) {
    // The old run ends before the checks below, as its rescan may renew the scanned size and the
    // tree they read.
    if (!Continues(offset))
        EndRunNow();
    const TRiffChunkReader& reader = *Document.ChunkReader;
    if (!reader.ScannedFile() || offset >= reader.ScannedSize()) {
        EndRunNow();
        return false;
    }
    // The header question is asked from the tree, which shows the file as it was scanned: a file another
    // program rewrote since (a chunk moved) may hold a header where the tree shows none.
    if (Document.ChangedInPlaceSinceScan()) {
        EndRunNow();
        Edits.ShowWriteRefusal(TReplaceResult::Differs, "byte", offset);
        return false;
    }
    // The run is set only after the question: the box takes the keyboard from the pane, which may end
    // the run meanwhile.
    TTypedRun run = FTypedRun.value_or(TTypedRun{offset, false, false, false, false, HistoryState()});
    const TByteSpan span{offset, offset + 1};
    if (const TRiffChunk* chunk = Offsets.ChunkWithHeaderAt(offset); chunk && !run.HeaderConfirmed) {
        if (MsgBox(HeaderQuestion(*chunk, offset), OVERWRITE_HEADER_CAPTION, MB_YESNO | MB_ICONWARNING) !=
            IDYES) {
            EndRunNow();
            return false;
        }
        run.HeaderConfirmed = true;
    }
    // Stays set once one byte of the run mattered to the scan, even if later bytes do not.
    run.RescanAtEnd = run.RescanAtEnd || ScanDependsOn(reader, span);
    FTypedRun = run;
    return true;
}

TTypedResult TTypingCommands::WriteByte(std::uint64_t offset, std::uint8_t value) {
    if (!MayType(offset))
        return TTypedResult::Refused;
    // The byte the pane shows, read now: the pane reads the file at every paint.
    const std::optional<std::vector<std::uint8_t>> held = ReadBytesAt(Document.CurrentFileName, offset, 1);
    const TReplaceResult result =
        held ? Document.ChunkReader->WriteChange({offset, *held, {value}}) : TReplaceResult::Failed;
    if (result != TReplaceResult::Replaced) {
        EndRunNow();
        Edits.ShowWriteRefusal(result, "byte", offset);
        return TTypedResult::Failed;
    }
    Document.NoteOwnWrite();
    const std::uint8_t before = held->front();
    TTypedRun& run = *FTypedRun;
    // Until a byte differs, nothing is recorded: retyping the same value at 0x10 and then a new
    // one at 0x11 gives an entry starting at 0x11. After that, unchanged bytes are added too, so
    // the entry stays one unbroken stretch.
    if (run.Recorded) {
        Document.ExtendLastWrite(before, value);
    } else if (before != value) {
        TWriteRecord record;
        record.Place.Kind = TWriteKind::Bytes;
        record.Place.Offset = offset;
        record.Place.Subject = Format("Bytes at %s%.8x", {"0x", offset});
        record.Before = {before};
        record.After = {value};
        Document.RecordWrite(std::move(record));
        run.Recorded = true;
    }
    run.Changed = run.Changed || before != value;
    run.Next = offset + 1;
    // Taken after the recording above; an older count would make the run's own write look like a
    // foreign one and end the run at the next byte.
    run.HistoryState = HistoryState();
    Edits.ShowBytesWritten({offset, offset + 1});
    Edits.ShowHistoryState();
    return TTypedResult::Written;
}

void TTypingCommands::EndRunNow() {
    FPending.reset();
    if (!FTypedRun)
        return;
    const TTypedRun run = *FTypedRun;
    // Cleared before the rescan, so a call that comes back here meanwhile finds no run to end.
    FTypedRun.reset();
    // An undo or redo since has shown the file anew already, as another write or another file has.
    if (run.Changed && run.RescanAtEnd && run.HistoryState == HistoryState())
        Edits.RescanKeepingSelection();
}
