// How confirmed texts change a chunk or field record: the rules that the editor dialog and
// chunkwell-edit share. A text that breaks a rule changes nothing and gives the message that says why.
#pragma once

#include "ChunkInfo.h"
#include "LibRiffChunks.h"

#include <optional>
#include <string>
#include <string_view>

// The header texts the user changed (UTF-8); a row left as shown is absent, so its bytes stay as read.
struct THeaderTexts {
    std::optional<std::string> Name;
    std::optional<std::string> Size;
    std::optional<std::string> Subname; // containers only
};

// Sets the changed parts of Chunk from Texts and adds them to Parts (a set of THeaderPart). Returns the
// message when a text is not valid; Chunk and Parts are then unchanged.
[[nodiscard]] std::optional<std::string> ApplyHeaderTexts(TRiffChunk& chunk, const THeaderTexts& texts,
                                                          unsigned& parts);
// Sets Info's value from a Value text. Returns the message when the text is not valid; Info is then
// unchanged.
[[nodiscard]] std::optional<std::string> ApplyValueText(TChunkInfo& info, std::string_view text);

// The four ID bytes of a Name or Subname text: its first four bytes, blanks after a shorter one.
// Nothing when a character cannot stand for one byte.
[[nodiscard]] std::optional<std::string> IdBytesOfText(std::string_view text);
