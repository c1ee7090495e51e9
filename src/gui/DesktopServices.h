// Message boxes, the clipboard, the Open and Save dialogs and the font dialog through Qt.
#pragma once

#include "KsFileDialog.h"
#include "WindowServices.h"

#include <QStringList>

class QWidget;

// From now on every MsgBox shows a modal box with an OK button, owned by the window the message names.
void InstallMessageBoxes();

// Qt's name filters for the dialog's pairs: the description as it is, then the patterns in the form Qt
// reads ("*.wav *.avi", and "*" for "*.*", which to Qt means only names with a dot), which the dialog is
// told not to show.
[[nodiscard]] QStringList QtNameFilters(const std::vector<TFileFilter>& filters);

class TQtClipboard : public IClipboard {
public:
    bool CopyText(const std::string& text) override;
};

// The chosen file's name keeps its bytes (LocalFileBytes). A choice that may not be scanned (MayScan) is
// refused with a message and returns nothing, as a cancel does.
class TQtOpenDialog : public IOpenDialog {
public:
    explicit TQtOpenDialog(QWidget& owner) : FOwner(owner) {}
    std::optional<std::string> Run(const TKsFileDialog& dialog) override;

private:
    QWidget& FOwner;
};

// The chosen name keeps its bytes (LocalFileBytes). Qt asks before an existing file is replaced.
class TQtSaveDialog : public ISaveDialog {
public:
    explicit TQtSaveDialog(QWidget& owner) : FOwner(owner) {}
    std::optional<std::string> Run(const TKsFileDialog& dialog) override;

private:
    QWidget& FOwner;
};

class TQtFontDialog : public IFontDialog {
public:
    explicit TQtFontDialog(QWidget& owner) : FOwner(owner) {}
    std::optional<std::string> Choose(const std::string& current) override;

private:
    QWidget& FOwner;
};
