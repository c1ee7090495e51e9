#include "RecordSearch.h"

#include "KsText.h"

#include <algorithm>

namespace {

char FoldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

TTextMatcher::TTextMatcher(std::string_view text) {
    FText.reserve(text.size());
    for (char c : text)
        FText.push_back(FoldCase(c));
}

bool TTextMatcher::In(std::string_view label) const {
    return std::search(label.begin(), label.end(), FText.begin(), FText.end(),
                       [](char a, char b) { return FoldCase(a) == b; }) != label.end();
}

std::vector<bool> TTextMatcher::InEach(const std::vector<std::string>& labels) const {
    std::vector<bool> matches(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i)
        matches[i] = In(labels[i]);
    return matches;
}

TRecordMatcher::TRecordMatcher(const TChunkDocument& document, std::string_view text)
    : FDocument(document), FText(text), FDescriptions(FText.InEach(document.FieldDecoder().Descriptions())) {}

bool TRecordMatcher::Chunk(std::size_t index, bool nameShows) {
    const TChunkList& chunks = FDocument.Chunks();
    if (index >= chunks.size())
        return false;
    const TRiffChunk& chunk = chunks[index];
    return Id(chunk.ID) || (chunk.IsContainer() && Id(chunk.SubID)) || nameShows;
}

bool TRecordMatcher::Field(std::size_t index) {
    if (index >= FDocument.ChunkInfos.size())
        return false;
    const TChunkInfo& info = FDocument.ChunkInfos[index];
    if (TFieldDecoder::DescriptionNamesValue(info)) {
        FShown.clear();
        FDocument.FieldDecoder().AppendDescriptionText(FShown, info, *FDocument.ChunkReader);
        if (FText.In(FShown))
            return true;
    } else if (info.Description < FDescriptions.size() && FDescriptions[info.Description]) {
        return true;
    }
    FShown.clear();
    TFieldDecoder::AppendValueText(FShown, info);
    return FText.In(FShown);
}

bool TRecordMatcher::Id(const char (&id)[4]) {
    const std::uint32_t key = TIdMap::KeyOf(id);
    if (const std::optional<std::uint32_t> known = FIds.Find(key))
        return *known != 0;
    const bool matches = FText.In(IdUtf8(id));
    FIds.Store(key, matches ? 1 : 0);
    return matches;
}
