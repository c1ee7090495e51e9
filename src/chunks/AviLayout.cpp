/*
 * Finds what an AVI's index and frame counts depend on, and counts the frames anew. TAviReader
 * goes once through the scanned chunk list to note the movi list, the main header and the streams,
 * then walks LIST movi in the file itself, which needs the position found in that first pass. An
 * obstacle at either stage gives a reason in place of a layout. AviCounts works on a finished
 * layout and pairs the count fields stored in the headers with the numbers the frames give, and
 * AviCountText names such a field.
 */
#include "AviLayout.h"

#include "IndexChunks.h"
#include "KsBytes.h"
#include "KsFormat.h"
#include "LibRiffChunks.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t AVI_HEADER_BYTES = 8;
// This and the offsets below count from the chunk's data, past the eight bytes of ID and size.
constexpr std::uint64_t AVIH_FLAGS_AT = 12;
constexpr std::uint64_t AVIH_TOTAL_FRAMES_AT = 16;
constexpr std::uint64_t STRH_HANDLER_AT = 4;
constexpr std::uint64_t STRH_LENGTH_AT = 32;
constexpr std::uint64_t STRH_SAMPLE_SIZE_AT = 44;
// Where the last field read here ends: the sample size at 44 takes four bytes.
constexpr std::uint64_t STRH_BYTES = 48;
constexpr std::uint64_t STRF_COMPRESSION_AT = 16;

TAviLayoutReading Refused(std::string why) {
    return {std::nullopt, std::move(why)};
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLowerLetter(char c) {
    return c >= 'a' && c <= 'z';
}

std::optional<std::uint32_t> ReadUint32(TBinaryFile& file, std::uint64_t offset) {
    std::uint8_t bytes[4];
    SeekBinaryFile(file, offset);
    if (ReadBlock(file, 4, bytes) != 4)
        return std::nullopt;
    // Least significant byte first, whatever the machine's own order: 10 02 00 00 reads as 0x210.
    return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[3]} << 24);
}

bool ReadId(TBinaryFile& file, std::uint64_t offset, char (&id)[4]) {
    SeekBinaryFile(file, offset);
    return ReadBlock(file, 4, id) == 4;
}

std::optional<TAviField> ReadField(TBinaryFile& file, const TChunkList& chunks, std::size_t index,
                                   std::uint64_t at) {
    const TRiffChunk& chunk = chunks[index];
    // The field must lie wholly inside its chunk, or the value would come from whatever follows:
    // total frames at 16 needs 20 bytes of data. The field's offset in the file is kept with the
    // value.
    if (chunk.WalkSize() < at + 4)
        return std::nullopt;
    const std::uint64_t offset = chunk.Offset + AVI_HEADER_BYTES + at;
    const auto value = ReadUint32(file, offset);
    return value ? std::optional<TAviField>(TAviField{offset, *value, index}) : std::nullopt;
}

bool PrintableId(const std::uint8_t* id) {
    return std::all_of(id, id + 4, [](std::uint8_t byte) { return byte >= 32 && byte <= 126; });
}

class TAviReader {
public:
    TAviReader(const TChunkList& chunks, TBinaryFile& file, std::uint64_t fileSize)
        : FChunks(chunks), FFile(file), FFileSize(fileSize) {}

    TAviLayoutReading Read() {
        if (FChunks.empty() || !HasId(FChunks[0].ID, "RIFF") || !FChunks[0].IsContainer() ||
            !HasId(FChunks[0].SubID, "AVI "))
            return Refused("not an AVI: the file does not start with a RIFF form of type 'AVI '");
        for (std::size_t index = 1; index < FChunks.size(); ++index)
            if (auto refusal = Take(index))
                return Refused(*refusal);
        // Tested after the whole pass, so the order of movi and avih in the file does not matter.
        if (!FMovi)
            return Refused("the AVI has no LIST movi: there are no frames to index");
        if (!FAvih)
            return Refused("the AVI has no avih main header to count its frames in");
        FLayout.Movi = *FMovi;
        return WalkMovi();
    }

private:
    // Takes one chunk of the form; the reason where it makes the file one this reading cannot rebuild.
    std::optional<std::string> Take(std::size_t index) {
        const TRiffChunk& chunk = FChunks[index];
        // The frames are read from the file, whether the scan listed them or not.
        if (FMovi && index > *FMovi && chunk.Level > FChunks[*FMovi].Level &&
            (index == *FMovi + 1 || FInsideMovi)) {
            FInsideMovi = true;
            return std::nullopt;
        }
        FInsideMovi = false;
        if (chunk.Level == 0)
            return HasId(chunk.SubID, "AVIX")
                       ? std::optional<std::string>(
                             "an OpenDML AVI of several RIFF forms (RIFF AVIX): its indexes are not rebuilt")
                       : std::nullopt;
        // The plain idx1 is let through here, as it is the old index noted below.
        if (HasId(chunk.ID, "indx") || (IsIndexId(chunk.ID) && !HasId(chunk.ID, "idx1")))
            return "an OpenDML index (" + ChunkText(chunk) + "): OpenDML indexes are not rebuilt";
        // The first movi and idx1 directly under the form count, and the first avih; later ones
        // fall through without effect. A strf before any strh is passed over, having no stream to
        // belong to.
        if (chunk.Level == 1 && chunk.IsContainer() && HasId(chunk.SubID, "movi") && !FMovi)
            FMovi = index;
        else if (chunk.Level == 1 && HasId(chunk.ID, "idx1") && !FLayout.OldIndex)
            FLayout.OldIndex = index;
        else if (HasId(chunk.ID, "avih") && !FAvih)
            return TakeMainHeader(index);
        else if (HasId(chunk.ID, "strh"))
            return TakeStreamHeader(chunk, index);
        else if (HasId(chunk.ID, "strf") && !FLayout.Streams.empty())
            TakeStreamFormat(chunk);
        else if (HasId(chunk.ID, "dmlh") && !FLayout.OpenDmlFrames)
            FLayout.OpenDmlFrames = ReadField(FFile, FChunks, index, 0);
        return std::nullopt;
    }

