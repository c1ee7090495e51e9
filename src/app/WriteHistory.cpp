#include "WriteHistory.h"

void TWriteHistory::Bind(const std::string& path, const std::optional<TFileIdentity>& identity) {
    if (path == FPath && identity == FIdentity)
        return;
    FPath = path;
    FIdentity = identity;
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
