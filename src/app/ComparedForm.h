// The compared file of Compare With...: a form of its own over a tree of its own, read-only. It is read
// with the options of the menu, except the byte order and padding its own first bytes call for when
// Detect Byte Order is on, and it shows nothing on the status bar and changes no check of the menu: the
// first file keeps both.
#pragma once

#include "FormChunkwell.h"
#include "Interfaces.h"
#include "TreeStore.h"

#include <array>
#include <optional>
#include <string>

class TComparedForm {
public:
    TComparedForm(TTreeStore& tree, const IMenu& menu, std::string definitionsDir);

    // Scans Path and builds its tree, without the size notices (the file is the good one; its own problems
    // are not what the user looks for). A scan error is told; false when not a chunk could be listed.
    bool Open(const std::string& path, IProgress* progress);
    // Empties the tree and forgets the file.
    void Close();

    [[nodiscard]] TFormChunkwell& Form() { return FForm; }
    [[nodiscard]] const TFormChunkwell& Form() const { return FForm; }

private:
    // The menu's checks, with those the file's detected form set in their place.
    class TOptions : public IMenu {
    public:
        explicit TOptions(const IMenu& menu) : FMenu(menu) {}
        [[nodiscard]] bool Checked(TMenuItem item) const override;
        void SetChecked(TMenuItem item, bool checked) override { FOwn[Index(item)] = checked; }
        [[nodiscard]] bool Enabled(TMenuItem item) const override { return FMenu.Enabled(item); }
        void SetEnabled(TMenuItem, bool) override {}
        void SetCaption(TMenuItem, const std::string&) override {}
        void Forget() { FOwn.fill(std::nullopt); }

    private:
        static std::size_t Index(TMenuItem item) { return static_cast<std::size_t>(item); }
        const IMenu& FMenu;
        std::array<std::optional<bool>, MENU_ITEM_COUNT> FOwn{};
    };
    class TNoStatus : public IStatusBar {
    public:
        void SetPanelText(int, const std::string&) override {}
        void SetPanelWidth(int, int) override {}
        [[nodiscard]] int ClientWidth() const override { return 0; }
        void ShowNote(const std::string&) override {}
    };

    TTreeStore& FTree;
    TNoStatus FStatus;
    TOptions FOptions;
    TFormChunkwell FForm;
};
