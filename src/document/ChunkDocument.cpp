/*
 * Keeps one scanned file together with its decoded fields and the history of edits written to it.
 * A scan empties the field records and binds the history to the file just read; decoding then
 * appends to one shared record list, and a sorted list of spans tells which records belong to
 * which chunk. Writes go out through the reader, and the caller hands their outcome to the
 * history, which undo and redo step through. File times noted at the scan and after own writes
 * separate these from changes made by others.
 */
#include "ChunkDocument.h"

#include "KsFormat.h"
#include "KsPath.h"
#include "RecordSteps.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

// The size the total and the notices count: what the header means, except that a placeholder means
// "not known", so the bytes read stand for it and a streamed file raises no notice on every open; so do
// they for a size wrapped past 4 GiB, which the header holds modulo 2^32.
std::uint64_t CountedSize(const TChunkList& chunks, const TRiffChunk& chunk) {
    const TSizeSource source = chunk.SizeSource();
    return source == TSizeSource::Placeholder || source == TSizeSource::Wrapped ? chunk.WalkSize()
                                                                                : chunks.LongSize(chunk);
}

// Stands in for a missing listener, so the decoder can be handed a callable function in every
// case.
void IgnoreField(std::size_t) {}
const std::function<void(std::size_t)> NO_FIELD_LISTENER = IgnoreField;

// Returns a reference, so the fallback has to be an object that outlives the call; a temporary
// made here would dangle.
const std::function<void(std::size_t)>& OrIgnore(const std::function<void(std::size_t)>& onField) {
    return onField ? onField : NO_FIELD_LISTENER;
}

} // namespace

// FFieldDecoder's path is built from FDefinitionsDir, so the class must declare the directory
// first: members are initialised in declaration order. File names are appended without a
// separator, so a directory passed in has to end with one.
TChunkDocument::TChunkDocument(std::string definitionsDir)
    : FDefinitionsDir(definitionsDir.empty() ? DataDir() : std::move(definitionsDir)),
      FFieldDecoder(FDefinitionsDir + "KnownChunks.ini") {
    ChunkReader = std::make_unique<TRiffChunkReader>("", FDefinitionsDir + "RiffDef.ini");
    SetScanOptions(TScanOptions{});
}

// The earlier answer is dropped before the read, so a file that can't be read leaves no form
// behind from the one before it.
std::optional<TFileForm> TChunkDocument::DetectForm(const std::string& path) {
    FDetectedForm.reset();
    const std::optional<std::vector<std::uint8_t>> first = ReadBytesAt(path, 0, 4);
    if (!first)
        return std::nullopt;
    ChunkReader->RefreshDefinitions();
    FDetectedForm = FindFileForm(*ChunkReader->Definitions(),
                                 std::string_view(reinterpret_cast<const char*>(first->data()), 4));
    return FDetectedForm;
}

// The options live in the reader, not in a copy here. Totals reads the odd padding from there too,
// so a change after a scan alters the totals of chunks already listed.
void TChunkDocument::SetScanOptions(const TScanOptions& options) {
    ChunkReader->FBigEndian = options.BigEndian;
    ChunkReader->FOddPadding = options.OddPadding;
    ChunkReader->FLenientSizes = options.LenientSizes;
}

TScanOptions TChunkDocument::ScanOptions() const {
    return {ChunkReader->FBigEndian, ChunkReader->FOddPadding, ChunkReader->FLenientSizes};
}

void TChunkDocument::Scan(const std::string& path) {
    CurrentFileName = path;
    ChunkReader->FFileName = path;
    // Both lists go together: spans hold chunk indexes of the old scan and positions in the old
    // records.
    ChunkInfos.clear();
    FFieldSpans.clear();
    // Taken before the scan: a change while it runs shows as one after it.
    FTreeTimes = FileTimesOf(path);
    try {
        // Without a chosen range both ends are passed as 0. The end is set before ScanFile starts.
        ChunkReader->FScanEnd = FScanRange ? FScanRange->second : 0;
        ChunkReader->ScanFile(FScanRange ? FScanRange->first : 0);
    } catch (...) {
        // The history is bound on failure as well, so it doesn't stay with the previous file while
        // CurrentFileName already names the new one.
        FHistory.Bind(CurrentFileName, ChunkReader->ScannedFile());
        throw;
    }
    FHistory.Bind(CurrentFileName, ChunkReader->ScannedFile());
}

