#include "ChunkSearch.h"

#include "KsIdMap.h"
#include "KsText.h"

#include <algorithm>
#include <string>

namespace {

char FoldCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

class TTextMatcher {
public:
    explicit TTextMatcher(std::string_view text) {
        FText.reserve(text.size());
        for (char c : text)
            FText.push_back(FoldCase(c));
    }

    [[nodiscard]] bool In(std::string_view label) const {
        return std::search(label.begin(), label.end(), FText.begin(), FText.end(),
                           [](char a, char b) { return FoldCase(a) == b; }) != label.end();
    }

    [[nodiscard]] std::vector<bool> InEach(const std::vector<std::string>& labels) const {
        std::vector<bool> matches(labels.size());
        for (std::size_t i = 0; i < labels.size(); ++i)
            matches[i] = In(labels[i]);
        return matches;
    }

private:
    std::string FText;
};

// Matches the records behind the nodes. What many nodes share (IDs, names, plain descriptions) is
// matched once; only a field's value, and a description that names it, are formatted per field.
class TNodeMatcher {
public:
    TNodeMatcher(const TFormChunkwell& form, const TTreeStore& tree, std::string_view text)
        : FForm(form), FTree(tree), FText(text), FNames(FText.InEach(tree.Names())),
          FDescriptions(FText.InEach(form.FieldDecoder().Descriptions())) {}

    [[nodiscard]] bool Chunk(TNodeId node, std::size_t chunkIndex) {
        const TChunkList& chunks = FForm.ChunkReader->FChunks;
        if (chunkIndex >= chunks.size())
            return false;
        const TRiffChunk& chunk = chunks[chunkIndex];
        const std::optional<std::uint32_t> name = FTree.NameIndex(node);
        return Id(chunk.ID) || (chunk.IsContainer() && Id(chunk.SubID)) ||
               (name && *name < FNames.size() && FNames[*name]);
    }

    [[nodiscard]] bool Field(std::size_t infoIndex) {
        if (infoIndex >= FForm.ChunkInfos.size())
            return false;
        const TChunkInfo& info = FForm.ChunkInfos[infoIndex];
        if (TFieldDecoder::DescriptionNamesValue(info)) {
            FShown.clear();
            FForm.FieldDecoder().AppendDescriptionText(FShown, info, *FForm.ChunkReader);
            if (FText.In(FShown))
                return true;
        } else if (info.Description < FDescriptions.size() && FDescriptions[info.Description]) {
            return true;
        }
        FShown.clear();
        TFieldDecoder::AppendValueText(FShown, info);
        return FText.In(FShown);
    }

private:
    [[nodiscard]] bool Id(const char (&id)[4]) {
        const std::uint32_t key = TIdMap::KeyOf(id);
        if (const std::optional<std::uint32_t> known = FIds.Find(key))
            return *known != 0;
        const bool matches = FText.In(IdUtf8(id));
        FIds.Store(key, matches ? 1 : 0);
        return matches;
    }

    const TFormChunkwell& FForm;
    const TTreeStore& FTree;
    const TTextMatcher FText;
    const std::vector<bool> FNames;        // by name index
    const std::vector<bool> FDescriptions; // by description index; templates are matched per field
    TIdMap FIds;                           // ID -> 1 when it shows the text, 0 when not
    std::string FShown;                    // the text of one field, reused
};

} // namespace

std::vector<std::uint32_t> FindMatchingNodes(const TFormChunkwell& form, const TTreeStore& tree,
                                             std::string_view text) {
    std::vector<std::uint32_t> found;
    if (text.empty())
        return found;
    TNodeMatcher matcher(form, tree, text);
    const std::uint32_t count = tree.ItemsCount();
    for (std::uint32_t index = 0; index < count; ++index) {
        const TNodeId node = tree.GetNodeFromIndex(index);
        const TNodeRef ref = TNodeRef::OfTag(tree.Data(node));
        if (ref.Kind == TNodeKind::Root)
            continue;
        if (ref.Kind == TNodeKind::Field ? matcher.Field(ref.Index) : matcher.Chunk(node, ref.Index))
            found.push_back(index);
    }
    return found;
}
