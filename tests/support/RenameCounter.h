// Counts the files put in place by a rename in a directory: how often a save replaced its file.
#pragma once

#include <string>

class TRenameCounter {
public:
    // Counts from now on the renames of files in Dir, to a name in Dir or elsewhere.
    explicit TRenameCounter(const std::string& dir);
    ~TRenameCounter();
    TRenameCounter(const TRenameCounter&) = delete;
    TRenameCounter& operator=(const TRenameCounter&) = delete;

    // The renames since the last call (since creation for the first).
    int Count();

private:
    int FHandle;
};