void TChunkDocument::DecodeAllFields(bool bigEndian) {
    TFieldPass pass(*this, true, bigEndian);
    for (std::size_t chunk = 0; chunk < Chunks().size(); ++chunk)
        pass.Decode(chunk);
}

// Decodes one chunk outside a pass, opening the file for this call alone. New records go to the
// end of ChunkInfos and those of an earlier decoding stay there unreferenced, so the positions
// held by other spans remain valid. With 10 records present and 3 decoded, the chunk's span
// becomes first 10, count 3.
bool TChunkDocument::DecodeChunkFields(const TRiffChunk& record, bool bigEndian,
                                       const std::function<void(std::size_t)>& onField) {
    ChunkReader->RefreshDefinitions();
    FFieldDecoder.RefreshLayouts();
    const auto first = static_cast<std::uint32_t>(ChunkInfos.size());
    std::uint64_t width = 0;
    // Most chunks of a large file have no layout: they cost a lookup, not a file open.
    if (FFieldDecoder.HasLayout(record)) {
        TBinaryFile file;
        if (OpenBinaryFile(CurrentFileName, file, FILE_MODE_READ))
            width = FFieldDecoder.Decode(file, record, bigEndian, ChunkInfos, OrIgnore(onField));
    }
    // The records of an earlier decoding are no longer the chunk's, also when this one found none.
    const TChunkList& chunks = Chunks();
    // The chunk's index comes from the record's address, so the caller must pass the list's own
    // element. A copy still gets its records appended, but no span points to them.
    if (!chunks.empty() && &record >= chunks.data() && &record < chunks.data() + chunks.size())
        SetFieldSpan(static_cast<std::size_t>(&record - chunks.data()),
                     {first, static_cast<std::uint32_t>(ChunkInfos.size() - first)});
    return width > 0;
}

// Binary search, which relies on SetFieldSpan keeping the entries sorted by chunk. A chunk without
// an entry gets the default span.
TFieldSpan TChunkDocument::FieldsOf(std::size_t chunk) const {
    const auto found =
        std::lower_bound(FFieldSpans.begin(), FFieldSpans.end(), chunk,
                         [](const TChunkFields& entry, std::size_t c) { return entry.Chunk < c; });
    return found != FFieldSpans.end() && found->Chunk == chunk ? found->Fields : TFieldSpan{};
}

// Keeps one entry per chunk in rising order. With entries for chunks 2, 5 and 9, chunk 12 is
// appended, 5 has its span replaced and 7 goes in before 9.
void TChunkDocument::SetFieldSpan(std::size_t chunk, TFieldSpan span) {
    const auto index = static_cast<std::uint32_t>(chunk);
    // A pass sets them in chunk order; only a chunk decoded again lands among them.
    if (FFieldSpans.empty() || FFieldSpans.back().Chunk < index) {
        // A chunk without fields needs no entry here, as there is no older span to overwrite.
        // Further down an empty span is stored, since it may have to replace one.
        if (span.Count > 0)
            FFieldSpans.push_back({index, span});
        return;
    }
    const auto found =
        std::lower_bound(FFieldSpans.begin(), FFieldSpans.end(), index,
                         [](const TChunkFields& entry, std::uint32_t c) { return entry.Chunk < c; });
    if (found != FFieldSpans.end() && found->Chunk == index)
        found->Fields = span;
    else
        FFieldSpans.insert(found, {index, span});
}

void TChunkDocument::AppendFieldLabel(std::string& out, const TChunkInfo& info) const {
    FFieldDecoder.AppendLabel(out, info, *ChunkReader);
}

// Counts first and reserves once, so a pass over many chunks doesn't keep moving the growing
// lists. The layouts must be up to date by then.
std::size_t TChunkDocument::ReserveFields() {
    std::size_t fields = 0;
    std::size_t chunksWithFields = 0;
    for (const TRiffChunk& chunk : Chunks()) {
        const std::size_t count = FFieldDecoder.FieldCount(chunk);
        fields += count;
        chunksWithFields += count != 0 ? 1 : 0;
    }
    ChunkInfos.reserve(fields);
    FFieldSpans.reserve(chunksWithFields);
    return fields;
}

