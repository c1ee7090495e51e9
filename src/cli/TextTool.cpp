#include "TextTool.h"

#include "EditScan.h"
#include "KsFormat.h"
#include "NoticesTo.h"
#include "StructureTool.h"
#include "TextEdits.h"

#include <string>

namespace {

TStructurePlan TextRefusal(std::string why) {
    return {std::nullopt, std::move(why)};
}

// A chunk at the offset is no text field, as the dump lists a chunk before its fields.
TStructurePlan PlanAtOffset(const TChunkDocument& document, const TEditOptions& options) {
    const std::string at = Format("0x%.8x", {options.Offset});
    const TEditSettings& settings = options.Settings;
    if (settings.Id || settings.Size || settings.SubId || settings.Value)
        return TextRefusal("text= is a change of its own: no other SETTING");
    const TChunkList& chunks = document.Chunks();
    for (std::size_t chunk = 0; chunk < chunks.size(); ++chunk) {
        if (chunks[chunk].Offset == options.Offset)
            return TextRefusal("the node at " + at + " is a chunk: text= is for text fields");
        const TFieldSpan span = document.FieldsOf(chunk);
        for (std::uint32_t i = span.First; i < span.First + span.Count; ++i) {
            const TChunkInfo& info = document.ChunkInfos[i];
            if (info.Offset == options.Offset)
                return PlanTextEdit(document, chunk, info, *settings.Text);
        }
    }
    return TextRefusal("no chunk or field starts at " + at);
}

} // namespace

int RunTextEdit(const TEditOptions& options, std::ostream& out, std::ostream& err) {
    TNoticesTo notices(err);
    TChunkDocument document(options.DefinitionsDir);
    if (!ScanForChange(document, options.FileName,
                       {{options.BigEndian, options.OddPadding, !options.Strict}, false, true}, err))
        return 1;
    return WritePlannedStructureEdit(document, PlanAtOffset(document, options), options, out, err);
}
