// Forms of [Forms] that start anywhere in a file: in a disk or card image, after garbage, or one after
// another in files joined end to end.
#pragma once

#include "KsProfile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TFoundForm {
    std::uint64_t Offset = 0;
    std::string ID;      // as the file writes it
    std::string SubType; // the four bytes after the size
    // The size field, and the bytes after it up to where the chunks' chain ends (the same two for a
    // whole form).
    std::uint64_t HeaderSize = 0;
    std::uint64_t ChunksSize = 0;
    std::uint64_t ChunkCount = 0;
    // The chain ran into the file's end before the form's size said it would end.
    bool CutShort = false;
};

// The forms that start in the open file Handle whose chunks chain by their sizes, in the order of their
// offsets; nothing when a read fails (errno says why). The file is read in large blocks, never whole.
[[nodiscard]] std::optional<std::vector<TFoundForm>> FindForms(int handle,
                                                               const TProfileSnapshot& definitions);

// FindForms of the forms that start from From up to To, where they may run on past To.
[[nodiscard]] std::optional<std::vector<TFoundForm>>
FindFormsBetween(int handle, const TProfileSnapshot& definitions, std::uint64_t from, std::uint64_t to);

// The form that starts at Offset of Handle, when one starts there and its chunks chain.
[[nodiscard]] std::optional<TFoundForm> FormAt(int handle, const TProfileSnapshot& definitions,
                                               std::uint64_t offset);

// FormAt, its extent ended where another form starts inside it: a file cut short whose next file was
// written over its end, as in a card image or files joined after one was cut.
[[nodiscard]] std::optional<TFoundForm> FormToExtract(int handle, const TProfileSnapshot& definitions,
                                                      std::uint64_t offset);
