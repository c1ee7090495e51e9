/*
 * Plans a new idx1 for an AVI from the frames in its movi list, along with the header fields that
 * must change with it, then writes the plan and proves it. PlanIndexRebuild reads the layout and
 * hands it to a planner that works in a fixed order: it settles a cut last frame, takes what it
 * can from the old index, lists the entries, then collects the field changes and the structure
 * edit. The steps share the planner's members, so a later one relies on what an earlier one left
 * there. WriteIndexRebuild passes the finished plan to the splice, with HoldsIndexRebuild as the
 * proof that the written bytes match it.
 */
#include "AviIndexRebuild.h"

#include "AviLayout.h"
#include "FrameCoding.h"
#include "KsBytes.h"
#include "KsFormat.h"
#include "LibRiffChunks.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// The ID and size that open a RIFF chunk; the planner also uses it to step over the headers of
// frames and of the movi list.
constexpr std::uint64_t INDEX_HEADER_BYTES = 8;
// Four 32-bit fields: ID, flags, offset and size.
constexpr std::uint32_t INDEX_ENTRY_BYTES = 16;
// The idx1 flags a writer sets on a stream's entries besides the keyframe flag (GStreamer's 0x02)
// are set on the entries the rebuild adds to that stream too.
constexpr std::uint32_t NOT_KEYFRAME = ~AVI_KEYFRAME;

TIndexRebuildPlan Refused(std::string why) {
    return {std::nullopt, std::move(why)};
}

// The whole chunk, header included: 3 entries give 8 + 48 = 56 bytes with 48 in the size field.
// Entries are 16 bytes, so the data size is even and no pad byte is needed.
std::vector<std::uint8_t> IndexChunkBytes(const std::vector<TAviIndexEntry>& entries) {
    std::vector<std::uint8_t> bytes(INDEX_HEADER_BYTES + entries.size() * INDEX_ENTRY_BYTES);
    std::memcpy(bytes.data(), "idx1", 4);
    EncodeUnsigned(entries.size() * INDEX_ENTRY_BYTES, 4, false, bytes.data() + 4);
    std::uint8_t* at = bytes.data() + INDEX_HEADER_BYTES;
    for (const TAviIndexEntry& entry : entries) {
        std::memcpy(at, entry.ID, 4);
        EncodeUnsigned(entry.Flags, 4, false, at + 4);
        EncodeUnsigned(entry.Offset, 4, false, at + 8);
        EncodeUnsigned(entry.Size, 4, false, at + 12);
        at += INDEX_ENTRY_BYTES;
    }
    return bytes;
}

std::vector<std::uint8_t> Uint32Bytes(std::uint32_t value) {
    std::vector<std::uint8_t> bytes(4);
    EncodeUnsigned(value, 4, false, bytes.data());
    return bytes;
}

// Bytes outside printable ASCII become dots, so a code of four zero bytes reads as "....".
std::string CodeText(const char (&code)[4]) {
    std::string text;
    for (const char c : code)
        text += c >= 32 && c <= 126 ? c : '.';
    return text;
}

