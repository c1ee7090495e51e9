// The desktop facilities the main window's commands use besides the tree, the status bar and the menu.
// The Qt window provides them; tests provide fakes that record what the commands asked for.
#pragma once

#include "KsMsgBox.h"

#include <optional>
#include <string>

class TKsFileDialog;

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

class IClipboard {
public:
    virtual ~IClipboard() = default;
    // True when the text is on the clipboard.
    virtual bool CopyText(const std::string& text) = 0;
};

class IOpenDialog {
public:
    virtual ~IOpenDialog() = default;
    // Shows the Open dialog as Dialog describes it; the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> Run(const TKsFileDialog& dialog) = 0;
};
