#include "ChunkEditor.h"

#include "ChunkEdits.h"
#include "KsFormat.h"
#include "KsMsgBox.h"
#include "KsNumbers.h"
#include "KsText.h"

namespace {

constexpr int ROW_VALUE = 2;
constexpr int ROW_FOURCC = 3;
constexpr std::size_t ROW_TEXT = 2;
// The design's distance between rows, and the room of a multi-line text box with its gap below.
constexpr int ROW_PITCH = 32;
constexpr int TEXT_BOX_HEIGHT = 104;

// The FourCC text of a value: its bytes, least significant first, up to the first zero byte.
std::string FourCCText(std::uint32_t value) {
    return Latin1ToUtf8(ValueText(value));
}

// The value whose bytes a FourCC text names: each character's code shifted by 8 bits more than the one
// before, the fifth one unshifted again. Nothing when a character is no single byte.
std::optional<std::uint32_t> FourCCValue(const std::string& text) {
    const std::optional<std::string> bytes = Utf8ToLatin1(text);
    if (!bytes)
        return std::nullopt;
    std::uint32_t sum = 0;
    for (std::size_t k = 0; k < bytes->size(); ++k)
        sum += std::uint32_t{static_cast<unsigned char>((*bytes)[k])} << (8 * k % 32);
    return sum;
}

// A text field's text as the editor shows it, in UTF-8: a UTF-8 field's bytes when they are UTF-8, else
// each byte one Latin-1 character.
std::string EditorText(const TFieldText& field) {
    if (field.Encoding == TTextEncoding::Utf8 && IsWellFormedUtf8(field.Text))
        return field.Text;
    return Latin1ToUtf8(field.Text);
}

// Runs the dialog; the row texts when the user pressed Write.
std::optional<std::vector<std::string>> ShowAndRead(IChunkEditorForm& form, const TChunkEditor& editor,
                                                    const std::string& title) {
    form.SetCaption(title);
    form.SetClientHeight(EditorClientHeight(static_cast<int>(editor.FieldEdits().size())) +
                         editor.ExtraHeight());
    if (form.ShowModal() != MODAL_WRITE)
        return std::nullopt;
    std::vector<std::string> texts;
    for (const IEditBox* edit : editor.FieldEdits())
        texts.push_back(edit->Text());
    return texts;
}

} // namespace

TChunkEditor::TChunkEditor(IChunkEditorForm& form, bool linkValueFields)
    : FForm(form), FLinkValueFields(linkValueFields) {}

int TChunkEditor::AddField(const std::string& caption, const std::string& text, bool readOnly,
                           int maxLength) {
    return AddRow(caption, text, readOnly, maxLength, false);
}

int TChunkEditor::AddTextField(const std::string& caption, const std::string& text) {
    FExtraHeight += TEXT_BOX_HEIGHT - ROW_PITCH;
    return AddRow(caption, text, false, 0, true);
}

int TChunkEditor::AddRow(const std::string& caption, const std::string& text, bool readOnly, int maxLength,
                         bool multiline) {
    const int i = static_cast<int>(FFieldEdits.size());
    TEditorRow row;
    row.Multiline = multiline;
    row.EditHeight = multiline ? TEXT_BOX_HEIGHT - 8 : 0;
    row.Caption = caption;
    row.Text = text;
    row.ReadOnly = readOnly;
    row.MaxLength = maxLength;
    row.LabelLeft = 16;
    row.LabelTop = 20 + 32 * i;
    row.EditLeft = 80;
    row.EditTop = 16 + 32 * i;
    row.EditWidth = 120;
    // The text is in place before any handler is attached, so it links nothing.
    IEditBox& edit = FForm.AddRow(row);
    edit.SetKeyDownHandler([this, i](int key) { FieldKeyDown(i, key); });
    if (FLinkValueFields)
        edit.SetChangeHandler([this, i] { FieldChange(i); });
    FFieldEdits.push_back(&edit);
    if (!FFirstFieldFocused && !readOnly) {
        edit.SetFocus();
        FFirstFieldFocused = true;
    }
    return i;
}

void TChunkEditor::FieldKeyDown(int tag, int key) {
    int target;
    if (key == KEY_UP)
        target = tag - 1;
    else if (key == KEY_DOWN)
        target = tag + 1;
    else
        return;
    const int last = static_cast<int>(FFieldEdits.size()) - 1;
    if (last < 0)
        return;
    if (target < 0)
        target = last;
    else if (target > last)
        target = 0;
    FFieldEdits[static_cast<std::size_t>(target)]->SetFocus();
}

