// Writes what the main window would show for a scanned document: the tree as text, or everything as
// JSON.
#pragma once

#include "ChunkDocument.h"
#include "ChunkProblems.h"
#include "KsMsgBox.h"
#include "OutputFormat.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Collects output in a buffer and hands it to a stream in large pieces.
class TOutputSink {
public:
    explicit TOutputSink(std::FILE* stream) : FStream(stream) {}
    ~TOutputSink() { Flush(); }
    TOutputSink(const TOutputSink&) = delete;
    TOutputSink& operator=(const TOutputSink&) = delete;

    std::string& Buffer() { return FBuffer; }
    // Whether the buffer holds enough to be worth handing on.
    [[nodiscard]] bool Large() const { return FBuffer.size() >= (1u << 20); }
    void FlushIfLarge() {
        if (Large())
            Flush();
    }
    void Flush();

private:
    std::FILE* FStream;
    std::string FBuffer;
};

inline constexpr std::uint32_t MAX_INDENTED_LEVEL = 64;

// The tree the main window shows for the document, one node per line: the root first (naming
// ShownPath, or the scanned path when empty: a dump of a copy names the input the user gave), each chunk
// below it, a chunk's decoded fields below the chunk; each line indented by two blanks per tree level.
// Then the count and the total as the status panels show them. Levels beyond MAX_INDENTED_LEVEL are
// indented as that level and the line starts with the level in brackets ("[65] "). Control characters
// show as dots: bytes below 32 and 127, and with Latin-1 text (the document's FileBytes) U+0080..U+009F
// too.
void WriteTreeText(TOutputSink& out, const TChunkDocument& document, const TDigitGrouping& grouping,
                   std::string_view shownPath = {});

// The file, its chunks with their decoded fields, the total and the notices, as one JSON object; the
// form that chose byte order and padding too, when there was one, and the file's problems when given.
// IDs are written in the document's FileBytes.
// A chunk read without the pad byte its odd size calls for has "unpadded":true.
struct TCheckReport;

void WriteJson(TOutputSink& out, const TChunkDocument& document, const std::vector<TMessage>& notices,
               const TCheckReport* check = nullptr);

// Whether the dump in Format holds the scan's notices, as JSON's "notices" do; where it does not, they go
// to standard error as they come.
[[nodiscard]] bool HoldsNotices(TOutputFormat format);
