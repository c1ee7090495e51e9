// How a new text for a decoded text field changes the file. A text of a fixed width is written over the
// old one, padded with zero bytes, and refused when it is longer; a text that runs to the end of its
// chunk takes the room it needs, the chunk's size and every size around it changing with it, and keeps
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
// Info is a decoded field of Chunk; Text the new text in UTF-8. A text to the chunk's end is followed by a
// zero byte when the old one was, or when the chunk is one of the texts of a LIST INFO, which readers take
// as zero-terminated.
[[nodiscard]] TStructurePlan PlanTextEdit(const TChunkDocument& document, std::size_t chunk,
                                          const TChunkInfo& info, std::string_view text);
