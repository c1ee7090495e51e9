// The bytes of the file a scan walks, as the walk and the repair reading (RepairReader.h) look at them.
#pragma once

#include "KsFile.h"

#include <cstdint>
#include <cstring>

class TScanBytes {
public:
    explicit TScanBytes(TBinaryFile& file) : FFile(file) {}

    // The twelve bytes at Start, those past the end of the file zero; valid until the next call. Asked
    // for the place it read last, it reads nothing.
    [[nodiscard]] const std::uint8_t* Header(std::uint64_t start) {
        if (start != FHeaderAt) {
            // A local: the seek's call cannot change it, so the read does not load the file's place again.
            TBinaryFile& file = FFile;
            std::memset(FHeader, 0, sizeof FHeader);
            SeekBinaryFile(file, start);
            ReadBlock(file, sizeof FHeader, FHeader);
            FHeaderAt = start;
        }
        return FHeader;
    }
    // Reads up to Count bytes at At into Buffer; fewer at the end of the file.
    std::uint32_t Read(std::uint64_t at, std::uint32_t count, std::uint8_t* buffer) {
        SeekBinaryFile(FFile, at);
        return ReadBlock(FFile, count, buffer);
    }
    // Where a read at or after At, before End, may first see a byte other than zero (KsFile.h).
    [[nodiscard]] std::uint64_t NextDataAt(std::uint64_t at, std::uint64_t end) const {
        return ::NextDataAt(FFile, at, end);
    }
    // Forgets the header read last: a new scan may read other bytes (another file, other patches).
    void Forget() { FHeaderAt = UINT64_MAX; }

private:
    TBinaryFile& FFile;
    std::uint64_t FHeaderAt = UINT64_MAX;
    std::uint8_t FHeader[12] = {};
};
