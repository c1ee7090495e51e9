/*
 * Compares an AVI's index and header counts with the frames its movi list holds and returns the
 * differences as problems. ReadAviLayout gathers the frames, then AviCounts pairs each header
 * count with its right value, and the problems leave sorted by file offset.
 */
#include "AviProblems.h"

#include "AviLayout.h"

#include <algorithm>
#include <memory>

std::vector<TChunkProblem> FindAviProblems(const TRiffChunkReader& reader, TBinaryFile& file) {
    std::vector<TChunkProblem> problems;
    const TChunkList& chunks = reader.FChunks;
    if (chunks.empty() || !HasId(chunks[0].SubID, "AVI "))
        return problems;
    const TAviLayoutReading reading = ReadAviLayout(chunks, file, reader.ScannedSize());
    // Without a single frame there is nothing to judge the counts against.
    if (!reading.Layout || reading.Layout->Frames.empty())
        return problems;
    const TAviLayout& layout = *reading.Layout;
    if (!layout.OldIndex)
        AddProblem(problems, chunks, TProblemKind::AviNoIndex, 0, chunks[0].Offset, layout.Frames.size());
    for (const TAviCount& count : AviCounts(layout)) {
        if (count.Field.Value == count.Right)
            continue;
        TChunkProblem& problem =
            AddProblem(problems, chunks, TProblemKind::AviFrameCount,
                       static_cast<std::uint32_t>(count.Field.Chunk), count.Field.Offset, count.Field.Value);
        problem.Expected = count.Right;
        // ProblemWhat opens the text with these words: "strh length of stream 1 is 0, not the
        // count of the frames found".
        problem.Words = std::make_shared<const TNeedWords>(TNeedWords{AviCountText(count), {}});
    }
    // The streams' counts come before the main header's in the list, after it in the file.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const TChunkProblem& a, const TChunkProblem& b) { return a.Offset < b.Offset; });
    return problems;
}
