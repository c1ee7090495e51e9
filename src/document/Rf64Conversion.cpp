/*
 * Plans, describes, writes and checks the change of a WAVE file between RIFF, with its 32-bit
 * sizes, and the form whose ds64 chunk holds 64-bit ones. Either plan is made from a finished scan
 * and holds byte changes together with the chunk list a new scan must give. The changes go one by
 * one into the scanned file, or are merged with its unchanged stretches into a spliced one. Both
 * ways use the same rescan as proof; when it fails in place, the old bytes are put back from the
 * last written. A plan that cannot be made carries its reason as text.
 */
#include "Rf64Conversion.h"

#include "Ds64.h"
#include "KsFormat.h"
#include "KsRangeCompare.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

// Where a WAVE form's first chunk, and the ds64 chunk of an RF64 one, starts.
inline constexpr std::uint64_t RF64_ROOM_AT = 12;
inline constexpr std::uint32_t RF64_CHUNK_HEADER = 8;
// A 32-bit size of 0xFFFFFFFF reads as the ds64 placeholder: a RIFF size must stay below it.
inline constexpr std::uint64_t RIFF_LARGEST_SIZE = PLACEHOLDER_SIZE - 1;

bool HasId(const TRiffChunk& chunk, const char* id) {
    return std::memcmp(chunk.ID, id, 4) == 0;
}

std::string IdOf(const TRiffChunk& chunk) {
    return {chunk.ID, 4};
}

