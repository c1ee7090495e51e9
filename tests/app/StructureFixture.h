// The window's changes of structure on copies of tool-made files: the message boxes answered in turn,
// the bytes built by hand from the fixture's, and the folder looked at for files left behind.
#pragma once

#include "EditFixture.h"
#include "KsFileReplace.h"

#include <cstring>
#include <deque>
#include <filesystem>

// ffmpeg-bext.wav: RIFF (806, WAVE) holding "fmt " (16) at 0x0C, "bext" (602) at 0x24 and "data" (160)
// at 0x286. With the editing layouts its nodes are 0 root, 1 RIFF, 2 "fmt ", 3..9 its fields, 10 "bext",
// 11 "data".
inline constexpr std::uint32_t NODE_BEXT = 10;
inline constexpr std::size_t BEXT_AT = 0x24;
inline constexpr std::size_t BEXT_END = 0x286;

inline std::vector<std::uint8_t> TestDataFile(const std::string& name) {
    return ReadAllBytes(std::string(CHUNKWELL_TEST_DATA_DIR) + "/" + name);
}

// The four bytes of a 32-bit little-endian value.
inline std::vector<std::uint8_t> SizeBytes(std::uint32_t size) {
    return {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
            static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)};
}

// Bytes with a 32-bit little-endian value at Offset.
inline std::vector<std::uint8_t> WithSize(std::vector<std::uint8_t> bytes, std::size_t offset,
                                          std::uint32_t size) {
    const std::vector<std::uint8_t> value = SizeBytes(size);
    std::copy(value.begin(), value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return bytes;
}

inline std::vector<std::uint8_t> Erased(std::vector<std::uint8_t> bytes, std::size_t at, std::size_t end) {
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(end));
    return bytes;
}

inline std::vector<std::uint8_t> Inserted(std::vector<std::uint8_t> bytes, std::size_t at,
                                          const std::vector<std::uint8_t>& added) {
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    return bytes;
}

inline std::vector<std::uint8_t> ChunkBytes(const char (&id)[5], const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes(id, id + 4);
    const std::vector<std::uint8_t> size = SizeBytes(static_cast<std::uint32_t>(data.size()));
    bytes.insert(bytes.end(), size.begin(), size.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

class StructureFixture : public EditFixture {
protected:
    void SetUp() override {
        EditFixture::SetUp();
        // As a first run of the window reads: the rescans after a change raise no size notices.
        FMenu.SetChecked(TMenuItem::LenientSizes1, true);
        // Every box is recorded; a question takes the next of the answers given, OK when none is left.
        SetMsgBoxHandler([this](const TMessage& message) {
            FMessages.push_back(message);
            if (FAnswers.empty())
                return IDOK;
            const int answer = FAnswers.front();
            FAnswers.pop_front();
            return answer;
        });
    }

    // Opens a copy of the fixture Name (its bytes changed by Prepare, when given) as FileName.
    std::vector<std::uint8_t>
    OpenCopy(const std::string& name,
             const std::function<std::vector<std::uint8_t>(std::vector<std::uint8_t>)>& prepare = {},
             const std::string& fileName = "edit.wav") {
        std::vector<std::uint8_t> bytes = TestDataFile(name);
        if (prepare)
            bytes = prepare(std::move(bytes));
        FPath = FDir.Write(fileName, bytes);
        EditingCommands().FilesDropped({FPath});
        FMessages.clear();
        return bytes;
    }

    // The files a new version of the open file left in its folder under a temporary name.
    std::vector<std::string> LeftBehind() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(FDir.Path()))
            if (IsTemporaryBeside(entry.path().filename().string(), FPath))
                names.push_back(entry.path().filename().string());
        return names;
    }

    std::string SelectedLabel() const {
        const TNodeId node = FTree.Selected();
        return node == NO_NODE ? std::string() : FTree.Text(node);
    }
    std::string UndoCaption() const { return FMenu.Caption(TMenuItem::UndoWrite1); }
    std::string RedoCaption() const { return FMenu.Caption(TMenuItem::RedoWrite1); }
    bool CanUndo() const { return FMenu.Enabled(TMenuItem::UndoWrite1); }

    std::deque<int> FAnswers;
};
