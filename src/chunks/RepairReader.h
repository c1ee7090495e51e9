// The repair reading: the sizes a lenient scan walks its valid chunks with, read as the readers people use
// read them, which is also the reading that size mends follow (SizeMending.h). The scanner
// (LibRiffChunks.h) walks the levels and lists the chunks; before it walks a valid chunk, it asks this
// reading how far the chunk's data run.
//
// A streaming placeholder, or a size that runs past the parent, is read to the parent's end; a chunk keeps
// its own size when its end lands on a chunk header, on its parent's end or on the file's end, whatever
// its parent's size says (the parent then grows to hold it); a size that ends where no chunk starts is
// read up to the next chunk header of its level, one whose ID the definitions name and whose chunks lead,
// each by its own size, exactly to the parent's or the file's end; an odd-sized chunk whose pad byte is
// missing is read without it when a header starts right after its data and none one byte later.
//
// Samples are never searched for a header. The last chunk of samples of a form (WAVE data, AIFF SSND,
// 8SVX BODY, a soundfont's smpl and sm24, an AVI's movi list) whose size is a placeholder, runs past
// the end or ends where no such chain starts is read to the chunks its writer put after the samples:
// the first named header, in the last bytes of the file, whose chain leads exactly to the end of the file.
// A frame of a movi list is neither searched nor stretched. A list of size 0 holds the chunks after its
// sub-type up to a chunk of samples of its parent or another list. An AVI form that ends with a movi list
// of 4 bytes, frames after both (GStreamer's avimux stopped before it set its sizes), has both read as
// placeholders. An RF64/BW64 form's
// 0xFFFFFFFF sizes come from its ds64 chunk, which the scanner reads first. Bytes after the main form
// that may be more of the samples it ends with (SamplesAfterForm) let the scanner read its sample chunk
// on to the chunks after them, or to the end of the file. A header whose ID holds unprintable bytes counts as
// one where a chunk may land when its size leads exactly to a header, or to the end of its level: the scanner
// lists it as the strict reading does. In a file over 4 GiB, a RIFF/WAVE form and its data chunk whose sizes
// lead nowhere are read with the whole multiples of 2^32 that lead exactly to where they end.
#pragma once

#include "ChunkList.h"
#include "Ds64.h"
#include "IndexChunks.h"
#include "ScanBytes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Which chunks of a level hold samples or frames, by the container the level lies in.
enum class TLevelSamples : std::uint8_t {
    None,
    WaveData,  // a WAVE form's (or a DLS wave list's) data
    SoundData, // an AIFF or AIFF-C form's SSND
    Body,      // an 8SVX or 16SV form's BODY
    Soundfont, // a soundfont sdta list's smpl and sm24
    MoviList,  // an AVI form's LIST movi
    Frames,    // every chunk of a movi or rec list but its index chunks
};

// The chunks of samples of the level inside Container, a container chunk as the walk listed it. Inline:
// the walk asks for every container it enters.
[[nodiscard]] inline TLevelSamples LevelSamplesOf(const TRiffChunk& container) {
    const char(&type)[4] = container.SubID;
    if (HasId(container.ID, "LIST")) {
        if (HasId(type, "movi") || HasId(type, "rec "))
            return TLevelSamples::Frames;
        if (HasId(type, "sdta"))
            return TLevelSamples::Soundfont;
        return HasId(type, "wave") ? TLevelSamples::WaveData : TLevelSamples::None;
    }
    if (HasId(container.ID, "FORM")) {
        if (HasId(type, "AIFF") || HasId(type, "AIFC"))
            return TLevelSamples::SoundData;
        return HasId(type, "8SVX") || HasId(type, "16SV") ? TLevelSamples::Body : TLevelSamples::None;
    }
    if (!HasId(container.ID, "RIFF") && !HasId(container.ID, "RIFX") && !IsDs64FormId(container.ID))
        return TLevelSamples::None;
    if (HasId(type, "WAVE"))
        return TLevelSamples::WaveData;
    return HasId(type, "AVI ") || HasId(type, "AVIX") ? TLevelSamples::MoviList : TLevelSamples::None;
}