TChunkTotals TChunkDocument::Totals() const {
    const bool oddPadding = ChunkReader->FOddPadding;
    const TChunkList& chunks = Chunks();
    TChunkTotals totals;
    for (const TRiffChunk& chunk : chunks) {
        const std::uint64_t counted = CountedSize(chunks, chunk);
        // An entered container adds just its 8-byte header and 4-byte sub-type, because its
        // children are in the list and count themselves. A skipped one counts whole. With odd
        // padding, a container of size 18 around one 5-byte chunk gives 12 + 13 + 1 = 26, which is
        // 18 + 8.
        totals.Size += chunk.IsContainer() && !chunk.Skip() ? 12 : counted + 8;
        if ((counted & 1) != 0 && oddPadding)
            ++totals.Size;
        totals.TopLevelChunks += chunk.Level == 0 ? 1 : 0;
    }
    return totals;
}

// Two independent checks: the sum of all chunks against the file size, and, with a single
// top-level chunk, that chunk's own size plus its header. An empty chunk list raises neither.
std::vector<TMessage> TChunkDocument::SizeNotices(const TChunkTotals& totals,
                                                  std::optional<std::uint64_t> fileSize,
                                                  const TDigitGrouping& grouping) const {
    std::vector<TMessage> notices;
    const TChunkList& chunks = Chunks();
    if (chunks.empty())
        return notices;
    const std::uint64_t shownSize = fileSize.value_or(UNREADABLE_SIZE);
    if (totals.Size != shownSize)
        notices.push_back({"The combined size of all chunks did not match the size of the input file.\r\n\r\n"
                           "Total Chunk Size = " +
                               FormatGrouped(totals.Size, grouping) +
                               "\r\nFile size = " + FormatGrouped(shownSize, grouping),
                           "Chunk Size Notice", MB_ICONWARNING});
    const std::uint64_t mainChunkSize = CountedSize(chunks, chunks.front()) + 8;
    if (totals.TopLevelChunks == 1 && shownSize != mainChunkSize) {
        // A size that couldn't be read is shown as -1 in this notice.
        const std::int64_t shownAsSigned = fileSize ? static_cast<std::int64_t>(*fileSize) : -1;
        notices.push_back({Format("Main Chunk + 8 = %d bytes\r\nFile size = %d",
                                  {static_cast<std::int64_t>(mainChunkSize), shownAsSigned}),
                           "Temp Error", MB_ICONERROR});
    }
    return notices;
}

// Works out the changed bytes from the two versions of the field and writes them. An empty
// Expected means there is nothing to replace, so no write is tried and Result keeps its initial
// value. The history isn't touched here: RecordWrite takes the outcome for that.
TWriteOutcome TChunkDocument::WriteChunkInfo(const TChunkInfo& asRead, const TChunkInfo& edited,
                                             bool bigEndian) {
    TWriteOutcome outcome{FieldChange(asRead, edited, ChunkReader->ScannedBigEndian(), bigEndian)};
    if (!outcome.Change.Expected.empty())
        outcome.Result = ChunkReader->WriteChange(outcome.Change);
    return outcome;
}

void TChunkDocument::RecordWrite(const TWritePlace& place, const TWriteOutcome& written) {
    const TByteReplacement& change = written.Change;
    // Bytes written but not confirmed on the disk changed the file as well: undo takes them back too.
    const bool changed =
        written.Result == TReplaceResult::Replaced || written.Result == TReplaceResult::Unconfirmed;
    // Writing the same bytes again gives no undo step, though the file times are still noted
    // below.
    if (changed && change.Expected != change.Replacement)
        FHistory.Add({place, change.Expected, change.Replacement});
    if (changed)
        NoteOwnWrite();
}

