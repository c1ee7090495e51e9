// An AVI's idx1 made anew from the frames of its LIST movi, in file order, and the frame counts of its
// headers (avih, each strh, dmlh) set to the frames found: what a recording that stopped lacks for a
// player to tell its duration and to seek. Keyframes are told from the frames (FrameCoding.h); an entry
// the old index still has keeps its flags. The offsets count as the old index counted them where it has
// entries left, else from the movi list's sub-type, as players read them by default.
//
// Written as a structure edit (StructureEdits.h): the new idx1 goes in place of the old one, whole or
// cut, or after the form's last chunk, and the new version is read back, its index and fields checked,
// before it takes the file's name. No frame byte changes.
#pragma once

#include "ChunkDocument.h"
#include "StructureEdits.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::uint32_t AVI_KEYFRAME = 0x10; // idx1 flags: a keyframe

struct TAviIndexEntry {
    char ID[4] = {};
    std::uint32_t Flags = 0;
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
    bool operator==(const TAviIndexEntry&) const = default;
};

struct TIndexRebuild {
    TStructureEdit Edit;
    std::vector<TAviIndexEntry> Entries;
    std::uint64_t IndexAt = 0; // where the new idx1 starts in the new version
    // The header fields changed: the frame counts, and the header of a last frame cut short, which
    // becomes a JUNK chunk of what is left of it.
    std::vector<TByteReplacement> FieldChanges;
    // What the rebuild does, one line each: the entries, the keyframes per stream, the counts changed.
    std::vector<std::string> Lines;
    // The index and the counts are right already.
    bool NothingToDo = false;
};

struct TIndexRebuildPlan {
    std::optional<TIndexRebuild> Rebuild;
    std::string Refusal;
};

// The rebuild of the document's AVI, from its last (lenient) scan and its file's bytes.
[[nodiscard]] TIndexRebuildPlan PlanIndexRebuild(const TChunkDocument& document);

// The entries of idx1 chunk data.
[[nodiscard]] std::vector<TAviIndexEntry> IndexEntriesOf(const std::vector<std::uint8_t>& data);

// Whether the file at Path holds the rebuild as planned: the chunks where the plan puts them, the new
// idx1's entries and the new header fields.
[[nodiscard]] bool HoldsIndexRebuild(const TChunkDocument& document, const TIndexRebuild& rebuild,
                                     const std::string& path);

// Writes the rebuild over the document's file, or to OutputFile, proven by HoldsIndexRebuild first.
[[nodiscard]] TSpliceResult WriteIndexRebuild(const TChunkDocument& document, const TIndexRebuild& rebuild,
                                              const std::string& outputFile, TSpliceOptions options);