    std::optional<std::string> TakeMainHeader(std::size_t index) {
        const auto flags = ReadField(FFile, FChunks, index, AVIH_FLAGS_AT);
        const auto total = ReadField(FFile, FChunks, index, AVIH_TOTAL_FRAMES_AT);
        if (!flags || !total)
            return "the avih main header is too short for its frame count";
        FAvih = index;
        FLayout.MainFlags = *flags;
        FLayout.TotalFrames = *total;
        return std::nullopt;
    }

    // A stream's number is its place in Streams, which the two digits of a frame's ID refer to. A
    // short header therefore refuses the file: leaving it out would shift the number of each
    // stream after it.
    std::optional<std::string> TakeStreamHeader(const TRiffChunk& chunk, std::size_t index) {
        TAviStream stream;
        const auto length = ReadField(FFile, FChunks, index, STRH_LENGTH_AT);
        const auto sampleSize = ReadField(FFile, FChunks, index, STRH_SAMPLE_SIZE_AT);
        if (chunk.WalkSize() < STRH_BYTES || !length || !sampleSize ||
            !ReadId(FFile, chunk.Offset + AVI_HEADER_BYTES, stream.Type) ||
            !ReadId(FFile, chunk.Offset + AVI_HEADER_BYTES + STRH_HANDLER_AT, stream.Handler))
            return Format("the stream header at 0x%.8x is too short for its length", {chunk.Offset});
        stream.Length = *length;
        stream.SampleSize = sampleSize->Value;
        FLayout.Streams.push_back(stream);
        return std::nullopt;
    }

    void TakeStreamFormat(const TRiffChunk& chunk) {
        // A format belongs to the stream header taken last. If its compression cannot be read
        // whole, all four bytes are zeroed, so no partly read code remains.
        TAviStream& stream = FLayout.Streams.back();
        if (HasId(stream.Type, "vids") && chunk.WalkSize() >= STRF_COMPRESSION_AT + 4 &&
            !ReadId(FFile, chunk.Offset + AVI_HEADER_BYTES + STRF_COMPRESSION_AT, stream.Compression))
            std::memset(stream.Compression, 0, 4);
    }