void TChunkEditor::FieldChange(int tag) {
    if (FFieldEdits.size() <= ROW_FOURCC)
        return;
    IEditBox& value = *FFieldEdits[ROW_VALUE];
    IEditBox& fourCC = *FFieldEdits[ROW_FOURCC];
    // Only the row the user types in drives the other, so the program's own write never echoes back.
    if (tag == ROW_VALUE && value.Focused()) {
        fourCC.SetText(FourCCText(ParseRowNumber(value.Text()).value_or(0)));
    } else if (tag == ROW_FOURCC && fourCC.Focused()) {
        if (const auto sum = FourCCValue(fourCC.Text()))
            value.SetText(std::to_string(*sum));
    }
}

bool EditChunkHeader(IChunkEditorFactory& editors, const std::string& title, TRiffChunk& chunk,
                     unsigned& parts) {
    parts = 0;
    const std::unique_ptr<IChunkEditorForm> form = editors.CreateEditorForm();
    TChunkEditor editor(*form, false);
    const std::string name = IdUtf8(chunk.ID);
    const std::string size = std::to_string(chunk.Size);
    const std::string subname = IdUtf8(chunk.SubID);
    editor.AddField("Offset", HexOffsetText(chunk.Offset), true, 0);
    editor.AddField("Name", name, false, 4);
    editor.AddField("Size", size, false, 0);
    if (chunk.IsContainer())
        editor.AddField("Subname", subname, false, 4);

    const auto texts = ShowAndRead(*form, editor, title);
    if (!texts)
        return false;
    // A row left as shown is not written, so bytes the tree shows cleaned stay as the file holds them.
    const auto changed = [&](std::size_t row, const std::string& shown) {
        return row < texts->size() && (*texts)[row] != shown ? std::optional<std::string>((*texts)[row])
                                                             : std::nullopt;
    };
    const THeaderTexts edits{changed(1, name), changed(2, size), changed(3, subname)};
    if (const auto message = ApplyHeaderTexts(chunk, edits, parts)) {
        MsgBox(*message, "Failure", MB_ICONERROR);
        return false;
    }
    return true;
}

bool EditChunkInfo(IChunkEditorFactory& editors, const std::string& title, TChunkInfo& info) {
    const std::unique_ptr<IChunkEditorForm> form = editors.CreateEditorForm();
    TChunkEditor editor(*form, true);
    editor.AddField("Offset", HexOffsetText(info.Offset), true, 0);
    editor.AddField("Size", Format("%d bytes", {std::int32_t{info.Size}}), true, 0);
    editor.AddField("Value", std::to_string(info.Value), false, 2 * info.Size + 2);
    editor.AddField("FourCC", FourCCText(info.Value), false, info.Size);

    const auto texts = ShowAndRead(*form, editor, title);
    if (!texts)
        return false;
    if (const auto message = ApplyValueText(info, (*texts)[ROW_VALUE])) {
        MsgBox(*message, "Failure", MB_ICONERROR);
        return false;
    }
    return true;
}

std::optional<std::string> EditFieldText(IChunkEditorFactory& editors, const std::string& title,
                                         const TFieldText& field) {
    // A text the decoding kept only the start of would lose its end to the edit.
    if (field.Text.size() >= MAX_FIELD_TEXT && field.Width > field.Text.size()) {
        MsgBox(Format("The text at offset %s is longer than the %u bytes the editor holds. Replace Chunk "
                      "Data... or chunkwell-edit text= sets it. Nothing was written.",
                      {HexOffsetText(field.Offset), std::uint64_t{MAX_FIELD_TEXT}}),
               "Failure", MB_ICONWARNING);
        return std::nullopt;
    }
    const std::unique_ptr<IChunkEditorForm> form = editors.CreateEditorForm();
    TChunkEditor editor(*form, false);
    const std::string shown = EditorText(field);
    editor.AddField("Offset", HexOffsetText(field.Offset), true, 0);
    editor.AddField("Size",
                    field.ToEnd ? Format("%u bytes, to the chunk's end", {field.Width})
                                : Format("%u bytes", {field.Width}),
                    true, 0);
    // No length is kept to: a text too long for its field is refused with its byte count.
    editor.AddTextField("Text", shown);
    const auto texts = ShowAndRead(*form, editor, title);
    if (!texts || (*texts)[ROW_TEXT] == shown)
        return std::nullopt;
    return (*texts)[ROW_TEXT];
}
