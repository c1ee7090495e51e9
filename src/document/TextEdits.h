// How a new text for a decoded text field changes the file. A text of a fixed width is written over the
// old one in place, padded with zero bytes, and refused when it is longer; a text that runs to the end of
// its chunk takes the room it needs, the chunk's size and every size around it changing with it, and keeps
// the bytes before it as they are. Texts are typed in UTF-8 and written in the field's own encoding:
// Latin-1 (a character beyond it is refused) or UTF-8.
#pragma once

#include "ChunkDocument.h"
#include "FieldDecoder.h"
#include "StructureEdits.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Why the decoded field Info takes no new text: it is no text, or a text after its count (a MARK's name,
// a COMT's text), whose count would have to change with it. Nothing for a text field that takes one.
[[nodiscard]] std::optional<std::string> TextEditRefusal(const TChunkDocument& document,
                                                         const TChunkInfo& info);
// Whether the text field Info has a fixed width, so that a new text is written in place (PlanFixedText);
// a text to its chunk's end changes the chunk's size (PlanTextEdit).
[[nodiscard]] bool IsFixedWidthText(const TChunkDocument& document, const TChunkInfo& info);

// A text of fixed width in place: the field's bytes as the file holds them, and the new text with zeros
// after it. Info is a decoded field; Text the new text in UTF-8.
struct TFixedTextPlan {
    std::optional<TByteReplacement> Change;
    std::string Refusal; // why there is none
};
[[nodiscard]] TFixedTextPlan PlanFixedText(const TChunkDocument& document, const TChunkInfo& info,
                                           std::string_view text);

// A text to the end of its chunk: Info is a decoded field of Chunk; Text the new text in UTF-8. The text
// is followed by a zero byte when the old one was, or when the chunk is one of the texts of a LIST INFO,
// which readers take as zero-terminated. A text of fixed width is refused: it goes in place.
[[nodiscard]] TStructurePlan PlanTextEdit(const TChunkDocument& document, std::size_t chunk,
                                          const TChunkInfo& info, std::string_view text);
