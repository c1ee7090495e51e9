// The writes made to the open file, so that each can be taken back and made again. A record of an
// in-place write keeps the bytes it replaced and the bytes it left, and undo or redo writes only over the
// bytes that it expects, so it never overwrites what another program changed meanwhile. A record of a
// change of structure keeps the whole versions before and after it, open though they have no name.
#pragma once

#include "KsFile.h"
#include "KsFileSplice.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Bytes: bytes typed over in the hex pane, from Offset on, as many as the record holds. Structure: a
// change of the file's structure, whose versions before and after the record keeps.
enum class TWriteKind { Header, Field, Bytes, Structure };

// Where a write went, and what it changed there.
struct TWritePlace {
    TWriteKind Kind = TWriteKind::Header;
    // The first byte written; for a change of structure, the chunk it was made on, to select after undo.
    std::uint64_t Offset = 0;
    // The chunk whose header or field was written; for a change of structure, the chunk to select after
    // it is made (again), in the new version.
    std::uint64_t ChunkOffset = 0;
    std::uint32_t FieldPosition = 0; // a field's position among its chunk's fields
    std::string Subject{};           // what the Edit menu names the write by: "Size of data", "Rate"
};

// One of the places a write of several at once changed: the bytes at Offset before and after it.
struct TWritePart {
    std::uint64_t Offset = 0;
    std::vector<std::uint8_t> Before;
    std::vector<std::uint8_t> After;
};

struct TWriteRecord {
    TWritePlace Place;
    std::vector<std::uint8_t> Before;
    std::vector<std::uint8_t> After;
    // A write of several places that undo and redo take as one (the sizes of one Mend Sizes), in the
    // order written; Before and After are then empty, and Place names the whole.
    std::vector<TWritePart> Parts{};
    // A change of structure: the version it replaced and the version it wrote. Undo copies the one back
    // over the file, redo the other; the writes in place made since on either side are taken back (or
    // made again) before, so each version is as it was when the change was made.
    std::shared_ptr<const TKeptVersion> VersionBefore{};
    std::shared_ptr<const TKeptVersion> VersionAfter{};
};

class TWriteHistory {
public:
    // The history belongs to one file as last scanned: another path, another file under the path, or
    // the same file with another size (changed by someone else) empties it.
    void Bind(const std::string& path, const std::optional<TFileIdentity>& identity);
    // The path now leads to a new version that the program wrote itself (a change of structure, its undo
    // or redo), which its write left with Times: the history goes on with it, so the next Bind to it keeps
    // the records.
    void Follow(const TFileIdentity& identity, const TFileTimes& times) {
        FIdentity = identity;
        FTimes = times;
    }
    // The program wrote the file in place, which left it with Times (nothing when they cannot be told).
    void Wrote(const std::optional<TFileTimes>& times) { FTimes = times; }
    // The times the program's own last write left the file with, while the history holds records: a file
    // with other times was changed by another program since.
    [[nodiscard]] const std::optional<TFileTimes>& OwnTimes() const { return FTimes; }
    // A new write; what could have been redone is dropped.
    void Add(TWriteRecord record);
    // Adds a byte written right after the last write's bytes to that write, so that bytes typed in one
    // run are one entry. Only for the last write made while nothing was undone since (Changes() tells
    // the caller that it still is); otherwise nothing changes.
    void ExtendLast(std::uint8_t before, std::uint8_t after);
    // Grows with every change of the history: a write added or extended, undone or redone, or the
    // history emptied.
    [[nodiscard]] std::uint64_t Changes() const { return FChanges; }

    // The write that undo would take back and the one that redo would make again, or null.
    [[nodiscard]] const TWriteRecord* UndoRecord() const;
    [[nodiscard]] const TWriteRecord* RedoRecord() const;
    void Undone() {
        --FDone;
        ++FChanges;
    }
    void Redone() {
        ++FDone;
        ++FChanges;
    }

private:
    std::string FPath;
    std::optional<TFileIdentity> FIdentity;
    std::optional<TFileTimes> FTimes;
    std::vector<TWriteRecord> FRecords;
    std::size_t FDone = 0; // the records before this index are in the file
    std::uint64_t FChanges = 0;
};

// A chunk ID as a write's subject names it: without the blanks that pad a shorter ID ("Size of fmt", not
// "Size of fmt ").
[[nodiscard]] std::string SubjectId(const char (&id)[4]);
