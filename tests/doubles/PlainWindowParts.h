// The window's parts kept as plain state, so that tests can drive the window's commands without a
// window system and look at what the commands did.
#pragma once

#include "Interfaces.h"

#include <array>
#include <string>
#include <vector>

class TMenuState : public IMenu {
public:
    // The options as a first run starts: Analyse Chunk Data and Odd Chunk Padding on, Big Endian off.
    TMenuState();
    [[nodiscard]] bool Checked(TMenuItem item) const override { return FChecked[Index(item)]; }
    void SetChecked(TMenuItem item, bool checked) override { FChecked[Index(item)] = checked; }
    [[nodiscard]] bool Enabled(TMenuItem item) const override { return FEnabled[Index(item)]; }
    void SetEnabled(TMenuItem item, bool enabled) override { FEnabled[Index(item)] = enabled; }
    void SetCaption(TMenuItem item, const std::string& caption) override { FCaptions[Index(item)] = caption; }
    // The last text set, "" for none.
    [[nodiscard]] const std::string& Caption(TMenuItem item) const { return FCaptions[Index(item)]; }

private:
    static constexpr std::size_t ITEMS = MENU_ITEM_COUNT;
    static std::size_t Index(TMenuItem item) { return static_cast<std::size_t>(item); }
    std::array<bool, ITEMS> FChecked{};
    std::array<bool, ITEMS> FEnabled{};
    std::array<std::string, ITEMS> FCaptions;
};

class TStatusTexts : public IStatusBar {
public:
    void SetPanelText(int panel, const std::string& text) override { FTexts.at(panel) = text; }
    void SetPanelWidth(int panel, int width) override { FWidths.at(panel) = width; }
    [[nodiscard]] int ClientWidth() const override { return FClientWidth; }
    void ShowNote(const std::string& text) override { Notes.push_back(text); }

    [[nodiscard]] const std::string& Text(int panel) const { return FTexts.at(panel); }
    [[nodiscard]] int Width(int panel) const { return FWidths.at(panel); }
    void SetClientWidth(int width) { FClientWidth = width; }
    std::vector<std::string> Notes;

private:
    std::array<std::string, PANEL_SLOTS> FTexts;
    std::array<int, PANEL_SLOTS> FWidths{350, 120, 220, 0, 0};
    int FClientWidth = 0;
};
