/*
 * Turns proposed size mends into byte changes, each pairing the old size's bytes with the new
 * one's, and puts them either straight into the scanned file or into a copy of it. In place, the
 * tries come back as a list, from which one history record is then built. For a copy, the same
 * pairs go to the copying call, and the target is afterwards read again at each field.
 */
#include "MendWrites.h"

#include "KsFormat.h"
#include "KsText.h"

namespace {

// A copy holds the mends when it reads back as written: a rename may land and its data still not.
bool HoldsReplacements(const std::string& fileName, const std::vector<TByteReplacement>& replacements) {
    // The source's offsets serve for the copy too, since a size field is replaced by as many bytes
    // and nothing after it moves. An empty list holds trivially.
    for (const TByteReplacement& replacement : replacements)
        if (ReadBytesAt(fileName, replacement.Offset,
                        static_cast<std::uint32_t>(replacement.Replacement.size())) !=
            replacement.Replacement)
            return false;
    return true;
}

} // namespace

std::vector<TMendWrite> WriteSizeMends(const TRiffChunkReader& scan, const std::vector<TSizeMend>& mends) {
    const bool bigEndian = scan.ScannedBigEndian();
    std::vector<TMendWrite> writes;
    for (const TSizeMend& mend : mends) {
        TMendWrite& write = writes.emplace_back();
        TWritePlace& place = write.Record.Place;
        place.Offset = mend.FieldOffset;
        place.ChunkOffset = mend.ChunkOffset;
        place.Subject =
            (mend.Target == TMendTarget::SampleCount ? "Sample count of " : "Size of ") + SubjectId(mend.ID);
        write.Record.Before = EncodeOldSize(mend, bigEndian);
        write.Record.After = EncodeSizeMend(mend, bigEndian);
        write.Result = scan.WriteChange({mend.FieldOffset, write.Record.Before, write.Record.After});
        if (write.Result != TReplaceResult::Replaced)
            break;
    }
    return writes;
}

std::optional<TWriteRecord> MendRecord(const std::vector<TMendWrite>& writes) {
    std::vector<const TWriteRecord*> written;
    // An unconfirmed write has changed the file as well, so the record must cover it or undo would
    // leave that size behind.
    for (const TMendWrite& write : writes)
        if (write.Result == TReplaceResult::Replaced || write.Result == TReplaceResult::Unconfirmed)
            written.push_back(&write.Record);
    if (written.empty())
        return std::nullopt;
    if (written.size() == 1)
        return *written.front();
    TWriteRecord record;
    // The joint record borrows the first write's place and leaves its own Before and After empty:
    // StepRecord goes by Parts whenever there are some.
    record.Place = written.front()->Place;
    record.Place.Subject = Format("Mend Sizes (%u sizes)", {std::uint64_t{written.size()}});
    for (const TWriteRecord* part : written)
        record.Parts.push_back({part->Place.Offset, part->Before, part->After});
    return record;
}

std::vector<TByteReplacement> MendReplacements(const std::vector<TSizeMend>& mends, bool bigEndian) {
    std::vector<TByteReplacement> replacements;
    replacements.reserve(mends.size());
    for (const TSizeMend& mend : mends)
        replacements.push_back(
            {mend.FieldOffset, EncodeOldSize(mend, bigEndian), EncodeSizeMend(mend, bigEndian)});
    return replacements;
}

TMendedCopy WriteMendedCopyOf(const std::string& source, const std::vector<TSizeMend>& mends, bool bigEndian,
                              const std::string& target) {
    const std::vector<TByteReplacement> replacements = MendReplacements(mends, bigEndian);
    TMendedCopy mended;
    mended.Copy = WriteReplacedCopy(source, target, replacements);
    // The target is read back only after a copy that was written; with any other outcome the &&
    // leaves HoldsMends false without a read.
    mended.HoldsMends =
        mended.Copy.Outcome == TCopyOutcome::Written && HoldsReplacements(target, replacements);
    return mended;
}
