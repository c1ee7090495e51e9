/*
 * Gathers the frame counts that WAVE and AIFF forms store apart from their samples, and reports
 * those left stale when the walk read the sample chunk with another size than the file states.
 * FindSampleCounts goes through the top-level forms and records for each usable count its place,
 * value, frame size and the stated data size. FramesOf and CountFollows do the arithmetic on such
 * a record, and AddSampleCountProblems compares stated and walked sizes and appends the problems.
 * The chunk list must already carry its walk sizes and size sources, and the file must be open for
 * reading.
 */
#include "SampleCounts.h"

#include "Ds64.h"
#include "KsBytes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The last field read from a plain fmt is the two bytes of bits per sample at 14, so a shorter
// chunk cannot be used.
constexpr std::uint32_t FMT_BYTES = 16;
constexpr std::uint32_t EXTENSIBLE_FMT_BYTES = 40;
// The GUID takes 16 bytes from here, two of tag and the 14 of SUBFORMAT_TAIL, which ends it at
// byte 40, the size of an extensible fmt.
constexpr std::uint32_t SUBFORMAT_AT = 24;
constexpr std::uint32_t FACT_COUNT_BYTES = 4;
constexpr std::uint8_t DS64_COUNT_BYTES = 8;
constexpr std::uint32_t TAG_PCM = 1;
constexpr std::uint32_t TAG_FLOAT = 3;
constexpr std::uint32_t TAG_EXTENSIBLE = 0xFFFE;
constexpr std::uint32_t COMM_BYTES = 18;
constexpr std::uint32_t AIFC_COMM_BYTES = 22; // with its compressionType
constexpr std::uint32_t COMM_FRAMES_AT = 2;   // numSampleFrames, after numChannels
constexpr std::uint8_t COMM_FRAMES_BYTES = 4;
constexpr std::uint32_t COMM_SAMPLE_SIZE_AT = 6;
constexpr std::uint32_t COMM_COMPRESSION_AT = 18;
constexpr std::uint32_t SSND_FIELD_BYTES = 8; // offset and blockSize
constexpr std::uint32_t SSND_OFFSET_BYTES = 4;
constexpr std::uint32_t LARGEST_PCM_SAMPLE_BITS = 32;
// The subformat GUID of an extensible fmt after its first two bytes, which hold the format tag.
constexpr std::uint8_t SUBFORMAT_TAIL[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                             0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A short read counts as failure, and the buffer may then be only partly filled, so callers must
// not decode it. The seek moves the file's position, which is why every read here starts from an
// absolute offset.
bool ReadAt(TBinaryFile& file, std::uint64_t offset, std::uint32_t count, std::uint8_t* bytes) {
    SeekBinaryFile(file, offset);
    return ReadBlock(file, count, bytes) == count;
}

// A size source of Header means the chunk kept the size its header states, so a field within
// atLeast bytes lies inside the chunk. The sample chunks are not tested this way, because a size
// that was read differently is just what makes their counts stale.
bool IsWholeChild(const TRiffChunk& chunk, std::uint32_t atLeast) {
    return chunk.Level == 1 && chunk.IsValid() && !chunk.IsContainer() &&
           chunk.SizeSource() == TSizeSource::Header && chunk.Size >= atLeast;
}

// The bytes of one sample frame of a fmt chunk whose data is PCM or IEEE float; 0 for another format,
// or when its block align is not its channels times its bytes per sample.
std::uint32_t FrameBytesOf(const TRiffChunk& fmt, TBinaryFile& file, bool bigEndian) {
    // Only the first wanted bytes get filled. WaveChunksOf accepts no fmt under FMT_BYTES, so the
    // offsets up to 15 decoded below hold file data.
    std::uint8_t fields[EXTENSIBLE_FMT_BYTES];
    const std::uint32_t wanted = std::min(fmt.Size, EXTENSIBLE_FMT_BYTES);
    if (!ReadAt(file, fmt.Offset + CHUNK_HEADER_BYTES, wanted, fields))
        return 0;
    auto tag = static_cast<std::uint32_t>(DecodeUnsigned(fields, 2, bigEndian));
    if (tag == TAG_EXTENSIBLE) {
        // The length goes first: a fmt of 18 bytes with the extensible tag would otherwise have
        // its GUID compared with bytes that were never read.
        if (wanted < EXTENSIBLE_FMT_BYTES ||
            std::memcmp(fields + SUBFORMAT_AT + 2, SUBFORMAT_TAIL, sizeof(SUBFORMAT_TAIL)) != 0)
            return 0;
        // The GUID's first two bytes take the place of the outer tag, so one test below serves
        // both plain and extensible fmt chunks.
        tag = static_cast<std::uint32_t>(DecodeUnsigned(fields + SUBFORMAT_AT, 2, bigEndian));
    }
    if (tag != TAG_PCM && tag != TAG_FLOAT)
        return 0;
    const auto channels = static_cast<std::uint32_t>(DecodeUnsigned(fields + 2, 2, bigEndian));
    const auto blockAlign = static_cast<std::uint32_t>(DecodeUnsigned(fields + 12, 2, bigEndian));
    const auto bitsPerSample = static_cast<std::uint32_t>(DecodeUnsigned(fields + 14, 2, bigEndian));
    // Bits round up to whole bytes: two channels of 20 bits need 2 * ((20 + 7) / 8) = 6 bytes, so
    // a block align of 6 passes and 5 gives 0. The caller drops the form on 0, which keeps
    // FramesOf from dividing by it.
    return blockAlign != 0 && blockAlign == channels * ((bitsPerSample + 7) / 8) ? blockAlign : 0;
}

// The compression types of uncompressed AIFC samples, with the sampleSize each stores; 0 for any
// sampleSize up to 32 bits.
struct TAifcSamples {
    // Four characters and the terminator of the literal; only the four are compared, and case
    // matters.
    char Type[5];
    std::uint32_t Bits;
};
constexpr TAifcSamples AIFC_UNCOMPRESSED[] = {
    {"NONE", 0},  {"sowt", 0},  {"twos", 0},  {"raw ", 8},  {"in24", 24},
    {"in32", 32}, {"fl32", 32}, {"FL32", 32}, {"fl64", 64}, {"FL64", 64},
};

// The bytes of one sample frame of a COMM chunk (of an AIFC form when Aifc) whose samples are
// uncompressed; 0 for compressed samples, or a sampleSize their type does not store.
std::uint32_t CommFrameBytes(const TRiffChunk& comm, TBinaryFile& file, bool aifc) {
    std::uint8_t fields[AIFC_COMM_BYTES];
    if (!ReadAt(file, comm.Offset + CHUNK_HEADER_BYTES, aifc ? AIFC_COMM_BYTES : COMM_BYTES, fields))
        return 0;
    // COMM fields are big-endian whatever the sample type; sowt swaps the bytes of the samples,
    // not those of these fields.
    const auto channels = static_cast<std::uint32_t>(DecodeUnsigned(fields, 2, true));
    const auto bits = static_cast<std::uint32_t>(DecodeUnsigned(fields + COMM_SAMPLE_SIZE_AT, 2, true));
    std::uint32_t storedBits = 0;
    if (aifc) {
        const auto samples = std::find_if(
            std::begin(AIFC_UNCOMPRESSED), std::end(AIFC_UNCOMPRESSED), [&](const TAifcSamples& type) {
                return std::memcmp(fields + COMM_COMPRESSION_AT, type.Type, 4) == 0;
            });
        if (samples == std::end(AIFC_UNCOMPRESSED))
            return 0;
        storedBits = samples->Bits;
    }
    // A plain AIFF leaves storedBits at 0 and so takes the same 1 to 32 bit range as NONE. A fixed
    // type must match exactly: in24 with a sampleSize of 24 and two channels gives 6 bytes, with
    // 16 it gives 0.
    const bool stored = storedBits == 0 ? bits >= 1 && bits <= LARGEST_PCM_SAMPLE_BITS : bits == storedBits;
    return stored ? channels * ((bits + 7) / 8) : 0;
}

// The first fmt (before data), fact, ds64 (first child) and data chunks of the form at Form.
struct TWaveChunks {
    // Indexes into the chunk list, empty while no fitting chunk was found.
    std::optional<std::uint32_t> Fmt, Fact, Ds64, Data;
};

TWaveChunks WaveChunksOf(const TChunkList& chunks, std::uint32_t form) {
    TWaveChunks found;
    // A form's descendants follow it in the list, so the next chunk of level 0 ends the form.
    // Deeper chunks are passed over, as a data chunk inside a nested list is not the form's own.
    for (auto index = form + 1; index < chunks.size() && chunks[index].Level > 0; ++index) {
        const TRiffChunk& chunk = chunks[index];
        if (chunk.Level != 1)
            continue;
        // The first fitting chunk of a kind wins and later ones are ignored. A fmt counts only
        // while no data chunk has been found, and a ds64 only directly after the form. For data,
        // being valid is enough, whatever its size source.
        if (index == form + 1 && HasId(chunk.ID, "ds64") && IsWholeChild(chunk, DS64_MINIMUM_SIZE))
            found.Ds64 = index;
        else if (!found.Fmt && !found.Data && HasId(chunk.ID, "fmt ") && IsWholeChild(chunk, FMT_BYTES))
            found.Fmt = index;
        else if (!found.Fact && HasId(chunk.ID, "fact") && IsWholeChild(chunk, FACT_COUNT_BYTES))
            found.Fact = index;
        else if (!found.Data && HasId(chunk.ID, "data") && chunk.IsValid() && !chunk.IsContainer())
            found.Data = index;
    }
    return found;
}

// The ds64 and fact counts of the WAVE form at Form, which count the frames of its data chunk.
void AddWaveCounts(const TChunkList& chunks, std::uint32_t form, TBinaryFile& file, bool bigEndian,
                   std::uint64_t fileSize, std::vector<TSampleCount>& counts) {
    const TWaveChunks wave = WaveChunksOf(chunks, form);
    if (!wave.Fmt || !wave.Data)
        return;
    // What the ds64 and fact counts share; both start as copies of it, so it has to be complete
    // before the first is added.
    TSampleCount base;
    base.Data = *wave.Data;
    base.FrameBytes = FrameBytesOf(chunks[*wave.Fmt], file, bigEndian);
    base.Ds64Form = IsDs64FormId(chunks[form].ID);
    if (base.FrameBytes == 0)
        return;
    const TRiffChunk& data = chunks[*wave.Data];
    // The size as the header states it, not as the walk read it. A placeholder here gives way to
    // the ds64's dataSize below.
    base.OldDataSize = data.Size;
    std::optional<TDs64> ds64;
    if (base.Ds64Form && wave.Ds64) {
        const TRiffChunk& table = chunks[*wave.Ds64];
        ds64 = ReadDs64(file, table.Offset, table.Size, bigEndian, fileSize);
        // A table of another status is dropped whole: it then gives neither a count nor a data
        // size.
        if (ds64->Status != TDs64Status::Valid && ds64->Status != TDs64Status::PastFile)
            ds64.reset();
    }
    // As the size mend reads it: a ds64 that runs past the file stands for the data chunk only where
    // its dataSize runs past what the reading gave that chunk.
    if (ds64 && data.Size == PLACEHOLDER_SIZE)
        base.OldDataSize = ds64->Status == TDs64Status::PastFile && ds64->DataSize <= data.WalkSize()
                               ? std::nullopt
                               : std::optional<std::uint64_t>(ds64->DataSize);
    // The reference is used only inside this block, because adding the fact count may move the
    // vector's elements.
    if (ds64) {
        TSampleCount& count = counts.emplace_back(base);
        count.Field = TCountField::Ds64;
        count.Chunk = *wave.Ds64;
        count.FieldOffset = chunks[*wave.Ds64].Offset + DS64_SAMPLE_COUNT_AT;
        count.Width = DS64_COUNT_BYTES;
        count.Value = ds64->SampleCount;
    }
    // Should this read fail, the form loses only its fact count; a ds64 count already added stays.
    std::uint8_t factCount[FACT_COUNT_BYTES];
    if (wave.Fact &&
        ReadAt(file, chunks[*wave.Fact].Offset + CHUNK_HEADER_BYTES, FACT_COUNT_BYTES, factCount)) {
        TSampleCount& count = counts.emplace_back(base);
        count.Field = TCountField::Fact;
        count.Chunk = *wave.Fact;
        count.FieldOffset = chunks[*wave.Fact].Offset + CHUNK_HEADER_BYTES;
        count.Width = FACT_COUNT_BYTES;
        count.Value = DecodeUnsigned(factCount, FACT_COUNT_BYTES, bigEndian);
    }
}

// The numSampleFrames of the AIFF/AIFC form at Form, which counts the frames of its SSND chunk; COMM may
// come before SSND or after it.
void AddAiffCount(const TChunkList& chunks, std::uint32_t form, TBinaryFile& file,
                  std::vector<TSampleCount>& counts) {
    const bool aifc = HasId(chunks[form].SubID, "AIFC");
    std::optional<std::uint32_t> comm, ssnd;
    for (auto index = form + 1; index < chunks.size() && chunks[index].Level > 0; ++index) {
        const TRiffChunk& chunk = chunks[index];
        // IsWholeChild also checks the level, so a nested COMM is passed over. AIFC asks for 22
        // bytes because its compression type ends there.
        if (!comm && HasId(chunk.ID, "COMM") && IsWholeChild(chunk, aifc ? AIFC_COMM_BYTES : COMM_BYTES))
            comm = index;
        else if (!ssnd && chunk.Level == 1 && HasId(chunk.ID, "SSND") && chunk.IsValid() &&
                 !chunk.IsContainer())
            ssnd = index;
    }
    if (!comm || !ssnd)
        return;
    TSampleCount count;
    count.Field = TCountField::Comm;
    count.Chunk = *comm;
    count.Data = *ssnd;
    count.FieldOffset = chunks[*comm].Offset + CHUNK_HEADER_BYTES + COMM_FRAMES_AT;
    count.Width = COMM_FRAMES_BYTES;
    count.FrameBytes = CommFrameBytes(chunks[*comm], file, aifc);
    count.OldDataSize = chunks[*ssnd].Size;
    std::uint8_t frames[COMM_FRAMES_BYTES];
    std::uint8_t ssndFields[SSND_FIELD_BYTES];
    // The frame size and both reads must succeed before the count is added, so no record leaves
    // here with a FrameBytes of 0 or an undecoded value.
    if (count.FrameBytes == 0 || !ReadAt(file, count.FieldOffset, COMM_FRAMES_BYTES, frames) ||
        !ReadAt(file, chunks[*ssnd].Offset + CHUNK_HEADER_BYTES, SSND_FIELD_BYTES, ssndFields))
        return;
    count.Value = DecodeUnsigned(frames, COMM_FRAMES_BYTES, true);
    // The frames start after the two SSND fields and the offset: an offset of 16 puts 24 bytes
    // before the first frame, which FramesOf takes off the data size.
    count.LeadBytes = SSND_FIELD_BYTES + DecodeUnsigned(ssndFields, SSND_OFFSET_BYTES, true);
    counts.push_back(count);
}

} // namespace

