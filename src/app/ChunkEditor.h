// The editor dialog's logic: its rows, the Up/Down moves between them, the live link between the Value
// and FourCC rows; and the two editors built on it, for a chunk header and for one decoded field.
#pragma once

#include "ChunkInfo.h"
#include "EditorForm.h"
#include "FieldDecoder.h"
#include "LibRiffChunks.h"

#include <optional>
#include <string>
#include <vector>

// The dialog's design: client width, and the client height for a number of rows.
inline constexpr int EDITOR_CLIENT_WIDTH = 216;
[[nodiscard]] constexpr int EditorClientHeight(int rows) {
    return 32 * rows + 54;
}

// The rows of one open editor. LinkValueFields: row 2 ("Value") and row 3 ("FourCC") drive each other
// while the user types in one of them.
class TChunkEditor {
public:
    TChunkEditor(IChunkEditorForm& form, bool linkValueFields);

    // Adds a row below the others and returns its index. The first editable row gets the focus.
    int AddField(const std::string& caption, const std::string& text, bool readOnly, int maxLength);
    // Adds a multi-line row below the others for a text of lines, which gets the focus; the dialog grows
    // by ExtraHeight() for it.
    int AddTextField(const std::string& caption, const std::string& text);
    [[nodiscard]] int ExtraHeight() const { return FExtraHeight; }
    // Up and Down move the focus to the row above or below, wrapping round; read-only rows count too.
    void FieldKeyDown(int tag, int key);
    // Typing in the focused Value row rewrites the FourCC row, and the other way round.
    void FieldChange(int tag);

    [[nodiscard]] const std::vector<IEditBox*>& FieldEdits() const { return FFieldEdits; }
    [[nodiscard]] bool FirstFieldFocused() const { return FFirstFieldFocused; }

private:
    int AddRow(const std::string& caption, const std::string& text, bool readOnly, int maxLength,
               bool multiline);

    IChunkEditorForm& FForm;
    std::vector<IEditBox*> FFieldEdits; // row i's edit box; the form owns them
    bool FFirstFieldFocused = false;
    bool FLinkValueFields;
    int FExtraHeight = 0;
};

// The chunk-header editor: rows Offset, Name, Size and, for a container, Subname. True when the user
// confirmed valid texts; Chunk then holds them and Parts says which parts the user changed (rows left
// as shown keep the bytes as read). A text that is not valid is reported and changes nothing.
bool EditChunkHeader(IChunkEditorFactory& editors, const std::string& title, TRiffChunk& chunk,
                     unsigned& parts);
// The field-value editor: rows Offset, Size, Value and FourCC. True when the user confirmed a valid
// Value text; Info's value then holds it. A text that is not valid is reported and changes nothing.
bool EditChunkInfo(IChunkEditorFactory& editors, const std::string& title, TChunkInfo& info);
// The caption of what a text edit tells: its refusals, its confirmation.
inline constexpr char EDIT_TEXT_CAPTION[] = "Edit Text";
// The text-field editor: rows Offset, Size and Text, the whole text in UTF-8. The new text when the user
// changed it and pressed Write; nothing otherwise. A text longer than a field keeps is not edited here,
// which is told.
std::optional<std::string> EditFieldText(IChunkEditorFactory& editors, const std::string& title,
                                         const TFieldText& field);
