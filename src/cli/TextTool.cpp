#include "TextTool.h"

#include "EditScan.h"
#include "EditTool.h"
#include "KsFormat.h"
#include "NoticesTo.h"
#include "StructureTool.h"
#include "TextEdits.h"

#include <string>

namespace {

// The text field at Options.Offset, or why there is none there (a chunk at the offset is no text field,
// as the dump lists a chunk before its fields).
struct TTextFieldAt {
    std::size_t Chunk = 0;
    const TChunkInfo* Info = nullptr;
    std::string Refusal;
};

TTextFieldAt TextFieldAt(const TChunkDocument& document, const TEditOptions& options) {
    const std::string at = Format("0x%.8x", {options.Offset});
    const TEditSettings& settings = options.Settings;
    if (settings.Id || settings.Size || settings.SubId || settings.Value)
        return {0, nullptr, "text= is a change of its own: no other SETTING"};
    const TChunkList& chunks = document.Chunks();
    for (std::size_t chunk = 0; chunk < chunks.size(); ++chunk) {
        if (chunks[chunk].Offset == options.Offset)
            return {0, nullptr, "the node at " + at + " is a chunk: text= is for text fields"};
        const TFieldSpan span = document.FieldsOf(chunk);
        for (std::uint32_t i = span.First; i < span.First + span.Count; ++i)
            if (document.ChunkInfos[i].Offset == options.Offset)
                return {chunk, &document.ChunkInfos[i], {}};
    }
    return {0, nullptr, "no chunk or field starts at " + at};
}

} // namespace

int RunTextEdit(const TEditOptions& options, std::ostream& out, std::ostream& err) {
    TNoticesTo notices(err);
    TChunkDocument document(options.DefinitionsDir);
    if (!ScanForChange(document, options.FileName,
                       {{options.BigEndian, options.OddPadding, !options.Strict}, false, true}, err))
        return 1;
    const TTextFieldAt field = TextFieldAt(document, options);
    if (!field.Info) {
        err << EDIT_MESSAGE_PREFIX << field.Refusal << '\n';
        return 1;
    }
    const std::string& text = *options.Settings.Text;
    // A text of fixed width keeps every byte around it where it is: it is written in place.
    if (IsFixedWidthText(document, *field.Info)) {
        const TFixedTextPlan plan = PlanFixedText(document, *field.Info, text);
        if (!plan.Change) {
            err << EDIT_MESSAGE_PREFIX << plan.Refusal << '\n';
            return 1;
        }
        const std::string title =
            "Edit Text " + ChunkText(document.Chunks()[field.Chunk]) +
            Format(": the text at 0x%.8x, written over its %u bytes, the rest zeros",
                   {plan.Change->Offset, std::uint64_t{plan.Change->Replacement.size()}});
        return WriteChangeInPlace(document, title, *plan.Change, options, out, err);
    }
    return WritePlannedStructureEdit(document, PlanTextEdit(document, field.Chunk, *field.Info, text),
                                     options, out, err);
}