std::vector<TSampleCount> FindSampleCounts(const TChunkList& chunks, TBinaryFile& file, bool bigEndian,
                                           std::uint64_t fileSize) {
    std::vector<TSampleCount> counts;
    // Each top-level form is looked at by itself, so a file of several forms can yield counts for
    // more than one.
    for (std::uint32_t form = 0; form < chunks.size(); ++form) {
        const TRiffChunk& chunk = chunks[form];
        if (chunk.Level != 0 || !chunk.IsContainer())
            continue;
        if (HasId(chunk.SubID, "WAVE"))
            AddWaveCounts(chunks, form, file, bigEndian, fileSize, counts);
        else if (bigEndian && HasId(chunk.ID, "FORM") &&
                 (HasId(chunk.SubID, "AIFF") || HasId(chunk.SubID, "AIFC")))
            AddAiffCount(chunks, form, file, counts);
    }
    // File order, by where each count's field lies.
    std::sort(counts.begin(), counts.end(),
              [](const TSampleCount& a, const TSampleCount& b) { return a.FieldOffset < b.FieldOffset; });
    return counts;
}

// A partial frame at the end is not counted: 1003 bytes with no lead and 4-byte frames give 250.
// The comparison also keeps the unsigned subtraction from wrapping when the data are shorter than
// the lead. FrameBytes must not be 0.
std::uint64_t FramesOf(const TSampleCount& count, std::uint64_t dataSize) {
    return dataSize > count.LeadBytes ? (dataSize - count.LeadBytes) / count.FrameBytes : 0;
}

