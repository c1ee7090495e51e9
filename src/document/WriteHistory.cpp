#include "WriteHistory.h"

#include "KsText.h"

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

std::string SubjectId(const char (&id)[4]) {
    std::string text = IdUtf8(id);
    // An ID of blanks alone stays as it is: its subject would read as none.
    const std::size_t end = text.find_last_not_of(' ');
    if (end != std::string::npos)
        text.erase(end + 1);
    return text;
}