// The level of the walk a chunk lies in, as the repair reading needs it.
struct TRepairLevel {
    std::uint64_t Stop;  // where the level ends as the walk has it: its container's data end, or the file's
    std::uint64_t Outer; // how far a chunk may run past Stop: where the container's own level stops
    std::int32_t Level;  // 0 for the top level, one more for each container around
    bool ReadToStop;     // the container was itself read to its parent's end
    TLevelSamples Samples = TLevelSamples::None;
};

class TRepairReader {
public:
    // Reads File, which the scan opens and closes.
    explicit TRepairReader(TBinaryFile& file) : FBytes(file) {}

    // The bytes of File as the repair reading last looked at them. The walk reads its headers through
    // them too: the repair reading looks at the header after a chunk before the walk reaches it, and one
    // read serves both.
    [[nodiscard]] TScanBytes& Bytes() { return FBytes; }

    // Readies the reading of one scan of a file of FileSize bytes, its sizes in the given byte order, odd
    // sizes followed by a pad byte when OddPadding. The budget of the search for next headers starts anew.
    void Start(std::uint64_t fileSize, bool bigEndian, bool oddPadding);
    // Whether the definitions name an ID: only a header with such an ID is taken for the next one after a
    // size that lands nowhere, or for the first of the chunks after the samples. Without it none is.
    void SetKnownId(std::function<bool(const char (&id)[4])> known) { FKnownId = std::move(known); }

    // Sets the WalkSize, SizeSource and Unpadded of Chunk, a valid chunk of Level whose eight header
    // bytes lie before Level's Stop, as the walk reads it. On entry Chunk's WalkSize is the size its header
    // means, and its SizeSource says Ds64 when its form's ds64 chunk gave that size. The chunk's data end
    // past Stop only where it keeps its own size, and then not past Outer.
    void ReadSize(TRiffChunk& chunk, const TRepairLevel& level);

    // Where the bytes from At, after the main form, that are more of the samples the form ends with end:
    // at the chunks its writer put after the samples (the first named header whose chain leads exactly
    // to the end of the file), or at the end of the file. None when they are no samples: when a chain of
    // chunks to the end starts at At, or, with no such chunks after them, when they start with a chunk
    // header (a named ID, or a printable one whose size fits the file), are all zero (fill), hold a tag
    // (an ID3v2 header at At, an ID3v1 "TAG" in the last 128 bytes) or start a header whose size reaches
    // exactly the end of the file (a chunk with a damaged ID).
    [[nodiscard]] std::optional<std::uint64_t> SamplesAfterForm(std::uint64_t at);

private:
    // How much a position looks like the start of a chunk header.
    enum class THeaderLikeness : std::uint8_t {
        None,      // no four printable ID bytes, or too few bytes left
        Printable, // a printable ID whose size runs past the file
        Fitting,   // a printable ID whose size fits the file, or a placeholder
    };

