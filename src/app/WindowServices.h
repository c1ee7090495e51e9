// The desktop facilities the main window's commands use besides the tree, the status bar and the menu.
// The Qt window provides them; tests provide fakes that record what the commands asked for.
#pragma once

#include "KsMsgBox.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TKsFileDialog;

// A rectangle on the desktop, in device-independent pixels (the screen's pixels at a scale of 1; twice
// as many of them make one at a scale of 2).
struct TWindowBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TWindowBounds&) const = default;
};

// The states of the main window, as the settings store them.
inline constexpr int WINDOW_NORMAL = 0;
inline constexpr int WINDOW_MINIMISED = 1;
inline constexpr int WINDOW_MAXIMISED = 2;

class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    // The native window, created if need be but not shown.
    [[nodiscard]] virtual TWindowHandle Handle() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // The text that stands for the running program outside its window.
    virtual void SetApplicationTitle(const std::string& title) = 0;
    [[nodiscard]] virtual std::string ApplicationTitle() const = 0;
    // The desktop's font for titles becomes the window's own font; the tree keeps its font.
    virtual void UseTitleFont() = 0;
    virtual void AcceptDroppedFiles() = 0;
    virtual void Close() = 0;

    // The tree's font, as a font description.
    [[nodiscard]] virtual std::string TreeFont() const = 0;
    virtual void SetTreeFont(const std::string& description) = 0;
    // The outer frame in the normal state; while minimised or maximised, the bounds it returns to.
    [[nodiscard]] virtual TWindowBounds NormalBounds() const = 0;
    virtual void SetNormalBounds(const TWindowBounds& bounds) = 0;
    // WINDOW_NORMAL, WINDOW_MINIMISED or WINDOW_MAXIMISED.
    [[nodiscard]] virtual int WindowState() const = 0;
    virtual void SetWindowState(int state) = 0;
    // The screens now attached, the primary one first: of each the area windows may take (the desktop's
    // panels and docks left out), in the same device-independent pixels as the bounds.
    [[nodiscard]] virtual std::vector<TWindowBounds> Screens() const = 0;
    // The hex pane's width beside the tree, in pixels, kept while the pane is hidden; 0 for as wide as
    // its rows need.
    [[nodiscard]] virtual int HexPaneWidth() const = 0;
    virtual void SetHexPaneWidth(int width) = 0;
};

// A whole branch expanding or collapsing at once should be drawn once, at the end, and not reported
// back node by node.
class ITreeDrawing {
public:
    virtual ~ITreeDrawing() = default;
    virtual void SuspendDrawing() = 0;
    // Repaints the tree and handles single expansions again.
    virtual void ResumeDrawing() = 0;
};

// What the window shows of a comparison (Compare With...) besides the trees' nodes.
class ICompareView {
public:
    virtual ~ICompareView() = default;
    // The compared file's tree and bytes show beside the first file's, each named (as paths).
    virtual void ShowComparison(const std::string& fileName, const std::string& goodName) = 0;
    virtual void HideComparison() = 0;
    // The rows' marks changed: the trees show them anew.
    virtual void MarksChanged() = 0;
};

class IClipboard {
public:
    virtual ~IClipboard() = default;
    // True when the text is on the clipboard.
    virtual bool CopyText(const std::string& text) = 0;
};

// A dialog that asks for a file's name (TKsFileDialog describes what it shows).
class IFileDialog {
public:
    virtual ~IFileDialog() = default;
    // Shows the dialog as Dialog describes it; the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> Run(const TKsFileDialog& dialog) = 0;
};

// The Open dialog: an existing file.
class IOpenDialog : public IFileDialog {};

// The Save dialog: a file to write, which may not exist yet; an existing one is replaced only once the
// user has confirmed it.
class ISaveDialog : public IFileDialog {};

class IFontDialog {
public:
    virtual ~IFontDialog() = default;
    // Lets the user choose a font, starting from Current (a font description); the chosen font's
    // description, or nothing when cancelled.
    virtual std::optional<std::string> Choose(const std::string& current) = 0;
};

class IAboutBox {
public:
    virtual ~IAboutBox() = default;
    // Shows the About box of the program Name built as Version until the user closes it.
    virtual void ShowAboutBox(std::uint32_t version, const std::string& name) = 0;
};

// One line of the Problems panel or of the Mend Sizes list, as text in columns.
struct TReportRow {
    TReportRow(std::vector<std::string> columns, std::string tip = {})
        : Columns(std::move(columns)), Tip(std::move(tip)) {}
    std::vector<std::string> Columns;
    // The row as one line, for when its columns are too narrow to read; empty for none.
    std::string Tip;
    bool operator==(const TReportRow&) const = default;
};

class IProblemsPanel {
public:
    virtual ~IProblemsPanel() = default;
    // Shows the rows (offset, ID, what is wrong, the right value) below the tree; no rows hide the panel.
    virtual void ShowProblems(const std::vector<TReportRow>& rows) = 0;
};

class IOffsetDialog {
public:
    virtual ~IOffsetDialog() = default;
    // Asks for a file offset, the field holding Text at first; the text typed, or nothing when cancelled.
    virtual std::optional<std::string> AskOffset(const std::string& text) = 0;
};

class IRecentFilesMenu {
public:
    virtual ~IRecentFilesMenu() = default;
    // Shows Paths, the most recent first, as the Recent Files entries; with none the submenu is disabled.
    virtual void ShowRecentFiles(const std::vector<std::string>& paths) = 0;
};

// What the user chose in the Mend Sizes dialog.
enum class TMendChoice {
    Cancel,
    Write,     // into the open file
    WriteCopy, // into a copy of the file, the open file left as it is
};

class IMendSizesDialog {
public:
    virtual ~IMendSizesDialog() = default;
    // Shows the sizes about to be written (offset, ID, old size, new size), and below them the lines of
    // the sizes left for the user (LeftOut, none to show nothing), and asks where to write them.
    virtual TMendChoice Confirm(const std::string& fileName, const std::vector<TReportRow>& rows,
                                const std::vector<std::string>& leftOut) = 0;
};
