// The editor dialog's window parts as the editing logic sees them, so that every editing flow runs in
// tests without a window system. The Qt dialog implements them.
#pragma once

#include <functional>
#include <memory>
#include <string>

// The keys that move between rows, as virtual key codes.
inline constexpr int KEY_UP = 38;
inline constexpr int KEY_DOWN = 40;

// How the dialog ended.
inline constexpr int MODAL_WRITE = 1;
inline constexpr int MODAL_CANCEL = 2;

// One row's edit box. Texts are UTF-8.
class IEditBox {
public:
    virtual ~IEditBox() = default;
    [[nodiscard]] virtual std::string Text() const = 0;
    // Raises the change handler, also when the program writes the text.
    virtual void SetText(const std::string& text) = 0;
    [[nodiscard]] virtual bool Focused() const = 0;
    // Focus from the program selects the whole text, as focus from the keyboard does.
    virtual void SetFocus() = 0;
    // Key: the virtual key code of a key pressed in the box; the box still receives the key.
    virtual void SetKeyDownHandler(std::function<void(int key)> handler) = 0;
    virtual void SetChangeHandler(std::function<void()> handler) = 0;
};

// A row of the dialog: its label, its edit box and where both go, in the dialog's design pixels.
struct TEditorRow {
    std::string Caption;
    std::string Text;
    bool ReadOnly = false;
    int MaxLength = 0; // the most characters the user can enter; 0: no limit
    int LabelLeft = 0;
    int LabelTop = 0;
    int EditLeft = 0;
    int EditTop = 0;
    int EditWidth = 0;
    // A text of lines: the box keeps line breaks, and Up and Down move within it rather than between rows.
    bool Multiline = false;
    int EditHeight = 0; // of a multi-line box; 0 for a one-line box
};

class IChunkEditorForm {
public:
    virtual ~IChunkEditorForm() = default;
    // Adds the label and the edit box of Row, the box holding Row's text and no handlers yet; read-only
    // rows look read-only.
    virtual IEditBox& AddRow(const TEditorRow& row) = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // The height of the area inside the frame; the buttons keep their distance from its bottom.
    virtual void SetClientHeight(int height) = 0;
    // Shows the dialog until the user ends it: MODAL_WRITE or MODAL_CANCEL.
    virtual int ShowModal() = 0;
};

// Each edit creates its own dialog and frees it when the edit ends.
class IChunkEditorFactory {
public:
    virtual ~IChunkEditorFactory() = default;
    [[nodiscard]] virtual std::unique_ptr<IChunkEditorForm> CreateEditorForm() = 0;
};
