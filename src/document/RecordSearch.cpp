/*
 * Prepares the searched text once, in lower case, and matches it against labels and records.
 * Answers for descriptions are worked out at construction, those for IDs when first met.
 */
#include "RecordSearch.h"

#include "KsText.h"

TTextMatcher::TTextMatcher(std::string_view text) {
    FText.reserve(text.size());
    for (char c : text) {
        FText.push_back(FoldCase(c));
        FAscii = FAscii && static_cast<unsigned char>(c) < 0x80;
    }
}

std::vector<bool> TTextMatcher::InEach(const std::vector<std::string>& labels) const {
    std::vector<bool> matches(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i)
        matches[i] = In(labels[i]);
    return matches;
}

TRecordMatcher::TRecordMatcher(const TChunkDocument& document, std::string_view text)
    : FDocument(document), FText(text), FDescriptions(FText.InEach(document.FieldDecoder().Descriptions())) {}

bool TRecordMatcher::DescriptionOrValueShows(const TChunkInfo& info) {
    // Both tests share this buffer: ValueShows may clear and refill it, so the description has to
    // be searched first.
    FShown.clear();
    FDocument.FieldDecoder().AppendDescriptionText(FShown, info, *FDocument.ChunkReader);
    return FText.In(FShown) || ValueShows(info);
}

bool TRecordMatcher::NewId(std::uint32_t key, const char (&id)[4]) {
    const bool matches = FText.In(IdUtf8(id));
    FIds.Store(key, matches ? 1 : 0);
    return matches;
}
