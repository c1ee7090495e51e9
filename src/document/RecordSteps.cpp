#include "RecordSteps.h"

#include <cstddef>

namespace {

TByteReplacement PartChange(const TWritePart& part, bool undo) {
    return undo ? TByteReplacement{part.Offset, part.After, part.Before}
                : TByteReplacement{part.Offset, part.Before, part.After};
}

TRecordStep StepParts(const TRiffChunkReader& reader, const std::vector<TWritePart>& parts, bool undo) {
    // The file is looked at first, so that a part changed by another program leaves every part as it is.
    for (const TWritePart& part : parts) {
        const std::vector<std::uint8_t>& expected = undo ? part.After : part.Before;
        if (ReadBytesAt(reader.FFileName, part.Offset, static_cast<std::uint32_t>(expected.size())) !=
            expected)
            return {TReplaceResult::Differs, part.Offset};
    }
    // Undo goes back over the parts from the last written.
    const std::size_t count = parts.size();
    // A part written but not confirmed on the disk changed the file as well: the step goes on, and says so.
    bool unconfirmed = false;
    for (std::size_t k = 0; k < count; ++k) {
        const TWritePart& part = parts[undo ? count - 1 - k : k];
        const TReplaceResult result = reader.WriteChange(PartChange(part, undo));
        unconfirmed = unconfirmed || result == TReplaceResult::Unconfirmed;
        if (result == TReplaceResult::Replaced || result == TReplaceResult::Unconfirmed)
            continue;
        for (std::size_t done = k; done-- > 0;)
            (void)reader.WriteChange(PartChange(parts[undo ? count - 1 - done : done], !undo));
        return {result, part.Offset};
    }
    return {unconfirmed ? TReplaceResult::Unconfirmed : TReplaceResult::Replaced, parts.front().Offset};
}

} // namespace

TRecordStep StepRecord(const TRiffChunkReader& reader, const TWriteRecord& record, bool undo) {
    if (!record.Parts.empty())
        return StepParts(reader, record.Parts, undo);
    const std::vector<std::uint8_t>& expected = undo ? record.After : record.Before;
    const std::vector<std::uint8_t>& replacement = undo ? record.Before : record.After;
    return {reader.WriteChange({record.Place.Offset, expected, replacement}), record.Place.Offset};
}