// Lowest byte first, so 28 in 4 bytes gives 1C 00 00 00. Length may be 8 at most, the width of the
// value.
std::vector<std::uint8_t> LittleEndian(std::uint64_t value, unsigned length) {
    std::vector<std::uint8_t> bytes;
    for (unsigned i = 0; i < length; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return bytes;
}

void Append(std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

std::vector<std::uint8_t> IdBytes(const char* id) {
    return {id, id + 4};
}

std::optional<std::uint16_t> BlockAlign(const std::string& fileName, const TRiffChunk& format) {
    // The block align is the two bytes at 12 in the chunk's body, after its 8-byte header; a body
    // must therefore have at least 14 bytes to hold it.
    constexpr std::uint64_t blockAlignAt = RF64_CHUNK_HEADER + 12;
    if (format.WalkSize() < 14)
        return std::nullopt;
    const auto bytes = ReadBytesAt(fileName, format.Offset + blockAlignAt, 2);
    if (!bytes)
        return std::nullopt;
    return static_cast<std::uint16_t>((*bytes)[0] | ((*bytes)[1] << 8));
}

// The main form's first 'fmt ' and 'data' chunks, or null.
struct TWaveChunks {
    const TRiffChunk* Format = nullptr;
    const TRiffChunk* Data = nullptr;
};

TWaveChunks FindWaveChunks(const TChunkList& chunks) {
    TWaveChunks found;
    // Entry 0 is the form itself. Only chunks directly inside it, at level 1, count, and the first
    // of each ID wins. The pointers lead into the list, so they hold only as long as it is
    // unchanged.
    for (std::size_t i = 1; i < chunks.size(); ++i) {
        const TRiffChunk& chunk = chunks[i];
        if (chunk.Level == 1 && HasId(chunk, "fmt ") && !found.Format)
            found.Format = &chunk;
        if (chunk.Level == 1 && HasId(chunk, "data") && !found.Data)
            found.Data = &chunk;
    }
    return found;
}

// The data chunk's place and size and its frame count, or why they cannot be had.
std::optional<std::string> TakeSamples(const TRiffChunkReader& scanned, std::uint64_t inserted,
                                       TRf64Conversion& conversion) {
    const TWaveChunks wave = FindWaveChunks(scanned.FChunks);
    if (!wave.Format || !wave.Data)
        return std::string("the WAVE form has no 'fmt ' or no 'data' chunk");
    const std::optional<std::uint16_t> blockAlign = BlockAlign(scanned.FFileName, *wave.Format);
    if (!blockAlign || *blockAlign == 0)
        return std::string("the 'fmt ' chunk gives no block align to count the sample frames with");
    // SourceData is where the samples start in the scanned file, while DataOffset is where the
    // data chunk's header lies in the converted one. With a header at 44 and 36 bytes inserted,
    // they are 52 and 80.
    conversion.SourceData = wave.Data->Offset + RF64_CHUNK_HEADER;
    conversion.DataOffset = wave.Data->Offset + inserted;
    conversion.DataSize = wave.Data->WalkSize();
    // Rounds down, so a partial last frame is not counted: 4003 bytes at a block align of 4 give
    // 1000 frames.
    conversion.SampleCount = conversion.DataSize / *blockAlign;
    return std::nullopt;
}

// Gives 36 bytes whatever ds64Size says: the 8-byte header, three 64-bit numbers and a table
// length of 0. A larger ds64Size only makes the chunk claim the rest of the room, whose bytes stay
// as they are. RiffSize, DataSize and SampleCount must be set before.
std::vector<std::uint8_t> Ds64Bytes(const TRf64Conversion& conversion, std::uint64_t ds64Size) {
    std::vector<std::uint8_t> bytes = IdBytes("ds64");
    Append(bytes, LittleEndian(ds64Size, 4));
    Append(bytes, LittleEndian(conversion.RiffSize, 8));
    Append(bytes, LittleEndian(conversion.DataSize, 8));
    Append(bytes, LittleEndian(conversion.SampleCount, 8));
    Append(bytes, LittleEndian(0, 4));
    return bytes;
}

// The ds64 chunk and what is left of the JUNK room after it, or the ds64 chunk inserted.
std::vector<std::uint8_t> RoomBytes(const TRf64Conversion& conversion) {
    if (conversion.RoomSize == 0)
        return Ds64Bytes(conversion, DS64_MINIMUM_SIZE);
    // A room of 28 to 35 bytes has too little left for another chunk header, so the ds64 chunk
    // takes all of it: a room of 30 becomes a ds64 of 30 bytes.
    if (!conversion.SplitsRoom())
        return Ds64Bytes(conversion, conversion.RoomSize);
    // Only the header of the remaining JUNK is written, its body being the old room's. A room of
    // 100 becomes a ds64 of 28 and a JUNK of 64: 8 + 28 + 8 + 64 is the same 108 bytes as 8 + 100,
    // so nothing after it moves.
    std::vector<std::uint8_t> bytes = Ds64Bytes(conversion, DS64_MINIMUM_SIZE);
    Append(bytes, IdBytes("JUNK"));
    Append(bytes, LittleEndian(conversion.RoomSize - DS64_MINIMUM_SIZE - RF64_CHUNK_HEADER, 4));
    return bytes;
}

// Each change's Expected bytes as the file holds them; false when they cannot be read.
bool ReadExpected(const std::string& fileName, std::vector<TByteReplacement>& changes) {
    // Expected comes in filled with zeros, of which only the length matters: it says how many
    // bytes to read. An empty one marks an insertion, which replaces nothing and has nothing to
    // read.
    for (TByteReplacement& change : changes) {
        if (change.Expected.empty())
            continue;
        auto held = ReadBytesAt(fileName, change.Offset, static_cast<std::uint32_t>(change.Expected.size()));
        if (!held)
            return false;
        change.Expected = std::move(*held);
    }
    return true;
}

// Lists the chunks in the order a scan meets them, since ReadsAsConverted compares entry by entry.
// It calls Inserted(), so the conversion's Changes must be complete.
std::vector<TConvertedChunk> Rf64Result(const TChunkList& chunks, const TRf64Conversion& conversion) {
    std::vector<TConvertedChunk> result{{0, "RF64", conversion.RiffSize}};
    const std::uint64_t ds64Size =
        conversion.SplitsRoom() || conversion.RoomSize == 0 ? DS64_MINIMUM_SIZE : conversion.RoomSize;
    result.push_back({RF64_ROOM_AT, "ds64", ds64Size});
    if (conversion.SplitsRoom())
        result.push_back({RF64_ROOM_AT + RF64_CHUNK_HEADER + DS64_MINIMUM_SIZE, "JUNK",
                          conversion.RoomSize - DS64_MINIMUM_SIZE - RF64_CHUNK_HEADER});
    // The JUNK chunk that gave the room is left out, as the ds64 entry stands in its place. When
    // ds64 is inserted instead, the chunk that was at 12 stays on the list and moves on with the
    // others by 36 bytes.
    for (std::size_t i = 1; i < chunks.size(); ++i)
        if (chunks[i].Offset != RF64_ROOM_AT || conversion.RoomSize == 0)
            result.push_back(
                {chunks[i].Offset + conversion.Inserted(), IdOf(chunks[i]), chunks[i].WalkSize()});
    return result;
}

TSplicePlan ConversionSplice(const TRf64Conversion& conversion) {
    // Changes are in the order for writing in place, with the form's header last, but a splice
    // runs through the file from its start. Sorted, they must not overlap either, or the unsigned
    // change.Offset - copied would wrap.
    std::vector<TByteReplacement> changes = conversion.Changes;
    std::sort(changes.begin(), changes.end(),
              [](const TByteReplacement& a, const TByteReplacement& b) { return a.Offset < b.Offset; });
    TSplicePlan plan;
    std::uint64_t copied = 0;
    for (const TByteReplacement& change : changes) {
        plan.Copy(0, copied, change.Offset - copied);
        plan.Add(change.Replacement);
        // Goes past the bytes replaced, which are none for an insertion: after 36 bytes inserted
        // at 12, copying resumes at 12, so the chunk that was there follows the new ds64.
        copied = change.Offset + change.Expected.size();
        // An insertion has no old bytes to compare, so only true replacements become checks.
        if (!change.Expected.empty())
            plan.Checks.push_back(change);
    }
    plan.Copy(0, copied, conversion.SourceSize - copied);
    return plan;
}

// Restored stays true when every old byte is back, though the system may not confirm its flush.
void PutBack(const TRiffChunkReader& scanned, const std::vector<TByteReplacement>& written, bool& restored) {
    // Each change is written with its two sides swapped, from the last one back. A failure clears
    // restored but does not stop the loop, so that as many old bytes as possible return.
    for (auto change = written.rbegin(); change != written.rend(); ++change) {
        const TReplaceResult result =
            scanned.WriteChange({change->Offset, change->Replacement, change->Expected});
        restored = restored && (result == TReplaceResult::Replaced || result == TReplaceResult::Unconfirmed);
    }
}

std::string SizeText(std::uint64_t size) {
    return std::to_string(size);
}

std::string Rf64Text(const TRf64Conversion& conversion) {
    std::string text =
        Format("RF64 %s: RIFF size %s, data size %s (data at 0x%.8x), %s sample frames\n",
               {conversion.InPlace() ? "in place" : "by copy", SizeText(conversion.RiffSize),
                SizeText(conversion.DataSize), conversion.DataOffset, SizeText(conversion.SampleCount)});
    // DataOffset is the place in the converted file, so with an inserted ds64 this offset is 36
    // higher than the same field's in the source.
    text += Format("0x00000000: RIFF -> RF64, size 0xFFFFFFFF; 0x%.8x: data size 0xFFFFFFFF\n",
                   {conversion.DataOffset + 4});
    if (conversion.RoomSize == 0)
        return text +
               Format("0x0000000C: ds64 of %u bytes inserted; every byte after it copied %u bytes on\n",
                      {std::uint64_t{DS64_MINIMUM_SIZE}, conversion.Inserted()});
    return text + (conversion.SplitsRoom()
                       ? Format("0x0000000C: JUNK of %s bytes -> ds64 of 28 bytes and JUNK of %s bytes\n",
                                {SizeText(conversion.RoomSize),
                                 SizeText(conversion.RoomSize - DS64_MINIMUM_SIZE - RF64_CHUNK_HEADER)})
                       : Format("0x0000000C: JUNK of %s bytes -> ds64 of %s bytes\n",
                                {SizeText(conversion.RoomSize), SizeText(conversion.RoomSize)}));
}

std::string RiffText(const TRf64Conversion& conversion) {
    std::string text =
        Format("RIFF in place: RIFF size %s, data size %s (data at 0x%.8x)\n",
               {SizeText(conversion.RiffSize), SizeText(conversion.DataSize), conversion.DataOffset});
    text +=
        Format("0x00000000: %s -> RIFF, size %s\n", {conversion.SourceForm, SizeText(conversion.RiffSize)});
    text += Format("0x%.8x: ds64 of %s bytes -> JUNK of %s bytes\n",
                   {conversion.RoomOffset, SizeText(conversion.RoomSize), SizeText(conversion.RoomSize)});
    for (const TConvertedChunk& chunk : conversion.Resized)
        text +=
            Format("0x%.8x: [%s] size 0xFFFFFFFF -> %s\n", {chunk.Offset, chunk.Id, SizeText(chunk.Size)});
    return text;
}

} // namespace

// Equal lengths in each change mean that nothing moves; one insertion is enough to call for a
// copy.
bool TRf64Conversion::InPlace() const {
    return std::all_of(Changes.begin(), Changes.end(), [](const TByteReplacement& change) {
        return change.Expected.size() == change.Replacement.size();
    });
}

// The differences are unsigned, so no replacement may be shorter than what it replaces. An
// inserted ds64 gives 36 and the two header changes 0.
std::uint64_t TRf64Conversion::Inserted() const {
    std::uint64_t inserted = 0;
    for (const TByteReplacement& change : Changes)
        inserted += change.Replacement.size() - change.Expected.size();
    return inserted;
}

// From 36 bytes on, the room holds the ds64 body of 28 and one more chunk header; at exactly 36
// the JUNK left over has a size of 0. Towards RIFF the room is never split.
bool TRf64Conversion::SplitsRoom() const {
    return Way == TRf64Way::ToRf64 && RoomSize >= DS64_MINIMUM_SIZE + RF64_CHUNK_HEADER;
}

TRf64Planning PlanToRf64(const TRiffChunkReader& scanned) {
    const TChunkList& chunks = scanned.FChunks;
    if (chunks.size() < 2 || !HasId(chunks[0], "RIFF") || std::memcmp(chunks[0].SubID, "WAVE", 4) != 0 ||
        chunks[0].SizeSource() != TSizeSource::Wrapped)
        return {std::nullopt, "not a RIFF/WAVE whose sizes wrapped past 4 GiB: nothing to turn into RF64"};
    TRf64Conversion conversion;
    conversion.SourceForm = "RIFF";
    conversion.SourceSize = scanned.ScannedSize();
    const TRiffChunk& first = chunks[1];
    // Only a JUNK chunk that comes first will do, since the ds64 chunk must stand at 12, and it
    // must hold at least the 28 bytes of a ds64 body.
    const bool junkRoom =
        first.Offset == RF64_ROOM_AT && HasId(first, "JUNK") && first.WalkSize() >= DS64_MINIMUM_SIZE;
    conversion.RoomOffset = RF64_ROOM_AT;
    conversion.RoomSize = junkRoom ? first.WalkSize() : 0;
    const std::uint64_t inserted = junkRoom ? 0 : RF64_CHUNK_HEADER + DS64_MINIMUM_SIZE;
    conversion.RiffSize = chunks[0].WalkSize() + inserted;
    // Has to come before RoomBytes, which writes the data size and the frame count found here into
    // the ds64 chunk.
    if (const auto refusal = TakeSamples(scanned, inserted, conversion))
        return {std::nullopt, *refusal};
    std::vector<std::uint8_t> room = RoomBytes(conversion);
    std::vector<std::uint8_t> form = IdBytes("RF64");
    Append(form, LittleEndian(PLACEHOLDER_SIZE, 4));
    // Without room the length is 0, which leaves Expected empty and so turns the first change into
    // an insertion. It is taken here because room is moved from below.
    const std::size_t roomHeld = junkRoom ? room.size() : 0;
    // In place, the changes are written in this order: the form's header comes last, so the file
    // calls itself RF64 only once its ds64 chunk is there. SourceData - 4 is the size field of the
    // data chunk's header.
    conversion.Changes = {
        {RF64_ROOM_AT, std::vector<std::uint8_t>(roomHeld), std::move(room)},
        {conversion.SourceData - 4, std::vector<std::uint8_t>(4), LittleEndian(PLACEHOLDER_SIZE, 4)},
        {0, std::vector<std::uint8_t>(8), std::move(form)}};
    if (!ReadExpected(scanned.FFileName, conversion.Changes))
        return {std::nullopt, "the headers cannot be read"};
    conversion.Result = Rf64Result(chunks, conversion);
    return {conversion, {}};
}

TRf64Planning PlanToRiff(const TRiffChunkReader& scanned) {
    const TChunkList& chunks = scanned.FChunks;
    if (chunks.size() < 2 || !IsDs64FormId(chunks[0].ID) || std::memcmp(chunks[0].SubID, "WAVE", 4) != 0 ||
        !HasId(chunks[1], "ds64") || chunks[1].Level != 1)
        return {std::nullopt, "not an RF64 or BW64 WAVE with a ds64 chunk: nothing to turn into RIFF"};
    // Each size must come from its header or from ds64. One that the scan settled in another way
    // would become a plain 32-bit size without the file ever having stated it.
    for (const TRiffChunk& chunk : chunks) {
        if (chunk.SizeSource() != TSizeSource::Header && chunk.SizeSource() != TSizeSource::Ds64)
            return {std::nullopt,
                    Format("[%s] at 0x%.8x does not read with the size its header or ds64 gives it (mend the "
                           "sizes first)",
                           {IdOf(chunk), chunk.Offset})};
        // Sizes from a header have 32 bits already, so only those from ds64 are tested. The limit
        // is 0xFFFFFFFE, as the next value is the placeholder.
        if (chunk.SizeSource() == TSizeSource::Ds64 && chunk.WalkSize() > RIFF_LARGEST_SIZE)
            return {std::nullopt,
                    Format("[%s] at 0x%.8x has a size of %s bytes, more than a 32-bit size holds",
                           {IdOf(chunk), chunk.Offset, SizeText(chunk.WalkSize())})};
    }
    TRf64Conversion conversion;
    conversion.Way = TRf64Way::ToRiff;
    conversion.SourceForm = IdOf(chunks[0]);
    conversion.SourceSize = scanned.ScannedSize();
    conversion.RiffSize = chunks[0].WalkSize();
    conversion.RoomOffset = chunks[1].Offset;
    conversion.RoomSize = chunks[1].WalkSize();
    if (const auto refusal = TakeSamples(scanned, 0, conversion))
        return {std::nullopt, *refusal};
    // Only the ID changes: the chunk keeps its size field and its body, so it becomes JUNK of the
    // same length and no later chunk moves.
    conversion.Changes.push_back({conversion.RoomOffset, std::vector<std::uint8_t>(4), IdBytes("JUNK")});
    conversion.Result.push_back({0, "RIFF", conversion.RiffSize});
    for (std::size_t i = 1; i < chunks.size(); ++i) {
        const TRiffChunk& chunk = chunks[i];
        conversion.Result.push_back({chunk.Offset, i == 1 ? "JUNK" : IdOf(chunk), chunk.WalkSize()});
        // A size that the header itself gives is right as it stands; only those taken from ds64
        // need writing into their headers, 4 bytes after the ID.
        if (chunk.SizeSource() != TSizeSource::Ds64)
            continue;
        conversion.Changes.push_back(
            {chunk.Offset + 4, std::vector<std::uint8_t>(4), LittleEndian(chunk.WalkSize(), 4)});
        // Resized feeds the closing lines of RiffText, whose first line gives the data size
        // already.
        if (!HasId(chunk, "data"))
            conversion.Resized.push_back(conversion.Result.back());
    }
    std::vector<std::uint8_t> form = IdBytes("RIFF");
    Append(form, LittleEndian(conversion.RiffSize, 4));
    // Put last so that, in place, the form's header changes only after all the chunk sizes are in
    // their headers.
    conversion.Changes.push_back({0, std::vector<std::uint8_t>(8), form});
    if (!ReadExpected(scanned.FFileName, conversion.Changes))
        return {std::nullopt, "the headers cannot be read"};
    return {conversion, {}};
}

std::optional<TChunkProblem> RiffConversionOffer(const TRiffChunkReader& scanned) {
    // The whole plan is made and dropped just to learn whether it can be had, so the offer is
    // refused in the same cases as the conversion, headers that cannot be read among them.
    if (!scanned.FLenientSizes || !PlanToRiff(scanned).Conversion)
        return std::nullopt;
    TChunkProblem offer;
    offer.Kind = TProblemKind::Rf64FitsInRiff;
    offer.Offset = scanned.FChunks[0].Offset;
    std::memcpy(offer.ID, scanned.FChunks[0].ID, 4);
    offer.Chunk = 0;
    return offer;
}

std::string Rf64ConversionText(const TRf64Conversion& conversion) {
    return conversion.Way == TRf64Way::ToRf64 ? Rf64Text(conversion) : RiffText(conversion);
}

bool ReadsAsConverted(const TRiffChunkReader& scanned, const TRf64Conversion& conversion,
                      const std::string& path) {
    TRiffChunkReader reader(path, scanned.FDefFileName);
    reader.ShareDefinitions(scanned);
    reader.FBigEndian = false;
    // Padding must be taken as in the first scan, or the walk could step to other offsets after an
    // odd-sized chunk and the lists would differ.
    reader.FOddPadding = scanned.FOddPadding;
    reader.FLenientSizes = true;
    try {
        reader.ScanFile(0);
    } catch (const std::exception&) {
        return false;
    }
    std::vector<TConvertedChunk> read;
    for (const TRiffChunk& chunk : reader.FChunks)
        read.push_back({chunk.Offset, IdOf(chunk), chunk.WalkSize()});
    // Offsets, IDs and sizes must all agree, and so must the number of chunks: one too many or too
    // few fails the proof.
    if (read != conversion.Result)
        return false;
    // In place there is no second file to compare the samples with, so the chunk list decides
    // alone. For another path the samples are compared byte by byte, from their start in each
    // file.
    return path == scanned.FFileName ||
           SameBytes(scanned.FFileName, conversion.SourceData, path,
                     conversion.DataOffset + RF64_CHUNK_HEADER, conversion.DataSize);
}

// For plans whose InPlace() holds, as no change may alter the file's length. The first write that
// is not Replaced ends the run and has the earlier ones put back.
TRf64WriteResult WriteConversionInPlace(const TRiffChunkReader& scanned, const TRf64Conversion& conversion) {
    TRf64WriteResult result;
    std::vector<TByteReplacement> written;
    for (const TByteReplacement& change : conversion.Changes) {
        result.Result = scanned.WriteChange(change);
        if (result.Result != TReplaceResult::Replaced) {
            // Bytes written though not confirmed are put back too.
            if (result.Result == TReplaceResult::Unconfirmed)
                written.push_back(change);
            result.Offset = change.Offset;
            // Counts the changes made before they are put back, an unconfirmed one included;
            // whether the old bytes returned is told by Restored alone.
            result.Written = written.size();
            PutBack(scanned, written, result.Restored);
            return result;
        }
        written.push_back(change);
    }
    result.Written = written.size();
    // All writes can succeed and the file still not scan as planned, so the result is proven from
    // the file itself and undone if it differs.
    if (!ReadsAsConverted(scanned, conversion, scanned.FFileName)) {
        result.Outcome = TRf64WriteOutcome::NotAsConverted;
        PutBack(scanned, written, result.Restored);
        return result;
    }
    result.Outcome = TRf64WriteOutcome::Written;
    return result;
}

TSpliceResult WriteConversionCopy(const TRiffChunkReader& scanned, const TRf64Conversion& conversion,
                                  const std::string& outputFile, TSpliceOptions options) {
    // Passes on which file the scan read, so that the splice can hold its source against it.
    options.Expected = scanned.ScannedFile();
    options.Prove = [&scanned, &conversion](const std::string& path) {
        return ReadsAsConverted(scanned, conversion, path);
    };
    const TSplicePlan plan = ConversionSplice(conversion);
    // An empty output name means that the scanned file itself is replaced by the spliced one.
    return outputFile.empty() ? ReplaceBySplice({scanned.FFileName}, plan, options)
                              : WriteSplicedCopy({scanned.FFileName}, plan, outputFile, options);
}
