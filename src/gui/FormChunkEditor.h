// TFormChunkEditor: the modal editor dialog, a fixed frame with Write and Cancel whose rows the editing
// logic adds at run time. Positions are the design's pixels at 96 dots per inch, scaled to the screen.
#pragma once

#include "DesignScale.h"
#include "EditorForm.h"

#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <functional>

class QPushButton;

// One row's edit box. Focus from the keyboard or the program selects the whole text, so that typing
// replaces the value.
class TChunkEditBox : public QLineEdit, public IEditBox {
    Q_OBJECT

public:
    explicit TChunkEditBox(QWidget* parent);

    [[nodiscard]] std::string Text() const override { return text().toStdString(); }
    void SetText(const std::string& text) override { setText(QString::fromStdString(text)); }
    [[nodiscard]] bool Focused() const override { return hasFocus(); }
    void SetFocus() override;
    void SetKeyDownHandler(std::function<void(int key)> handler) override { FKeyDown = std::move(handler); }
    void SetChangeHandler(std::function<void()> handler) override { FChange = std::move(handler); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    std::function<void(int)> FKeyDown;
    std::function<void()> FChange;
};

// A multi-line row's box, for a text field: line breaks stay as the text had them (CR LF where it used
// them), and Up and Down move within the text.
class TChunkTextBox : public QPlainTextEdit, public IEditBox {
    Q_OBJECT

public:
    explicit TChunkTextBox(QWidget* parent);

    [[nodiscard]] std::string Text() const override;
    void SetText(const std::string& text) override;
    [[nodiscard]] bool Focused() const override { return hasFocus(); }
    void SetFocus() override;
    void SetKeyDownHandler(std::function<void(int key)> handler) override { FKeyDown = std::move(handler); }
    void SetChangeHandler(std::function<void()> handler) override { FChange = std::move(handler); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void(int)> FKeyDown;
    std::function<void()> FChange;
    bool FCrLf = false;
};

class TFormChunkEditor : public QDialog, public IChunkEditorForm {
    Q_OBJECT

public:
    // Owner: the main window, on whose screen the dialog is centred.
    explicit TFormChunkEditor(QWidget* owner);

    IEditBox& AddRow(const TEditorRow& row) override;
    void SetCaption(const std::string& caption) override;
    void SetClientHeight(int height) override;
    int ShowModal() override;

    [[nodiscard]] QPushButton* Write_Btn() const { return FWriteButton; }
    [[nodiscard]] QPushButton* Cancel_Btn() const { return FCancelButton; }
    // The edit boxes' font: "Courier New" 10, or the system's fixed-pitch face at 10 points where that
    // face is missing, so that hexadecimal columns line up.
    [[nodiscard]] static QFont EditFont();
    // The width a window manager's title bar needs to show Caption whole: the text in a bold face larger
    // than the desktop's, beside the frame's icon and its buttons.
    [[nodiscard]] static int TitleBarWidth(const QString& caption);

private:
    void CentreOnOwnerScreen();
    // The design's size, widened to the title's needs.
    void ApplySize();
    IEditBox& AddTextRow(const TEditorRow& row);

    QWidget* FOwner;
    TDesignScale FScale;
    int FRowCount = 0;
    int FClientHeight = 0;
    bool FHasTextRow = false;
    QPushButton* FWriteButton = nullptr;
    QPushButton* FCancelButton = nullptr;
};

class TQtChunkEditorFactory : public IChunkEditorFactory {
public:
    explicit TQtChunkEditorFactory(QWidget& owner) : FOwner(owner) {}
    [[nodiscard]] std::unique_ptr<IChunkEditorForm> CreateEditorForm() override {
        return std::make_unique<TFormChunkEditor>(&FOwner);
    }

private:
    QWidget& FOwner;
};