// Tells whether a count should change along with the data size. With 4-byte frames and no lead,
// going from 4000 to 8000 bytes moves a count of 1000 to 2000, while a count of 990 matched
// neither size and is left alone.
bool CountFollows(const TSampleCount& count, std::uint64_t oldDataSize, std::uint64_t newDataSize) {
    // An SSND too short for the offset it gives its frames tells no frames.
    const std::uint64_t frames = FramesOf(count, newDataSize);
    // Nothing to do when the count is already right, and no new value can be given when the frames
    // do not fit a 4-byte field.
    if (newDataSize < count.LeadBytes || count.Value == frames || (count.Width == 4 && frames > UINT32_MAX))
        return false;
    // In a ds64 form this value in fact is a regular one that points to the 64-bit count in the
    // ds64 chunk, so it stays.
    if (count.Field == TCountField::Fact && count.Ds64Form && count.Value == PLACEHOLDER_SIZE)
        return false;
    // These values tell no frames, so they follow the new size without having matched the old one.
    // The last can only occur in the 8-byte ds64 field.
    const bool placeholder = count.Value == 0 || count.Value == PLACEHOLDER_SIZE || count.Value == UINT64_MAX;
    return placeholder || count.Value == FramesOf(count, oldDataSize);
}

void AddSampleCountProblems(const TChunkList& chunks, TBinaryFile& file, bool bigEndian,
                            std::uint64_t fileSize, std::vector<TChunkProblem>& problems) {
    for (const TSampleCount& count : FindSampleCounts(chunks, file, bigEndian, fileSize)) {
        const TRiffChunk& data = chunks[count.Data];
        const TSizeSource source = data.SizeSource();
        // With a source of Header or Ds64 the walk used a size the file itself gives, so its
        // counts are not questioned. An empty OldDataSize, left by a ds64 that cannot stand for
        // the data chunk, must be ruled out before the dereferences after it.
        if (source == TSizeSource::Header || source == TSizeSource::Ds64 || !count.OldDataSize ||
            *count.OldDataSize == data.WalkSize() ||
            !CountFollows(count, *count.OldDataSize, data.WalkSize()))
            continue;
        // Added only once every test has passed, as an entry cannot be skipped after this point.
        TChunkProblem& problem = problems.emplace_back();
        problem.Kind = count.Field == TCountField::Fact   ? TProblemKind::FactSampleCount
                       : count.Field == TCountField::Ds64 ? TProblemKind::Ds64SampleCount
                                                          : TProblemKind::CommSampleFrames;
        std::memcpy(problem.ID, chunks[count.Chunk].ID, 4);
        problem.Chunk = count.Chunk;
        problem.Offset = count.FieldOffset;
        problem.Found = count.Value;
        // The frames that fit the size the walk read, which is also the value expected in the
        // field.
        problem.Reference = FramesOf(count, data.WalkSize());
        problem.Expected = problem.Reference;
    }
}
