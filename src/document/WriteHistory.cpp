#include "WriteHistory.h"

void TWriteHistory::Bind(const std::string& path, const std::optional<TFileIdentity>& identity) {
    if (path == FPath && identity == FIdentity)
        return;
    FPath = path;
    FIdentity = identity;
    FTimes.reset();
    FRecords.clear();
    FDone = 0;
    ++FChanges;
}

void TWriteHistory::Add(TWriteRecord record) {
    FRecords.resize(FDone);
    FRecords.push_back(std::move(record));
    FDone = FRecords.size();
    ++FChanges;
}

void TWriteHistory::ExtendLast(std::uint8_t before, std::uint8_t after) {
    if (FDone == 0 || FDone != FRecords.size())
        return;
    FRecords.back().Before.push_back(before);
    FRecords.back().After.push_back(after);
    ++FChanges;
}

const TWriteRecord* TWriteHistory::UndoRecord() const {
    return FDone > 0 ? &FRecords[FDone - 1] : nullptr;
}

const TWriteRecord* TWriteHistory::RedoRecord() const {
    return FDone < FRecords.size() ? &FRecords[FDone] : nullptr;
}
