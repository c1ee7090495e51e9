// The few window facilities the command logic needs, so that it runs in tests and in the dump tool
// without a window system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class TMenuItem {
    OpenFile1,
    ReanalyseFile1,
    About1,
    Close1,
    AnalyseChunkData1,
    BigEndian1,
    OddChunkPadding1,
    EditChunk1,
    CopyChunkOffset1,
    CollapseAll1,
    ExpandAll1,
    UndoWrite1,
    RedoWrite1,
    TreeFont1,
    LenientSizes1,
    DetectByteOrder1,
    MendSizes1,
    HexPane1,
    Find1,
    FindNext1,
    FindPrevious1,
    GoToOffset1,
    DeleteChunk1,
    SaveChunkDataAs1,
    SaveChunkAs1,
    ReplaceChunkData1,
    InsertChunk1,
    AddPadByte1,
    CutTrailingBytes1,
    CompareWith1,
    CloseComparison1,
    NextDifference1,
    PreviousDifference1,
    OverwriteBytes1,
    ConvertToRf64_1,
    ConvertToRiff_1,
    RebuildFromGoodFile1,
    FoundForms1,
    RebuildAviIndex1,
};
inline constexpr std::size_t MENU_ITEM_COUNT = static_cast<std::size_t>(TMenuItem::RebuildAviIndex1) + 1;

class IMenu {
public:
    virtual ~IMenu() = default;
    [[nodiscard]] virtual bool Checked(TMenuItem item) const = 0;
    virtual void SetChecked(TMenuItem item, bool checked) = 0;
    [[nodiscard]] virtual bool Enabled(TMenuItem item) const = 0;
    virtual void SetEnabled(TMenuItem item, bool enabled) = 0;
    // The item's text, "&" before its access key ("&&" for an "&" of its own).
    virtual void SetCaption(TMenuItem item, const std::string& caption) = 0;
};

// A key the tree passes on (Chunk_Tree_KeyDown), and the modifier keys held with it.
inline constexpr int KEY_ENTER = 13;
enum TShiftState : unsigned {
    SHIFT_NONE = 0,
    SHIFT_SHIFT = 1,
    SHIFT_CTRL = 2,
    SHIFT_ALT = 4,
};

// Long work (a scan, a rebuild) tells how far it got and learns whether the user wants it stopped. The
// window shows nothing for work that ends quickly.
class IProgress {
public:
    virtual ~IProgress() = default;
    // Work of Total units (bytes of a scan, chunks of a rebuild) starts; Caption says what it is.
    virtual void Begin(const std::string& caption, std::uint64_t total) = 0;
    // Done units so far; false once the user asked to stop.
    [[nodiscard]] virtual bool Step(std::uint64_t done) = 0;
    virtual void End() = 0;
};

// Panels of the status bar.
inline constexpr int PANEL_PATH = 0;
inline constexpr int PANEL_COUNT = 1;
inline constexpr int PANEL_TOTAL = 2;
inline constexpr int PANEL_FORM = 3;
// "OVR" while typing overwrites bytes in the hex pane; no room otherwise.
inline constexpr int PANEL_MODE = 4;
inline constexpr int PANEL_SLOTS = 5;

class IStatusBar {
public:
    virtual ~IStatusBar() = default;
    virtual void SetPanelText(int panel, const std::string& text) = 0;
    virtual void SetPanelWidth(int panel, int width) = 0;
    [[nodiscard]] virtual int ClientWidth() const = 0;
    // A note over the path panel for a few seconds ("Copied 0x0000000C"), which then shows again.
    virtual void ShowNote(const std::string& text) = 0;
};
