// Writes what the main window would show for a scanned file: the tree as text, or everything as JSON.
#pragma once

#include "FormChunkwell.h"
#include "KsMsgBox.h"
#include "PlainWindowParts.h"

#include <cstdio>
#include <string>
#include <vector>

// Collects output in a buffer and hands it to a stream in large pieces.
class TOutputSink {
public:
    explicit TOutputSink(std::FILE* stream) : FStream(stream) {}
    ~TOutputSink() { Flush(); }
    TOutputSink(const TOutputSink&) = delete;
    TOutputSink& operator=(const TOutputSink&) = delete;

    std::string& Buffer() { return FBuffer; }
    void FlushIfLarge() {
        if (FBuffer.size() >= (1u << 20))
            Flush();
    }
    void Flush();

private:
    std::FILE* FStream;
    std::string FBuffer;
};

// One node per line, the root first, each indented by two blanks per tree level; then the count and
// the total as the status panels show them.
void WriteTreeText(TOutputSink& out, const TTreeStore& tree, const TStatusTexts& status);

// The file, its chunks with their decoded fields, the total and the notices, as one JSON object.
void WriteJson(TOutputSink& out, TFormChunkwell& form, const TTreeStore& tree,
               const std::vector<TMessage>& notices);
