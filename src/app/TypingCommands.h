// Overwriting bytes in place by typing in the hex pane. Two hexadecimal digits make a byte, or one
// Latin-1 character does; each byte is written as soon as it is complete, through the scanner's one
// write path, and the cursor moves on. A run of typing (bytes typed one after another, the cursor moved
// by nothing else) is one entry of the write history, named after its first byte. A byte of a chunk's
// header is typed over only once the user has said Yes to it, once for the run, and the tree is rescanned
// when such a run ends: a size typed digit by digit raises its notices once. Nothing is written at or
// past the end of the file as scanned, so the file's length never changes.
#pragma once

#include "ByteTyping.h"

#include <cstdint>
#include <functional>
#include <optional>

class TChunkDocument;
class TEditCommands;
class TOffsetIndex;

inline constexpr char OVERWRITE_HEADER_CAPTION[] = "Overwrite Header";

class TTypingCommands : public IByteTyping {
public:
    // Run: the command boundary each call goes through, which reports an error a step lets escape.
    // Offsets: the open document's, for the tree on show; Edits tells of refused writes and shows the
    // written bytes.
    TTypingCommands(TChunkDocument& document, TOffsetIndex& offsets, TEditCommands& edits,
                    std::function<void(const std::function<void()>&)> run);

    TTypedResult TypeHexDigit(std::uint64_t offset, char digit) override;
    TTypedResult TypeCharacter(std::uint64_t offset, char32_t character) override;
    void EndRun() override;
    [[nodiscard]] std::optional<THalfByte> PendingDigit() const override;

private:
    struct TTypedRun {
        std::uint64_t Next = 0;         // where the next byte continues the run
        bool Recorded = false;          // the last history entry holds the run's bytes
        bool Changed = false;           // a byte written differed from the one it replaced
        bool HeaderConfirmed = false;   // the user said Yes to typing over header bytes
        bool RescanAtEnd = false;       // the scan reads bytes the run has typed over
        std::uint64_t HistoryState = 0; // the history's Changes() as the run left it
    };
    struct TPendingDigit {
        THalfByte Digit;
        std::uint64_t HistoryState = 0;
    };

    // Starts a run at Offset, or goes on with the one that reached it; false, the run ended, at or past
    // the end of the file and on a header byte the user would not type over.
    bool MayType(std::uint64_t offset);
    // Whether a byte at Offset goes on with the run: it follows the run's last byte, and the history is
    // as the run left it (no undo, redo, other write or other file since).
    [[nodiscard]] bool Continues(std::uint64_t offset) const;
    TTypedResult WriteByte(std::uint64_t offset, std::uint8_t value);
    void EndRunNow();
    [[nodiscard]] std::uint64_t HistoryState() const;

    TChunkDocument& Document;
    TOffsetIndex& Offsets;
    TEditCommands& Edits;
    std::function<void(const std::function<void()>&)> FRunCommand;
    std::optional<TTypedRun> FTypedRun;
    std::optional<TPendingDigit> FPending;
};
