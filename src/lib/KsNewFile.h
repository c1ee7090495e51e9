// The file a replacement writes beside its destination before it takes the destination's name. Unnamed
// (O_TMPFILE) where the folder's file system offers it, so that a write cut short by a kill or a crash
// leaves nothing behind; elsewhere under a temporary name (TemporaryPatternBeside), removed on every way
// out and noted for the signal handlers of KsInterruptedWrites.h.
#pragma once

#include "KsDescriptor.h"

#include <memory>
#include <string>

class TNewFile {
public:
    // Makes the file beside Destination (a path with no link left to follow); Error() tells whether it was.
    explicit TNewFile(std::string destination);
    TNewFile(const TNewFile&) = delete;
    TNewFile& operator=(const TNewFile&) = delete;

    // The system's error number when no file could be made, or 0.
    [[nodiscard]] int Error() const { return FError; }
    [[nodiscard]] int Descriptor() const { return FFd.Get(); }
    // A path that opens the file for reading while it is not yet in place.
    [[nodiscard]] std::string ReadPath() const;
    // Gives the file Destination's name, replacing what it names: the error number, or 0. On an error the
    // file is left unnamed (or under its temporary name, removed when this object goes).
    [[nodiscard]] int Place();
    // Gives the descriptor up to a new owner.
    [[nodiscard]] int Release() { return FFd.Release(); }

private:
    // An unnamed file's name for the moment between its link and its rename.
    [[nodiscard]] int LinkBeside(std::string& name) const;

    std::string FDestination;
    TDescriptor FFd{-1};
    int FError = 0;
    std::unique_ptr<TTemporary> FTemporary; // the named file of a folder that offers no unnamed one
};