// Returns nothing when there is no step or the step is a structural one. A write that fails still
// returns its step with the result, and the history stays where it was, so the same step can be
// tried again.
std::optional<THistoryStep> TChunkDocument::StepHistory(bool undo) {
    const TWriteRecord* record = undo ? FHistory.UndoRecord() : FHistory.RedoRecord();
    // A change of structure is no bytes in place: its kept versions are copied back by the window.
    if (!record || record->Place.Kind == TWriteKind::Structure)
        return std::nullopt;
    const TRecordStep written = StepRecord(*ChunkReader, *record, undo);
    THistoryStep step{written.Result, record->Place};
    // The place reports the offset this step wrote at, in place of the recorded one.
    step.Place.Offset = written.Offset;
    // Bytes written but not confirmed on the disk changed the file as well: the history moves with them.
    if (step.Result == TReplaceResult::Replaced || step.Result == TReplaceResult::Unconfirmed) {
        if (undo)
            FHistory.Undone();
        else
            FHistory.Redone();
        NoteOwnWrite();
    }
    return step;
}

// Call after each write of our own; otherwise ChangedInPlaceSinceScan would take the new file
// times for someone else's change.
void TChunkDocument::NoteOwnWrite() {
    FTreeTimes = FileTimesOf(CurrentFileName);
    FHistory.Wrote(FTreeTimes);
}

// True just for the same file with other times. A file replaced by another has a different
// identity and gives false, as does one that can't be queried or was never scanned.
bool TChunkDocument::ChangedInPlaceSinceScan() const {
    struct stat info {};
    const std::optional<TFileIdentity>& scanned = ChunkReader->ScannedFile();
    return scanned && stat(CurrentFileName.c_str(), &info) == 0 && IdentityOf(info) == *scanned &&
           TimesOf(info) != FTreeTimes;
}

// Completes the structural steps StepHistory turns down, once the kept version is back in place.
// The history moves first and then follows that version's identity and times.
void TChunkDocument::SteppedOverStructure(bool undo, const TKeptVersion& version) {
    if (undo)
        FHistory.Undone();
    else
        FHistory.Redone();
    FHistory.Follow(version.Identity(), version.Times());
}

// Starting a pass discards all earlier fields, even with decode false, when the file isn't opened
// and Decode returns false for each chunk. Definitions and layouts are refreshed before
// ReserveFields, which counts by them.
TFieldPass::TFieldPass(TChunkDocument& document, bool decode, bool bigEndian)
    : FDocument(document), FBigEndian(bigEndian) {
    FDocument.ChunkInfos.clear();
    FDocument.FFieldSpans.clear();
    FDocument.FFieldDecoder.ClearDescriptions();
    FDocument.ChunkReader->RefreshDefinitions();
    FDocument.FFieldDecoder.RefreshLayouts();
    FFileOpen = decode && OpenBinaryFile(FDocument.CurrentFileName, FFile, FILE_MODE_READ);
    FFieldCount = FFileOpen ? FDocument.ReserveFields() : 0;
}

// Reads through the file opened once for the whole pass. Calling it with rising chunk indexes lets
// SetFieldSpan append instead of search and insert.
bool TFieldPass::Decode(std::size_t chunk, const std::function<void(std::size_t)>& onField) {
    const TRiffChunk& record = FDocument.Chunks()[chunk];
    if (!FFileOpen || !FDocument.FFieldDecoder.HasLayout(record))
        return false;
    TChunkInfoList& infos = FDocument.ChunkInfos;
    const auto first = static_cast<std::uint32_t>(infos.size());
    const std::uint64_t width =
        FDocument.FFieldDecoder.Decode(FFile, record, FBigEndian, infos, OrIgnore(onField));
    FDocument.SetFieldSpan(chunk, {first, static_cast<std::uint32_t>(infos.size() - first)});
    return width > 0;
}

TMessage OversizedDefinitionsMessage(const char* fileName) {
    return {Format("The file \"%s\" is larger than 16 MiB and was not read.\r\n"
                   "None of its entries are used.",
                   {fileName}),
            "File Error", MB_ICONWARNING};
}

std::string ChunkCountText(std::size_t count) {
    return Format("Chunks: %d", {static_cast<std::int64_t>(count)});
}

std::string TotalChunkSizeText(std::uint64_t total, const TDigitGrouping& grouping) {
    return "Total Chunk Size: " + FormatGrouped(total, grouping);
}
