// Two scanned files held against each other: a broken file against a good one from the same recorder,
// camera or converter. Chunks are matched by their path: from the top, each chunk by its ID (and a
// container's sub-type) and its place among the siblings of the same ID, so a chunk moved among other
// siblings still matches. A matched pair may differ in size, in its data bytes, or in its decoded field
// values; a chunk of one file without a match is missing from the other. Linear in the chunks of both
// files and in the data bytes of the matched leaf chunks.
#pragma once

#include "ChunkDocument.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How a row of the comparison differs, as a set.
enum TCompareMark : unsigned {
    COMPARE_SAME = 0,
    COMPARE_SIZE = 1,   // the sizes the headers mean differ, or the bytes they were read with
    COMPARE_BYTES = 2,  // a leaf's data bytes differ (up to the shorter one's end)
    COMPARE_FIELDS = 4, // a decoded field's value differs
    COMPARE_ONLY = 8,   // the chunk has no match in the other file
};

enum class TDifferenceKind : std::uint8_t { Missing, Extra, Size, Bytes, Field };

// One line of the report: what differs at one path.
struct TChunkDifference {
    TDifferenceKind Kind = TDifferenceKind::Size;
    std::string Path;                        // "RIFF:WAVE/LIST:INFO/INAM", "#2" after the second of an ID
    std::optional<std::uint64_t> GoodOffset; // of the chunk in the good file; none for an extra chunk
    std::optional<std::uint64_t> FileOffset; // in the file compared; none for a missing chunk
    std::uint64_t GoodSize = 0;              // Size: the sizes the headers mean
    std::uint64_t FileSize = 0;
    std::uint64_t GoodRead = 0;  // Size: the bytes each chunk was read with (those of a chunk cut short
    std::uint64_t FileRead = 0;  // or streamed differ from its header's)
    std::uint64_t FirstByte = 0; // Bytes: the first differing data byte, counted from the data's start
    std::string Field;           // Field: the field's description, and its values as shown
    std::string GoodValue;
    std::string FileValue;
};

// One row per chunk of either file, in tree order: the children of a matched pair in the compared
// file's order, each missing chunk before the match that follows it in the good file.
struct TCompareRow {
    std::optional<std::size_t> Good; // index in the good document's chunk list
    std::optional<std::size_t> File; // index in the compared document's chunk list
    unsigned Marks = COMPARE_SAME;
};

struct TComparison {
    std::vector<TCompareRow> Rows;
    std::vector<TChunkDifference> Differences; // in row order
    // The row of each chunk of either file.
    std::vector<std::size_t> GoodRow;
    std::vector<std::size_t> FileRow;

    [[nodiscard]] bool Same() const { return Differences.empty(); }
};

// Compares the chunks of File with those of Good, both as their last scans listed them and with the
// fields of their last decoding passes (none when a document decoded none). Reads the data of matched
// leaf chunks from both files; a file that cannot be read there counts as differing from its first
// byte.
[[nodiscard]] TComparison CompareDocuments(const TChunkDocument& good, const TChunkDocument& file);

// The difference as the tool prints it: path, both offsets ("-" for none) and what differs, such as
// "size 1600 -> 400", "size 800 -> 800 (read 800 -> 400)" for a chunk cut short, "field \"Sample Rate (Hz)\"
// 48000 -> 44100", "data differ from byte 16".
[[nodiscard]] std::string DifferenceText(const TChunkDifference& difference);
