#include "Ds64.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint64_t Read64(TBinaryFile& file, bool bigEndian) {
    const std::uint64_t first = ReadValue(file, 4, bigEndian);
    const std::uint64_t second = ReadValue(file, 4, bigEndian);
    return bigEndian ? first << 32 | second : second << 32 | first;
}

} // namespace

std::optional<std::uint64_t> TDs64::SizeFor(const char (&id)[4]) const {
    if (std::memcmp(id, "data", 4) == 0)
        return DataSize;
    for (const TDs64Entry& entry : Table)
        if (std::memcmp(entry.ID, id, 4) == 0)
            return entry.Size;
    return std::nullopt;
}

TDs64 ReadDs64(TBinaryFile& file, std::uint64_t offset, std::uint32_t dataBytes, bool bigEndian,
               std::uint64_t fileSize) {
    TDs64 ds64;
    ds64.Offset = offset;
    if (dataBytes < DS64_MINIMUM_SIZE || offset + 8 + DS64_MINIMUM_SIZE > fileSize)
        return ds64;
    SeekBinaryFile(file, offset + 8);
    ds64.RiffSize = Read64(file, bigEndian);
    ds64.DataSize = Read64(file, bigEndian);
    ds64.SampleCount = Read64(file, bigEndian);
    ds64.TableLength = ReadValue(file, 4, bigEndian);
    const std::uint64_t tableRoom =
        std::min<std::uint64_t>(dataBytes, fileSize - offset - 8) - DS64_MINIMUM_SIZE;
    if (ds64.TableLength > tableRoom / DS64_ENTRY_SIZE || ds64.TableLength > DS64_MAXIMUM_ENTRIES) {
        ds64.Status = TDs64Status::TableTooLong;
        return ds64;
    }
    ds64.Table.resize(ds64.TableLength);
    bool pastFile = ds64.RiffSize > fileSize - 8 || ds64.DataSize > fileSize;
    for (TDs64Entry& entry : ds64.Table) {
        ReadBlock(file, 4, entry.ID);
        entry.Size = Read64(file, bigEndian);
        pastFile = pastFile || entry.Size > fileSize;
    }
    ds64.Status = pastFile ? TDs64Status::PastFile : TDs64Status::Valid;
    return ds64;
}