    [[nodiscard]] std::uint32_t SizeAt(const std::uint8_t* header) const;
    [[nodiscard]] bool StartsValidHeader(std::uint64_t start, std::uint64_t stop);
    [[nodiscard]] bool HasPlaceholderSize(const TRiffChunk& chunk, std::uint64_t longSize,
                                          const TRepairLevel& level);
    [[nodiscard]] bool StartsFramesAfterEmptyMovi(const TRiffChunk& chunk, std::uint64_t longSize,
                                                  const TRepairLevel& level);
    [[nodiscard]] bool KeepsOwnSize(TRiffChunk& chunk, std::uint64_t longSize, const TRepairLevel& level);
    [[nodiscard]] std::uint64_t OwnEnd(const TRiffChunk& chunk, std::uint64_t longSize) const;
    [[nodiscard]] bool LooksUnlisted(std::uint64_t at, std::uint64_t stop);
    [[nodiscard]] THeaderLikeness HeaderLikeness(std::uint64_t at);
    [[nodiscard]] bool Lands(std::uint64_t end, const TRepairLevel& level);
    [[nodiscard]] bool StartsDamagedHeader(std::uint64_t at, const TRepairLevel& level);
    [[nodiscard]] bool ReadsWrappedSize(TRiffChunk& chunk, std::uint64_t longSize, const TRepairLevel& level);
    [[nodiscard]] std::optional<std::uint64_t> FindNextHeader(std::uint64_t from, const TRepairLevel& level);
    [[nodiscard]] bool ChainLands(std::uint64_t at, std::uint64_t stop);
    [[nodiscard]] bool ContinuesSamplesToTheEnd(std::uint64_t at);
    [[nodiscard]] bool ZeroBetween(std::uint64_t at, std::uint64_t end);
    [[nodiscard]] static std::uint64_t LinkEnd(const std::uint8_t* header, std::uint64_t at,
                                               std::uint32_t size);
    [[nodiscard]] bool IsKnownId(const std::uint8_t* at) const;
    [[nodiscard]] bool IsKnownAt(std::uint64_t at);
    [[nodiscard]] bool StartsCutHeader(std::uint64_t at);
    [[nodiscard]] bool StartsCutChunk(std::uint64_t at, const TRepairLevel& level);
    [[nodiscard]] bool ReadsUpToNextHeader(TRiffChunk& chunk, const TRepairLevel& level);
    // The readings of chunks of samples and of lists of size 0 are kept out of ReadSize's own code, which
    // the walk runs for every chunk: inlined there, they cost the common case its speed.
    [[nodiscard]] static bool HoldsSamples(const TRiffChunk& chunk, const TRepairLevel& level) {
        switch (level.Samples) {
        case TLevelSamples::None:
            return false;
        case TLevelSamples::WaveData:
            return !chunk.IsContainer() && HasId(chunk.ID, "data");
        case TLevelSamples::SoundData:
            return !chunk.IsContainer() && HasId(chunk.ID, "SSND");
        case TLevelSamples::Body:
            return !chunk.IsContainer() && HasId(chunk.ID, "BODY");
        case TLevelSamples::Soundfont:
            return !chunk.IsContainer() && (HasId(chunk.ID, "smpl") || HasId(chunk.ID, "sm24"));
        case TLevelSamples::MoviList:
            return chunk.IsContainer() && HasId(chunk.SubID, "movi");
        case TLevelSamples::Frames:
            return !chunk.IsContainer() && !IsIndexId(chunk.ID);
        }
        return false;
    }
    // The frames of a movi list are many small chunks in a row, each followed by the next: only the list
    // around them runs on to the chunks after the samples.
    [[nodiscard]] static bool IsLastSampleChunk(const TRiffChunk& chunk, const TRepairLevel& level) {
        return level.Samples != TLevelSamples::None && level.Samples != TLevelSamples::Frames &&
               HoldsSamples(chunk, level);
    }
    [[nodiscard]] bool EndsOnExactChain(const TRiffChunk& chunk, std::uint64_t longSize,
                                        const TRepairLevel& level);
    [[gnu::noinline]] void ReadPlaceholderSize(TRiffChunk& chunk, const TRepairLevel& level);
    [[gnu::noinline]] void ReadSampleChunkSize(TRiffChunk& chunk, std::uint64_t longSize,
                                               const TRepairLevel& level);
    [[gnu::noinline]] [[nodiscard]] bool ReadToChunksAfterSamples(TRiffChunk& chunk,
                                                                  const TRepairLevel& level);
    [[nodiscard]] std::optional<std::uint64_t> ChunksAfterSamples(std::uint64_t from, bool afterFrames);
    void FindChainsToTheEnd();
    [[nodiscard]] bool IsListOfUnsetSize(const TRiffChunk& chunk, const TRepairLevel& level) const;
    [[gnu::noinline]] [[nodiscard]] std::uint64_t ListChildrenEnd(const TRiffChunk& list,
                                                                  const TRepairLevel& level);

    TScanBytes FBytes;
    std::uint64_t FFileSize = 0;
    bool FBigEndian = false;
    bool FOddPadding = false;
    std::uint64_t FSearchBudget = 0; // bytes the scan may still look through for a next header
    // After the members the walk reads for every chunk, so that those share their cache line.
    std::function<bool(const char (&id)[4])> FKnownId;
    // The headers in the last bytes of the file whose IDs the definitions name and whose sizes lead, each
    // header by its own, exactly to the end of the file, in file order; found once a scan asks.
    std::vector<std::uint64_t> FKnownChainStarts;
    std::vector<std::uint64_t> FChainStartsAfterFrames; // those of them that are no chunk of a movi list
    bool FChainsFound = false;
};
