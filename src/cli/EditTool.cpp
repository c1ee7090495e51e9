#include "EditTool.h"

#include "ChunkDocument.h"
#include "ChunkEdits.h"
#include "EditScan.h"
#include "FieldDecoder.h"
#include "KsFile.h"
#include "KsFormat.h"
#include "KsText.h"
#include "LibRiffChunks.h"
#include "NoticesTo.h"
#include "ToolScan.h"
#include "ToolSupport.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// One edit ready to be written: what the scan read at the change's offset and what the file will hold.
struct TEditPlan {
    std::string Title;
    TByteReplacement Change;
};

// Either a plan or the message that says why there is none.
struct TPlanResult {
    std::optional<TEditPlan> Plan;
    std::string Error;
};

TPlanResult Refused(std::string error) {
    return {std::nullopt, std::move(error)};
}

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (!text.empty())
            text += ' ';
        AppendFormat(text, "%.2x", {std::uint32_t{byte}});
    }
    return text;
}

std::string OffsetText(std::uint64_t offset) {
    return Format("0x%.8x", {offset});
}

TPlanResult PlanHeaderEdit(const TChunkDocument& document, TRiffChunk& chunk, const TEditOptions& options) {
    const TEditSettings& settings = options.Settings;
    const std::string at = OffsetText(chunk.Offset);
    if (settings.Value)
        return Refused("the node at " + at + " is a chunk: value= is for fields");
    if (settings.SubId && !chunk.IsContainer())
        return Refused("the chunk at " + at + " is no container: subid= does not apply");

    const std::uint32_t length = HeaderLength(chunk);
    if (!ReadBytesAt(options.FileName, chunk.Offset, length))
        return Refused("cannot read the " + std::to_string(length) + " header bytes at " + at);

    const TRiffChunk asRead = chunk;
    unsigned parts = 0;
    if (auto message =
            ApplyHeaderTexts(chunk, THeaderTexts{settings.Id, settings.Size, settings.SubId}, parts))
        return Refused(WithPlainLineBreaks(*message));
    return {TEditPlan{"chunk " + at + " " + IdUtf8(asRead.ID),
                      document.ChunkReader->HeaderChange(asRead, chunk, parts)},
            {}};
}

TPlanResult PlanFieldEdit(const TChunkInfo& info, bool scannedBigEndian, const TEditOptions& options) {
    const TEditSettings& settings = options.Settings;
    const std::string at = OffsetText(info.Offset);
    if (settings.Id || settings.Size || settings.SubId)
        return Refused("the node at " + at + " is a field: only value= applies");

    // The command line holds at least one setting: here it is Value.
    TChunkInfo edited = info;
    if (auto message = ApplyValueText(edited, *settings.Value))
        return Refused(WithPlainLineBreaks(*message));
    TEditPlan plan{"field " + Format("0x%.8x,%.2u", {info.Offset, std::uint32_t{info.Size}}),
                   FieldChange(info, edited, scannedBigEndian, options.BigEndian)};
    const auto length = static_cast<std::uint32_t>(plan.Change.Expected.size());
    if (!ReadBytesAt(options.FileName, info.Offset, length))
        return Refused("cannot read the " + std::to_string(length) + " field bytes at " + at);
    return {std::move(plan), {}};
}

// A chunk at the offset wins over a field there, as the dump lists a chunk before its fields.
TPlanResult PlanEdit(TChunkDocument& document, const TEditOptions& options) {
    for (TRiffChunk& chunk : document.Chunks())
        if (chunk.Offset == options.Offset)
            return PlanHeaderEdit(document, chunk, options);
    // One decoding pass appended the records in the order the dump lists them.
    for (const TChunkInfo& info : document.ChunkInfos) {
        if (info.Offset != options.Offset)
            continue;
        // A text, a GUID or a number wider than four bytes is kept beside its record, not in its value.
        if (!document.FieldDecoder().EditsAsNumber(info))
            return Refused("the field at " + OffsetText(info.Offset) + " is no number that value= sets" +
                           (document.FieldDecoder().TextOf(info) ? ": text= sets its text" : ""));
        return PlanFieldEdit(info, document.ChunkReader->ScannedBigEndian(), options);
    }
    return Refused("no chunk or field starts at " + OffsetText(options.Offset));
}

} // namespace

int RunEdit(const TEditOptions& options, std::ostream& out, std::ostream& err) {
    TNoticesTo notices(err);
    TChunkDocument document(options.DefinitionsDir);
    if (!ScanForChange(document, options.FileName,
                       {{options.BigEndian, options.OddPadding, !options.Strict}, false, true}, err))
        return 1;

    const TPlanResult planned = PlanEdit(document, options);
    if (!planned.Plan) {
        err << EDIT_MESSAGE_PREFIX << planned.Error << '\n';
        return 1;
    }
    return WriteChangeInPlace(document, planned.Plan->Title, planned.Plan->Change, options, out, err);
}

int WriteChangeInPlace(const TChunkDocument& document, const std::string& title,
                       const TByteReplacement& change, const TEditOptions& options, std::ostream& out,
                       std::ostream& err) {
    const std::string shownName = Format("'%s'", {OneLine(options.FileName)});
    const std::string report =
        title + "\nold: " + HexBytes(change.Expected) + "\nnew: " + HexBytes(change.Replacement) + '\n';
    if (options.DryRun) {
        out << report << "(dry run: nothing written)\n";
        return 0;
    }
    const TReplaceResult result = document.ChunkReader->WriteChange(change);
    switch (result) {
    case TReplaceResult::Replaced:
        break;
    case TReplaceResult::Differs:
    case TReplaceResult::OtherFile:
        err << EDIT_MESSAGE_PREFIX << shownName << " not written at " << OffsetText(change.Offset) << ": "
            << TRiffChunkReader::RefusalReason(result) << '\n';
        return 1;
    case TReplaceResult::Unconfirmed:
        err << EDIT_MESSAGE_PREFIX << shownName << " at " << OffsetText(change.Offset) << ": "
            << TRiffChunkReader::RefusalReason(result) << '\n';
        return 1;
    case TReplaceResult::Failed:
        err << EDIT_MESSAGE_PREFIX << "cannot write " << shownName << " at " << OffsetText(change.Offset)
            << '\n';
        return 1;
    }
    // A write can report success and still not land (another program, a file system that drops it).
    const auto written =
        ReadBytesAt(options.FileName, change.Offset, static_cast<std::uint32_t>(change.Replacement.size()));
    if (written != change.Replacement) {
        err << EDIT_MESSAGE_PREFIX << shownName << " does not hold the new bytes at "
            << OffsetText(change.Offset) << " after the write\n";
        return 1;
    }
    out << report;
    return 0;
}