    // The frames in file order, read from the file: the chunks of the list and of the rec lists in it
    // must lead one to the next to the list's end.
    TAviLayoutReading WalkMovi() {
        const TRiffChunk& movi = FChunks[FLayout.Movi];
        // The ends of the lists now open, the innermost last. The walk is complete when movi's own
        // end is popped.
        std::vector<std::uint64_t> ends{movi.Offset + AVI_HEADER_BYTES + movi.WalkSize()};
        // Past the header and the four bytes of list type: a movi at 0x1000 has its first chunk at
        // 0x100C.
        std::uint64_t at = movi.Offset + AVI_HEADER_BYTES + 4;
        while (!ends.empty()) {
            // The pad byte after the last chunk of a list may be past it, where the file ends.
            if (at == ends.back() || (at == ends.back() + 1 && ends.back() == FFileSize)) {
                // The position stays put, so a rec list that ends exactly where movi does closes
                // both, one after the other.
                ends.pop_back();
                continue;
            }
            std::uint8_t header[12];
            SeekBinaryFile(FFile, at);
            // Eight bytes are enough, so an empty chunk at the very end of the file still passes.
            if (at + AVI_HEADER_BYTES > ends.back() || ReadBlock(FFile, 12, header) < AVI_HEADER_BYTES)
                return NotWalking(at);
            TAviFrame frame;
            std::memcpy(frame.ID, header, 4);
            frame.Offset = at;
            frame.Size = DecodeUint32(header + 4, false);
            // Summed in 64 bits, so a huge size cannot wrap round and seem to fit.
            const std::uint64_t end = at + AVI_HEADER_BYTES + frame.Size;
            frame.Stream = FrameStreamOf(frame.ID).value_or(0);
            // A recording cut inside its last frame: what is left of it is no whole frame. Once the index
            // follows the list, the frame's size runs into it.
            if (PrintableId(header) && end > ends.back() && ends.size() == 1) {
                FLayout.CutFrame = frame;
                break;
            }
            if (!PrintableId(header) || end > ends.back())
                return NotWalking(at);
            if (IsIndexId(frame.ID))
                return Refused(
                    Format("an OpenDML index ([%s] at 0x%.8x in LIST movi): OpenDML indexes are not "
                           "rebuilt",
                           {std::string(frame.ID, 4), at}));
            // Steps into the list instead of over it: at 0x2000 with size 0x100 its end, 0x2108,
            // is pushed and the walk goes on at 0x200C. The check above has already held that end
            // within the outer list.
            if (HasId(frame.ID, "LIST") && frame.Size >= 4) {
                ends.push_back(end);
                at += AVI_HEADER_BYTES + 4;
                continue;
            }
            if (FrameStreamOf(frame.ID))
                FLayout.Frames.push_back(frame);
            // Chunks start at even distances, so an odd size has a pad byte: at 0x3000 with size 5
            // the data ends at 0x300D and the next chunk is at 0x300E. Chunks that are no frames
            // are stepped over the same way.
            at = end + (frame.Size % 2);
        }
        return {FLayout, {}};
    }

    TAviLayoutReading NotWalking(std::uint64_t at) const {
        return Refused(Format("the chunks of LIST movi do not lead one to the next (at 0x%.8x): mend the "
                              "sizes first (Mend Sizes)",
                              {at}));
    }

    const TChunkList& FChunks;
    TBinaryFile& FFile;
    std::uint64_t FFileSize;
    TAviLayout FLayout;
    std::optional<std::size_t> FMovi;
    std::optional<std::size_t> FAvih;
    bool FInsideMovi = false;
};

} // namespace

TAviLayoutReading ReadAviLayout(const TChunkList& chunks, TBinaryFile& file, std::uint64_t fileSize) {
    return TAviReader(chunks, file, fileSize).Read();
}

std::optional<std::uint32_t> FrameStreamOf(const char (&id)[4]) {
    // Two decimal digits, then two lower-case letters: "01wb" gives stream 1, while "ix00" gives
    // nothing.
    if (!IsDigit(id[0]) || !IsDigit(id[1]) || !IsLowerLetter(id[2]) || !IsLowerLetter(id[3]))
        return std::nullopt;
    return static_cast<std::uint32_t>((id[0] - '0') * 10 + (id[1] - '0'));
}

std::vector<TAviCount> AviCounts(const TAviLayout& layout) {
    const std::size_t streams = layout.Streams.size();
    std::vector<std::uint64_t> frames(streams);
    std::vector<std::uint64_t> bytes(streams);
    // Frames numbered for a stream that has no header are left out of the counts.
    for (const TAviFrame& frame : layout.Frames)
        if (frame.Stream < streams) {
            ++frames[frame.Stream];
            bytes[frame.Stream] += frame.Size;
        }
    std::vector<TAviCount> counts;
    std::optional<std::uint64_t> videoFrames;
    for (std::size_t s = 0; s < streams; ++s) {
        const TAviStream& stream = layout.Streams[s];
        if (!videoFrames && HasId(stream.Type, "vids"))
            videoFrames = frames[s];
        // A stream of fixed-size samples counts them, others their chunks.
        const std::uint64_t length = stream.SampleSize != 0 ? bytes[s] / stream.SampleSize : frames[s];
        counts.push_back({stream.Length, length, TAviCountOf::StreamLength, static_cast<std::uint32_t>(s)});
    }
    // The main header counts the frames of the first video stream.
    if (videoFrames) {
        // Without a video stream neither header count is given. The stream number 0 is not used
        // for these two, as AviCountText shows it only for stream lengths.
        counts.push_back({layout.TotalFrames, *videoFrames, TAviCountOf::TotalFrames, 0});
        if (layout.OpenDmlFrames)
            counts.push_back({*layout.OpenDmlFrames, *videoFrames, TAviCountOf::OpenDmlFrames, 0});
    }
    return counts;
}

std::string AviCountText(const TAviCount& count) {
    switch (count.Of) {
    case TAviCountOf::StreamLength:
        return Format("strh length of stream %u", {count.Stream});
    case TAviCountOf::TotalFrames:
        return "avih total frames";
    case TAviCountOf::OpenDmlFrames:
        return "dmlh total frames";
    }
    return {};
}
