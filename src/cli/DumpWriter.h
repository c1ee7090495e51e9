// Writes what the main window would show for a scanned file: the tree as text, or everything as JSON.
#pragma once

#include "ChunkProblems.h"
#include "FormChunkwell.h"
#include "KsMsgBox.h"
#include "PlainWindowParts.h"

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

// The root line names the scanned path; a dump of a copy names the input the user gave instead.
struct TShownPath {
    std::string_view Scanned;
    std::string_view Shown;
};

inline constexpr std::uint32_t MAX_INDENTED_LEVEL = 64;

// One node per line, the root first, each indented by two blanks per tree level; then the count and
// the total as the status panels show them. Levels beyond MAX_INDENTED_LEVEL are indented as that level
// and the line starts with the level in brackets ("[65] "). Control characters show as dots: bytes below
// 32 and 127, and in labels of Latin-1 text (Bytes, as the tree was built with) U+0080..U+009F too.
void WriteTreeText(TOutputSink& out, const TTreeStore& tree, const TStatusTexts& status,
                   const TShownPath& path = {}, TFileBytes bytes = TFileBytes::Latin1);

// The file, its chunks with their decoded fields, the total and the notices, as one JSON object; the
// form that chose byte order and padding too, when there was one, and the file's problems when given.
// IDs are written in the form's FileBytes.
// A chunk read without the pad byte its odd size calls for has "unpadded":true.
struct TCheckReport;

void WriteJson(TOutputSink& out, TFormChunkwell& form, const TTreeStore& tree,
               const std::vector<TMessage>& notices, const std::optional<TFileForm>& detectedForm = {},
               const TCheckReport* check = nullptr);
