// Editing through the main window's commands on a real file: the small WAVE with decoded "fmt " fields.
#pragma once

#include "CommandsFixture.h"

#include <utility>
#include <vector>

// The "fmt " layout of the editing tests: seven fields over the chunk's 16 bytes.
inline constexpr char EDIT_LAYOUTS[] =
    "[fmt ]\n0=2\t0\tFormat\n1=2\t0\tChannels\n2=4\t0\tRate\n3=4\t0\tByte Rate\n"
    "4=1\t0\tAlign Low\n5=1\t0\tAlign High\n6=2\t0\tBits\n";

// SmallWave's nodes with fields on: 0 root, 1 RIFF at 0, 2 "fmt " at 12, 3..9 its fields at 20, 22, 24,
// 28, 32, 33, 34, 10 "data" at 36.
inline constexpr std::uint32_t EDIT_NODE_RIFF = 1;
inline constexpr std::uint32_t EDIT_NODE_FMT = 2;
inline constexpr std::uint32_t EDIT_NODE_CHANNELS = 4;
inline constexpr std::uint32_t EDIT_NODE_RATE = 5;
inline constexpr std::uint32_t EDIT_NODE_ALIGN_LOW = 7;
inline constexpr std::uint32_t EDIT_NODE_DATA = 10;

// A row of the dialog and what the user types into it.
using TTyping = std::vector<std::pair<std::size_t, std::string>>;

class EditFixture : public CommandsFixture {
protected:
    void SetUp() override {
        CommandsFixture::SetUp();
        FDir.WriteText("KnownChunks.ini", EDIT_LAYOUTS);
        FMenu.SetChecked(TMenuItem::AnalyseChunkData1, true);
    }

    std::string OpenFile(const std::vector<std::uint8_t>& bytes) {
        FPath = FDir.Write("edit.wav", bytes);
        EditingCommands().FilesDropped({FPath});
        FMessages.clear();
        return FPath;
    }

    // Selects the node at Index and runs Edit Chunk, the user typing into the rows and pressing Write
    // (or Cancel).
    void Edit(std::uint32_t index, const TTyping& typing, int result = MODAL_WRITE) {
        SelectIndex(index);
        FEditors.User = [typing, result](FakeEditorForm& form) {
            for (const auto& [row, text] : typing)
                form.Box(row).Type(text);
            return result;
        };
        EditingCommands().EditChunk_Click();
    }

    std::string Label(std::uint32_t index) const { return FTree.Text(FTree.GetNodeFromIndex(index)); }
    std::vector<std::uint8_t> FileBytes() const { return ReadAllBytes(FPath); }
    // Bytes with the range at Offset replaced.
    static std::vector<std::uint8_t> With(std::vector<std::uint8_t> bytes, std::size_t offset,
                                          const std::vector<std::uint8_t>& replacement) {
        std::copy(replacement.begin(), replacement.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        return bytes;
    }
    // Changes the file behind the program's back.
    void Overwrite(std::size_t offset, const std::vector<std::uint8_t>& replacement) const {
        FDir.Write("edit.wav", With(FileBytes(), offset, replacement));
    }

    std::string FPath;
};
