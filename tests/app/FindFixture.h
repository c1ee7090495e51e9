// Find and Go to Offset over a small decoded WAVE, with an offset dialog that answers as told.
#pragma once

#include "FindCommands.h"
#include "FormFixture.h"

#include <optional>
#include <string>
#include <vector>

class FakeOffsetDialog : public IOffsetDialog {
public:
    std::optional<std::string> AskOffset(const std::string& text) override {
        Offered.push_back(text);
        return Answer;
    }
    std::optional<std::string> Answer;
    std::vector<std::string> Offered;
};

// The nodes of FindWave, by absolute index.
enum TFindWaveNode : std::uint32_t {
    NODE_ROOT,
    NODE_RIFF,        // RIFF WAVE at 0, named "Wave Audio"
    NODE_FMT,         // "fmt " at 12, named "Format"
    NODE_FORMAT_TAG,  // 20: 1, "Format: PCM"
    NODE_CHANNELS,    // 22: 2
    NODE_SAMPLE_RATE, // 24: 44100
    NODE_BYTE_RATE,   // 28: 176400
    NODE_BLOCK_ALIGN, // 32: 4
    NODE_BITS,        // 34: 16
    NODE_LIST,        // LIST INFO at 36, four bytes (66..69) after its one chunk
    NODE_ISFT,        // ISFT at 48, "Chunkwell" and a pad byte
    NODE_DATA,        // data at 70, named "Sample Data", 100 bytes
};
inline constexpr std::uint64_t FIND_WAVE_SIZE = 178;

class FindFixture : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        FDir.WriteText("KnownChunks.ini", "[fmt ]\n0=2\t11\tFormat: %s\n1=2\t0\tChannels\n"
                                          "2=4\t0\tSample Rate (Hz)\n3=4\t0\tAverage Bytes per Second\n"
                                          "4=2\t0\tBlock Align\n5=2\t0\tBits per Sample\n");
        FMenu.SetChecked(TMenuItem::AnalyseChunkData1, true);
    }

    static std::vector<std::uint8_t> FindWave() {
        const std::string name = "Chunkwell";
        return TChunkBuilder()
            .Begin("RIFF", "WAVE")
            .Chunk("fmt ", {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0})
            .Begin("LIST", "INFO")
            .Chunk("ISFT", std::vector<std::uint8_t>(name.begin(), name.end()))
            .Raw({0, 0, 0, 0})
            .End()
            .Chunk("data", std::vector<std::uint8_t>(100, 0))
            .End()
            .Bytes();
    }

    // The absolute index of the selected node, or -1 when none is selected.
    std::int64_t SelectedIndex() const {
        const TNodeId node = FTree.Selected();
        return node == NO_NODE ? -1 : std::int64_t{FTree.AbsoluteIndex(node)};
    }
    void SelectIndex(std::uint32_t index) { FTree.Select(FTree.GetNodeFromIndex(index)); }

    TFindCommands& Find() {
        if (!FFind)
            FFind = std::make_unique<TFindCommands>(Form(), FTree, FOffsetDialog);
        return *FFind;
    }

    FakeOffsetDialog FOffsetDialog;
    std::unique_ptr<TFindCommands> FFind;
};
