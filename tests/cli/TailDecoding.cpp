/*
 * Decodes an intact recording and a file rebuilt from its tail with each decoder at hand, and
 * checks that the second output equals the end of the first. The intact file's output gives the
 * bytes per frame, which turn frame counts into byte offsets. The returned count lets a caller
 * tell agreement from nothing having been compared.
 */
#include "TailDecoding.h"

#include "Decoders.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <vector>

std::optional<std::string> SoxSamplesAsEncoded(const TTempDir& dir, const std::string& path) {
    const auto sox = FindProgram("sox");
    if (!sox)
        return std::nullopt;
    const TToolRun run = RunTool(sox->c_str(), dir, {path, "-t", "raw", "-"});
    return run.ExitCode == 0 ? std::optional<std::string>(run.Out) : std::nullopt;
}

int DecodersReadingTheTail(const TTempDir& dir, const std::string& intact, const std::string& rebuilt,
                           std::size_t intactFrames, std::size_t skipped, std::size_t frames) {
    std::vector<TNamedDecoder> decoders = InstalledDecoders();
    decoders.push_back({"sox in the samples' encoding", {".wav", ".aiff", ".aifc"}, SoxSamplesAsEncoded});
    int compared = 0;
    for (const TNamedDecoder& decoder : decoders) {
        const std::optional<std::string> original = decoder.Decode(dir, intact);
        // Python's wave before 3.12 reads no WAVE_FORMAT_EXTENSIBLE; sox dithers 24 bits down to 16.
        if (!Opens(decoder, rebuilt) || !original || decoder.Decode(dir, intact) != original)
            continue;
        const std::optional<std::string> read = decoder.Decode(dir, rebuilt);
        EXPECT_TRUE(read) << decoder.Name;
        // 8000 bytes for 2000 frames make 4 bytes a frame; IntactFrames must not be zero.
        const std::size_t frameBytes = original->size() / intactFrames;
        EXPECT_EQ(original->size(), frameBytes * intactFrames) << decoder.Name;
        if (!read)
            continue;
        EXPECT_EQ(read->size(), frames * frameBytes) << decoder.Name;
        // Compares through the original's last byte, so Skipped plus Frames must equal
        // IntactFrames.
        EXPECT_TRUE(original->compare(skipped * frameBytes, std::string::npos, *read) == 0) << decoder.Name;
        ++compared;
    }
    return compared;
}