std::string CodingText(TFrameCoding coding) {
    switch (coding) {
    case TFrameCoding::EveryFrame:
        return "every frame a keyframe";
    case TFrameCoding::Mpeg4Part2:
        return "keyframes by the VOP coding type";
    case TFrameCoding::H264:
        return "keyframes by IDR slices";
    case TFrameCoding::Unknown:
        return "codec not read: every frame flagged a keyframe";
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

class TRebuildPlanner {
public:
    // The document and the file are held by reference and must outlive the planner. ChunkReader
    // must not be null here; PlanIndexRebuild has checked it.
    TRebuildPlanner(const TChunkDocument& document, TAviLayout layout, TBinaryFile& file)
        : FDocument(document), FChunks(document.Chunks()), FLayout(std::move(layout)), FFile(file),
          FFileSize(document.ChunkReader->ScannedSize()) {}

    TIndexRebuildPlan Plan() {
        // Must come before ReadOldIndex, which sizes the per-frame flags by the frame list this
        // call may lengthen.
        KeepCutSamples();
        ReadOldIndex();
        const TRiffChunk& movi = FChunks[FLayout.Movi];
        // Relative offsets count from the list's sub-type, 8 bytes into the list: with movi at
        // 0x1000 the base is 0x1008, and a frame at 0x100C gets offset 4.
        const std::uint64_t base = FAbsolute ? 0 : movi.Offset + INDEX_HEADER_BYTES;
        // Frames are in file order, so the last one has the largest offset and testing it covers
        // the others.
        if (!FLayout.Frames.empty() &&
            FLayout.Frames.back().Offset - base > std::numeric_limits<std::uint32_t>::max())
            return Refused("the frames lie past what a 32-bit idx1 offset reaches");
        TIndexRebuild rebuild;
        // Fills the tallies and the count of kept flags that DescribeEntries reports.
        ListEntries(rebuild, base);
        DescribeEntries(rebuild);
        CountChanges(rebuild);
        if (FCutSamples) {
            rebuild.FieldChanges.push_back(FCutSamples->Header);
            rebuild.Lines.push_back(FCutSamples->Line);
        }
        // An index whose size did not come from its own header is replaced even if its entries
        // match. The comparison takes in order and flags as well as offsets and sizes.
        rebuild.NothingToDo = rebuild.FieldChanges.empty() && FOldIndexWhole &&
                              IndexEntriesOf(OldIndexData()) == rebuild.Entries;
        // Returns before an edit is planned, so Edit and IndexAt keep their defaults when
        // NothingToDo is set.
        if (rebuild.NothingToDo)
            return {std::move(rebuild), {}};
        // The tail copies the field changes as they stand now; one found later has to be added to
        // both lists, as CutFrameToJunk does.
        TFormTail tail{"Rebuild AVI Index", IndexChunkBytes(rebuild.Entries), rebuild.FieldChanges, {}};
        // A cut frame that is still set here was not taken by KeepCutSamples.
        if (FLayout.CutFrame && !FLayout.OldIndex)
            CutFrameToJunk(rebuild, tail);
        if (LacksLastPad())
            tail.PaddedList = FLayout.Movi;
        TStructurePlan structure = PlanLastChunkOfForm(FDocument, FLayout.OldIndex, tail);
        if (!structure.Edit)
            return Refused(structure.Refusal);
        rebuild.Edit = std::move(*structure.Edit);
        // A pad byte added to the movi list comes first, so the index then starts one byte further
        // on.
        rebuild.IndexAt = rebuild.Edit.RemovedAt + (tail.PaddedList ? 1 : 0);
        return {std::move(rebuild), {}};
    }

private:
    // Per stream, the frames listed and those flagged keyframes.
    struct TStreamTally {
        std::uint64_t Frames = 0;
        std::uint64_t KeyFrames = 0;
    };

    void ListEntries(TIndexRebuild& rebuild, std::uint64_t base) {
        FTallies.assign(FLayout.Streams.size(), {});
        rebuild.Entries.reserve(FLayout.Frames.size());
        for (std::size_t i = 0; i < FLayout.Frames.size(); ++i) {
            const TAviFrame& frame = FLayout.Frames[i];
            TAviIndexEntry& entry = rebuild.Entries.emplace_back();
            std::memcpy(entry.ID, frame.ID, 4);
            // The cast loses nothing, since Plan has refused offsets above 32 bits.
            entry.Offset = static_cast<std::uint32_t>(frame.Offset - base);
            entry.Size = frame.Size;
            // Flags from the old index win over what the frame's own bytes would say, and spare
            // reading the frame.
            entry.Flags = FOldFlags[i] ? *FOldFlags[i] : FlagsOf(frame);
            FKept += FOldFlags[i] ? 1 : 0;
            // A frame whose stream number has no stream header still gets an entry but is left out
            // of the tallies.
            if (frame.Stream < FTallies.size()) {
                ++FTallies[frame.Stream].Frames;
                FTallies[frame.Stream].KeyFrames += (entry.Flags & AVI_KEYFRAME) != 0 ? 1 : 0;
            }
        }
    }

    void DescribeEntries(TIndexRebuild& rebuild) const {
        rebuild.Lines.push_back(Format("idx1: %u entries, offsets from %s",
                                       {std::uint64_t{rebuild.Entries.size()},
                                        FAbsolute ? "the start of the file" : "the movi list's sub-type"}));
        if (FOldEntries > 0)
            rebuild.Lines.push_back(
                Format("flags kept from the old index for %u of its %u entries", {FKept, FOldEntries}));
        for (std::size_t s = 0; s < FLayout.Streams.size(); ++s) {
            const TAviStream& stream = FLayout.Streams[s];
            rebuild.Lines.push_back(
                Format("stream %u (%s %s): %u frames, %u keyframes; %s",
                       {std::uint64_t{s}, CodeText(stream.Type), CodeText(CodeOf(stream)), FTallies[s].Frames,
                        FTallies[s].KeyFrames, CodingText(CodingOf(s))}));
        }
        if (FLayout.CutFrame)
            rebuild.Lines.push_back(
                Format("[%s] at 0x%.8x, cut short by the end of the file, is left out of the index",
                       {std::string(FLayout.CutFrame->ID, 4), FLayout.CutFrame->Offset}));
    }

    // The bytes of the old idx1 that the file really holds, which may be fewer than its size
    // claims; empty without an old index.
    std::vector<std::uint8_t> OldIndexData() {
        if (!FLayout.OldIndex)
            return {};
        const TRiffChunk& idx1 = FChunks[*FLayout.OldIndex];
        const std::uint64_t start = idx1.Offset + INDEX_HEADER_BYTES;
        // The inner min keeps the unsigned subtraction from wrapping when the data would start
        // past the end: for a file of 1000 bytes and a start of 1010 it gives 1000 - 1000 = 0.
        const std::uint64_t length =
            std::min<std::uint64_t>(idx1.WalkSize(), FFileSize - std::min(FFileSize, start));
        std::vector<std::uint8_t> data(length);
        SeekBinaryFile(FFile, start);
        // Trimmed to what was read, so a short read does not leave zero bytes to be taken for
        // entries.
        data.resize(length == 0 ? 0 : ReadBlock(FFile, static_cast<std::uint32_t>(length), data.data()));
        return data;
    }

    // The frame an old entry points at, by its absolute position; none where no frame of its ID lies there.
    std::optional<std::size_t> FrameAt(std::uint64_t offset, const char (&id)[4]) const {
        // The binary search relies on the frames being in ascending order of offset.
        const auto found =
            std::lower_bound(FLayout.Frames.begin(), FLayout.Frames.end(), offset,
                             [](const TAviFrame& frame, std::uint64_t at) { return frame.Offset < at; });
        if (found == FLayout.Frames.end() || found->Offset != offset || std::memcmp(found->ID, id, 4) != 0)
            return std::nullopt;
        return static_cast<std::size_t>(found - FLayout.Frames.begin());
    }

    void ReadOldIndex() {
        // Both lists are sized before the early returns because ListEntries and FlagsOf index them
        // even when there is no old index.
        FOldFlags.assign(FLayout.Frames.size(), std::nullopt);
        FOtherBits.assign(FLayout.Streams.size(), std::nullopt);
        if (!FLayout.OldIndex)
            return;
        const TRiffChunk& idx1 = FChunks[*FLayout.OldIndex];
        FOldIndexWhole = idx1.SizeSource() == TSizeSource::Header;
        const std::vector<TAviIndexEntry> old = IndexEntriesOf(OldIndexData());
        FOldEntries = old.size();
        if (old.empty())
            return;
        const std::uint64_t moviBase = FChunks[FLayout.Movi].Offset + INDEX_HEADER_BYTES;
        // The first old entry alone decides how offsets are counted, and the relative reading wins
        // if both fit. With movi at 0x1000 and its first frame at 0x100C, an offset of 4 is
        // relative (0x1008 + 4), while 0x100C is absolute if no such frame lies at 0x2014.
        FAbsolute = !FrameAt(moviBase + old.front().Offset, old.front().ID) &&
                    FrameAt(old.front().Offset, old.front().ID);
        const std::uint64_t base = FAbsolute ? 0 : moviBase;
        for (const TAviIndexEntry& entry : old) {
            const auto frame = FrameAt(base + entry.Offset, entry.ID);
            // An entry that disagrees with the frame on position, ID or size is skipped, and that
            // frame's flags are worked out anew.
            if (!frame || FLayout.Frames[*frame].Size != entry.Size)
                continue;
            // If two entries match one frame, the later one's flags stay.
            FOldFlags[*frame] = entry.Flags;
            const std::uint32_t stream = FLayout.Frames[*frame].Stream;
            // Keeps just the bits that all matched entries of the stream share, less the keyframe
            // flag: 0x12 then 0x02 leaves 0x02, while 0x12 then 0x10 leaves 0. The value_or starts
            // the first entry off with all other bits set.
            if (stream < FOtherBits.size())
                FOtherBits[stream] = FOtherBits[stream].value_or(NOT_KEYFRAME) & entry.Flags & NOT_KEYFRAME;
        }
    }

    // The compression code, or the handler where that is all zero. The result refers into the
    // stream passed in, so it must not outlive it.
    const char (&CodeOf(const TAviStream& stream) const)[4] {
        constexpr char none[4] = {0, 0, 0, 0};
        return std::memcmp(stream.Compression, none, 4) == 0 ? stream.Handler : stream.Compression;
    }

    TFrameCoding CodingOf(std::size_t stream) const {
        const TAviStream& s = FLayout.Streams[stream];
        return FrameCodingOf(s.Type, s.Handler, s.Compression);
    }

    // Flags for a frame the old index did not supply: the bits its stream's old entries share,
    // plus the keyframe flag where it applies.
    std::uint32_t FlagsOf(const TAviFrame& frame) {
        if (frame.Stream >= FLayout.Streams.size())
            return AVI_KEYFRAME;
        const std::uint32_t other = FOtherBits[frame.Stream].value_or(0);
        const TFrameCoding coding = CodingOf(frame.Stream);
        const bool video = HasId(FLayout.Streams[frame.Stream].Type, "vids");
        // A frame the writer dropped is an empty chunk: nothing to start decoding at.
        if (video && frame.Size == 0)
            return other;
        // Zero means the coding needs no frame bytes to be judged, and the frame is flagged a
        // keyframe.
        const std::uint32_t wanted = KeyFrameBytes(coding);
        if (wanted == 0)
            return other | AVI_KEYFRAME;
        // Capped at the frame's size so that the next chunk's header is never judged as part of
        // this frame.
        FHead.resize(std::min(wanted, frame.Size));
        SeekBinaryFile(FFile, frame.Offset + INDEX_HEADER_BYTES);
        // A short read shrinks the buffer, so IsKeyFrame sees only bytes that came from the file.
        FHead.resize(ReadBlock(FFile, static_cast<std::uint32_t>(FHead.size()), FHead.data()));
        return other | (IsKeyFrame(coding, FHead) ? AVI_KEYFRAME : 0);
    }

    // The cut frame's header as it is and with ID and Size in its place.
    TByteReplacement CutFrameHeader(const char* id, std::uint64_t size) const {
        const TAviFrame& cut = *FLayout.CutFrame;
        std::vector<std::uint8_t> before(INDEX_HEADER_BYTES);
        std::memcpy(before.data(), cut.ID, 4);
        EncodeUnsigned(cut.Size, 4, false, before.data() + 4);
        std::vector<std::uint8_t> after(INDEX_HEADER_BYTES);
        std::memcpy(after.data(), id, 4);
        EncodeUnsigned(size, 4, false, after.data() + 4);
        return {cut.Offset, std::move(before), std::move(after)};
    }

    // From the start of the cut frame's data to the end of the movi list; CutFrame must be set.
    // With movi at 100 and a walked size of 1000 the list ends at 1108, so a frame cut at 1000,
    // its data at 1008, has 100 bytes left.
    std::uint64_t BytesLeftOfCutFrame() const {
        const TAviFrame& cut = *FLayout.CutFrame;
        const TRiffChunk& movi = FChunks[FLayout.Movi];
        return movi.Offset + INDEX_HEADER_BYTES + movi.WalkSize() - cut.Offset - INDEX_HEADER_BYTES;
    }

    // A chunk of fixed-size audio samples cut short still holds whole samples that players decode: it
    // stays a chunk, of the bytes left, and is indexed as such, so that no sample the file holds is lost.
    void KeepCutSamples() {
        if (!FLayout.CutFrame || FLayout.OldIndex || FLayout.CutFrame->Stream >= FLayout.Streams.size())
            return;
        const TAviStream& stream = FLayout.Streams[FLayout.CutFrame->Stream];
        const std::uint64_t left = BytesLeftOfCutFrame();
        // Less than one sample is not worth keeping: with 4-byte samples and 3 bytes left the
        // frame stays cut, and Plan turns it into JUNK.
        if (!HasId(stream.Type, "auds") || stream.SampleSize == 0 || left < stream.SampleSize)
            return;
        TAviFrame kept = *FLayout.CutFrame;
        // Built while CutFrame is still set, because CutFrameHeader and BytesLeftOfCutFrame read
        // it.
        FCutSamples =
            TCutSamples{CutFrameHeader(kept.ID, left),
                        Format("[%s] at 0x%.8x, cut short by the end of the file, keeps the %u bytes "
                               "of samples left: size %u -> %u",
                               {std::string(kept.ID, 4), kept.Offset, left, std::uint64_t{kept.Size}, left})};
        kept.Size = static_cast<std::uint32_t>(left);
        // The cut frame lies after the others, so appending it keeps the order that FrameAt
        // searches by.
        FLayout.Frames.push_back(kept);
        // Cleared so that the frame is neither reported as left out of the index nor turned into
        // JUNK.
        FLayout.CutFrame.reset();
    }

    // What is left of a last frame cut short claims, by its size, the bytes after the list: readers that
    // walk on past the indexed frames would take the new index for frames. As a JUNK chunk of the bytes
    // left it is skipped; its data stay as they are.
    void CutFrameToJunk(TIndexRebuild& rebuild, TFormTail& tail) const {
        const TAviFrame& cut = *FLayout.CutFrame;
        const std::uint64_t left = BytesLeftOfCutFrame();
        const TByteReplacement junk = CutFrameHeader("JUNK", left);
        // Goes to the rebuild, where HoldsIndexRebuild checks it, and to the tail, which carries
        // it into the edit.
        rebuild.FieldChanges.push_back(junk);
        tail.Patches.push_back(junk);
        rebuild.Lines.push_back(Format("[%s] at 0x%.8x becomes [JUNK] of the %u bytes left of it",
                                       {std::string(cut.ID, 4), cut.Offset, left}));
    }

    // The movi list ends the form with an odd chunk whose pad byte its writer had not written yet (GStreamer
    // pads a frame as it writes the next): the new index, after it, would start on an odd byte.
    bool LacksLastPad() const {
        const TRiffChunk& movi = FChunks[FLayout.Movi];
        const TRiffChunk& form = FChunks[FLayout.Form];
        // Both sums leave out the 8 header bytes, so they are equal exactly when list and form end
        // at the same byte. An odd size, such as 1001, means the last pad byte is missing, as
        // padded chunks add up to an even one.
        return !FLayout.OldIndex && movi.WalkSize() % 2 == 1 &&
               movi.Offset + movi.WalkSize() == form.Offset + form.WalkSize();
    }

    // Records a change only where the value differs, which lets Plan see from an empty list that
    // the headers are right already.
    void Change(TIndexRebuild& rebuild, const TAviField& field, std::uint64_t value,
                const std::string& what) {
        // A count too large for the field is held at its maximum: 5,000,000,000 becomes
        // 4,294,967,295.
        const auto wanted = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
        if (field.Value == wanted)
            return;
        rebuild.FieldChanges.push_back({field.Offset, Uint32Bytes(field.Value), Uint32Bytes(wanted)});
        rebuild.Lines.push_back(
            Format("%s at 0x%.8x: %u -> %u",
                   {what, field.Offset, std::uint64_t{field.Value}, std::uint64_t{wanted}}));
    }

    void CountChanges(TIndexRebuild& rebuild) {
        for (const TAviCount& count : AviCounts(FLayout))
            Change(rebuild, count.Field, count.Right, AviCountText(count));
        // The OR leaves the other avih flags as they were.
        Change(rebuild, FLayout.MainFlags, FLayout.MainFlags.Value | AVI_HAS_INDEX, "avih flags");
    }

    const TChunkDocument& FDocument;
    const TChunkList& FChunks;
    // The header of a cut chunk of audio samples that keeps them, and the plan's line on it.
    struct TCutSamples {
        TByteReplacement Header;
        std::string Line;
    };

    // The planner's own copy, since KeepCutSamples moves a frame within it.
    TAviLayout FLayout;
    TBinaryFile& FFile;
    std::optional<TCutSamples> FCutSamples;
    std::uint64_t FFileSize;
    // Whether the old offsets count from the start of the file; stays false when there are no old
    // entries to tell by.
    bool FAbsolute = false;
    bool FOldIndexWhole = false;
    std::uint64_t FOldEntries = 0;
    std::vector<std::optional<std::uint32_t>> FOldFlags;  // per frame
    std::vector<std::optional<std::uint32_t>> FOtherBits; // per stream
    // Buffer for the start of a frame, reused from one FlagsOf call to the next.
    std::vector<std::uint8_t> FHead;
    std::vector<TStreamTally> FTallies;
    std::uint64_t FKept = 0; // entries whose flags the old index gave
};

} // namespace

TIndexRebuildPlan PlanIndexRebuild(const TChunkDocument& document) {
    if (!document.ChunkReader || !document.ChunkReader->ScannedFile())
        return Refused("the file could not be read");
    TBinaryFile file;
    if (!OpenBinaryFile(document.CurrentFileName, file, FILE_MODE_READ))
        return Refused("the file could not be read");
    const TChunkList& chunks = document.Chunks();
    // Skips the first chunk and looks for frame chunks at the top level, which lie outside the
    // form.
    for (std::size_t index = 1; index < chunks.size(); ++index)
        if (chunks[index].Level == 0 && FrameStreamOf(chunks[index].ID))
            return Refused(
                Format("frames follow the RIFF form (%s): its sizes hold fewer frames than the file, "
                       "and the index would go before the others",
                       {ChunkText(chunks[index])}));
    TAviLayoutReading reading = ReadAviLayout(document.Chunks(), file, document.ChunkReader->ScannedSize());
    if (!reading.Layout)
        return Refused(reading.Refusal);
    return TRebuildPlanner(document, std::move(*reading.Layout), file).Plan();
}

// The reverse of IndexChunkBytes without its header. A partial entry at the end is dropped, as a
// cut index may have one: 40 bytes give 2 entries and the last 8 are ignored.
std::vector<TAviIndexEntry> IndexEntriesOf(const std::vector<std::uint8_t>& data) {
    std::vector<TAviIndexEntry> entries(data.size() / INDEX_ENTRY_BYTES);
    const std::uint8_t* at = data.data();
    for (TAviIndexEntry& entry : entries) {
        std::memcpy(entry.ID, at, 4);
        entry.Flags = DecodeUint32(at + 4, false);
        entry.Offset = DecodeUint32(at + 8, false);
        entry.Size = DecodeUint32(at + 12, false);
        at += INDEX_ENTRY_BYTES;
    }
    return entries;
}

// Checks the chunk structure, then the index byte for byte, then the fields, and stops at the
// first mismatch.
bool HoldsIndexRebuild(const TChunkDocument& document, const TIndexRebuild& rebuild,
                       const std::string& path) {
    if (!ReadsAsPlanned(document, rebuild.Edit, path))
        return false;
    const std::vector<std::uint8_t> chunk = IndexChunkBytes(rebuild.Entries);
    // The size is tested before the cast in the next condition, which would otherwise cut it to 32
    // bits.
    if (chunk.size() > std::numeric_limits<std::uint32_t>::max() ||
        ReadBytesAt(path, rebuild.IndexAt, static_cast<std::uint32_t>(chunk.size())) != chunk)
        return false;
    return std::all_of(
        rebuild.FieldChanges.begin(), rebuild.FieldChanges.end(), [&path](const TByteReplacement& change) {
            // Fields are sought at their offsets in the old file, which holds only as long as the
            // edit shifts nothing that lies before them.
            return ReadBytesAt(path, change.Offset, static_cast<std::uint32_t>(change.Replacement.size())) ==
                   change.Replacement;
        });
}

// Sets Expected and Prove itself, replacing whatever the caller put there. The document needs a
// ChunkReader, which is used unchecked.
TSpliceResult WriteIndexRebuild(const TChunkDocument& document, const TIndexRebuild& rebuild,
                                const std::string& outputFile, TSpliceOptions options) {
    options.Expected = document.ChunkReader->ScannedFile();
    // Captures by reference, so the proof may run only while document and rebuild are alive.
    options.Prove = [&document, &rebuild](const std::string& path) {
        return HoldsIndexRebuild(document, rebuild, path);
    };
    const TStructureEdit& edit = rebuild.Edit;
    // An empty outputFile means the document's own file is replaced.
    return outputFile.empty() ? ReplaceBySplice(edit.Sources, edit.Splice, options)
                              : WriteSplicedCopy(edit.Sources, edit.Splice, outputFile, options);
}
