#include "WriteHistory.h"

void TWriteHistory::Bind(const std::string& path, std::optional<std::uint64_t> size) {
    if (path == FPath && size == FSize)
        return;
    FPath = path;
    FSize = size;
    FRecords.clear();
    FDone = 0;
}

void TWriteHistory::Add(TWriteRecord record) {
    FRecords.resize(FDone);
    FRecords.push_back(std::move(record));
    FDone = FRecords.size();
}

const TWriteRecord* TWriteHistory::UndoRecord() const {
    return FDone > 0 ? &FRecords[FDone - 1] : nullptr;
}

const TWriteRecord* TWriteHistory::RedoRecord() const {
    return FDone < FRecords.size() ? &FRecords[FDone] : nullptr;
}
