// The editor dialog without a window system: edit boxes that keep their text and focus, a form that
// records how it was built, and a factory whose "user" is a function run while the dialog shows.
#pragma once

#include "EditorForm.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FakeEditorForm;

class FakeEditBox : public IEditBox {
public:
    FakeEditBox(FakeEditorForm& form, int index, const TEditorRow& row)
        : FForm(form), FIndex(index), FText(row.Text), FReadOnly(row.ReadOnly), FMaxLength(row.MaxLength) {}

    [[nodiscard]] std::string Text() const override { return FText; }
    void SetText(const std::string& text) override {
        FText = text;
        if (FChange)
            FChange();
    }
    [[nodiscard]] bool Focused() const override;
    void SetFocus() override;
    void SetKeyDownHandler(std::function<void(int key)> handler) override { FKeyDown = std::move(handler); }
    void SetChangeHandler(std::function<void()> handler) override { FChange = std::move(handler); }

    // What a user does: focus the box, replace its text (as far as the box lets them), press a key.
    void Type(const std::string& text);
    void Press(int key) {
        if (FKeyDown)
            FKeyDown(key);
    }
    [[nodiscard]] bool HasKeyDownHandler() const { return bool(FKeyDown); }
    [[nodiscard]] bool HasChangeHandler() const { return bool(FChange); }

private:
    FakeEditorForm& FForm;
    int FIndex;
    std::string FText;
    bool FReadOnly;
    int FMaxLength;
    std::function<void(int)> FKeyDown;
    std::function<void()> FChange;
};

class FakeEditorForm : public IChunkEditorForm {
public:
    using TUser = std::function<int(FakeEditorForm&)>;
    explicit FakeEditorForm(TUser user = {}) : FUser(std::move(user)) {}

    IEditBox& AddRow(const TEditorRow& row) override {
        Rows.push_back(row);
        Boxes.push_back(std::make_unique<FakeEditBox>(*this, static_cast<int>(Boxes.size()), row));
        return *Boxes.back();
    }
    void SetCaption(const std::string& caption) override { Caption = caption; }
    void SetClientHeight(int height) override { ClientHeight = height; }
    int ShowModal() override {
        FocusAtOpen = Focus;
        return FUser ? FUser(*this) : MODAL_CANCEL;
    }

    FakeEditBox& Box(std::size_t row) { return *Boxes.at(row); }
    [[nodiscard]] std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& box : Boxes)
            texts.push_back(box->Text());
        return texts;
    }

    std::vector<TEditorRow> Rows;
    std::vector<std::unique_ptr<FakeEditBox>> Boxes;
    std::string Caption;
    int ClientHeight = 0;
    int Focus = -1; // the row whose box holds the focus
    int FocusAtOpen = -1;

private:
    TUser FUser;
};

inline bool FakeEditBox::Focused() const {
    return FForm.Focus == FIndex;
}

inline void FakeEditBox::SetFocus() {
    FForm.Focus = FIndex;
}

inline void FakeEditBox::Type(const std::string& text) {
    SetFocus();
    if (FReadOnly)
        return;
    // Enough for the byte-sized texts of the tests: one byte, one character.
    SetText(FMaxLength > 0 && text.size() > static_cast<std::size_t>(FMaxLength) ? text.substr(0, FMaxLength)
                                                                                 : text);
}

// What the dialog showed, kept after the form is gone.
struct TShownEditor {
    std::vector<TEditorRow> Rows;
    std::string Caption;
    int ClientHeight = 0;
    int FocusAtOpen = -1;
    std::vector<std::string> TextsAtClose;
};

class FakeEditorFactory : public IChunkEditorFactory {
public:
    [[nodiscard]] std::unique_ptr<IChunkEditorForm> CreateEditorForm() override {
        return std::make_unique<FakeEditorForm>([this](FakeEditorForm& form) {
            TShownEditor shown{form.Rows, form.Caption, form.ClientHeight, form.FocusAtOpen, {}};
            const int result = User ? User(form) : MODAL_CANCEL;
            shown.TextsAtClose = form.Texts();
            Shown.push_back(shown);
            return result;
        });
    }

    // Plays the user of every dialog that opens.
    FakeEditorForm::TUser User;
    std::vector<TShownEditor> Shown;
};
