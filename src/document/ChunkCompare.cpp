#include "ChunkCompare.h"

#include "KsFormat.h"
#include "KsText.h"

#include <cstring>
#include <unordered_map>

namespace {

constexpr std::size_t NONE = SIZE_MAX;
constexpr std::uint32_t COMPARE_BLOCK = 64 * 1024;

// One file's chunks as a tree: each chunk's parent and children (the top-level chunks are the children of
// a root past the list), its place among the siblings of its key, and its match in the other file.
struct TSide {
    const TChunkList& Chunks;
    std::vector<std::size_t> Parent;
    std::vector<std::size_t> First; // per chunk and the root: the index in Items of its first child
    std::vector<std::size_t> Count;
    std::vector<std::size_t> Items;
    std::vector<std::uint32_t> Ordinal;
    std::vector<std::size_t> Match;

    explicit TSide(const TChunkList& chunks)
        : Chunks(chunks), Parent(chunks.size()), First(chunks.size() + 1, 0), Count(chunks.size() + 1, 0),
          Items(chunks.size()), Ordinal(chunks.size(), 0), Match(chunks.size(), NONE) {
        std::vector<std::size_t> open; // the containers around the walk, the innermost last
        for (std::size_t index = 0; index < chunks.size(); ++index) {
            while (!open.empty() && chunks[open.back()].Level >= chunks[index].Level)
                open.pop_back();
            Parent[index] = open.empty() ? Root() : open.back();
            ++Count[Parent[index]];
            open.push_back(index);
        }
        for (std::size_t node = 1; node <= chunks.size(); ++node)
            First[node] = First[node - 1] + Count[node - 1];
        std::vector<std::size_t> filled(chunks.size() + 1, 0);
        for (std::size_t index = 0; index < chunks.size(); ++index)
            Items[First[Parent[index]] + filled[Parent[index]]++] = index;
    }
    [[nodiscard]] std::size_t Root() const { return Chunks.size(); }
    [[nodiscard]] const std::size_t* Begin(std::size_t node) const { return Items.data() + First[node]; }
    [[nodiscard]] const std::size_t* End(std::size_t node) const { return Begin(node) + Count[node]; }
    // The chunks of a scan's list that lie inside a chunk follow it, one level deeper or more.
    [[nodiscard]] std::size_t SubtreeEnd(std::size_t index) const {
        std::size_t end = index + 1;
        while (end < Chunks.size() && Chunks[end].Level > Chunks[index].Level)
            ++end;
        return end;
    }
};

// What a chunk is matched by among its siblings: its ID and, for a container, its sub-type.
std::uint64_t MatchKey(const TRiffChunk& chunk) {
    std::uint32_t id = 0;
    std::uint32_t subId = 0;
    std::memcpy(&id, chunk.ID, 4);
    if (chunk.IsContainer())
        std::memcpy(&subId, chunk.SubID, 4);
    return (std::uint64_t{id} << 32) | subId;
}

std::string PathPart(const TRiffChunk& chunk, std::size_t ordinal) {
    std::string part = IdUtf8(chunk.ID);
    if (chunk.IsContainer()) {
        part.push_back(':');
        part.append(IdUtf8(chunk.SubID));
    }
    if (ordinal > 0) {
        part.push_back('#');
        part.append(std::to_string(ordinal + 1));
    }
    return part;
}

// Reads two ranges block by block and tells where they first differ.
class TDataComparer {
public:
    TDataComparer(const std::string& good, const std::string& file) {
        FGoodOpen = OpenBinaryFile(good, FGood, FILE_MODE_READ);
        FFileOpen = OpenBinaryFile(file, FFile, FILE_MODE_READ);
        FGoodBlock.resize(COMPARE_BLOCK);
        FFileBlock.resize(COMPARE_BLOCK);
    }

    // The first byte of Length where the ranges differ, or nothing when they are alike.
    std::optional<std::uint64_t> FirstDifference(std::uint64_t goodAt, std::uint64_t fileAt,
                                                 std::uint64_t length) {
        if (!FGoodOpen || !FFileOpen)
            return length > 0 ? std::optional<std::uint64_t>(0) : std::nullopt;
        SeekBinaryFile(FGood, goodAt);
        SeekBinaryFile(FFile, fileAt);
        for (std::uint64_t done = 0; done < length;) {
            const auto step =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(COMPARE_BLOCK, length - done));
            const std::uint32_t good = ReadBlock(FGood, step, FGoodBlock.data());
            const std::uint32_t file = ReadBlock(FFile, step, FFileBlock.data());
            const std::uint32_t both = std::min(good, file);
            const auto differ =
                std::mismatch(FGoodBlock.begin(), FGoodBlock.begin() + both, FFileBlock.begin());
            if (differ.first != FGoodBlock.begin() + both)
                return done + static_cast<std::uint64_t>(differ.first - FGoodBlock.begin());
            if (good != step || file != step)
                return done + both; // a file ends before the chunk does
            done += step;
        }
        return std::nullopt;
    }

private:
    TBinaryFile FGood;
    TBinaryFile FFile;
    bool FGoodOpen = false;
    bool FFileOpen = false;
    std::vector<std::uint8_t> FGoodBlock;
    std::vector<std::uint8_t> FFileBlock;
};

// The path shows this many of a chunk's ancestors at most: a crafted file nests a million lists deep,
// and a path per difference must not grow with that.
constexpr std::size_t MAX_PATH_PARTS = 32;

class TComparer {
public:
    TComparer(const TChunkDocument& good, const TChunkDocument& file)
        : FGood(good), FFile(file), FGoodSide(good.Chunks()), FFileSide(file.Chunks()),
          FData(good.CurrentFileName, file.CurrentFileName) {
        FResult.GoodRow.assign(FGoodSide.Chunks.size(), NONE);
        FResult.FileRow.assign(FFileSide.Chunks.size(), NONE);
    }

    TComparison Run() {
        MatchAll();
        ListRows();
        return std::move(FResult);
    }

private:
    // Pairs the children of every matched pair, from the roots down, by key and place among the key's
    // siblings; without recursion, since the nesting may be as deep as the file is long.
    void MatchAll() {
        std::vector<std::pair<std::size_t, std::size_t>> work{{FGoodSide.Root(), FFileSide.Root()}};
        while (!work.empty()) {
            const auto [goodNode, fileNode] = work.back();
            work.pop_back();
            const auto goodByKey = Group(FGoodSide, goodNode);
            for (const auto& [key, files] : Group(FFileSide, fileNode)) {
                const auto goods = goodByKey.find(key);
                if (goods != goodByKey.end())
                    PairGroup(goods->second, files, work);
            }
        }
    }

    // A node's children by key, each in file order, with their places among the key's siblings.
    static std::unordered_map<std::uint64_t, std::vector<std::size_t>> Group(TSide& side, std::size_t node) {
        std::unordered_map<std::uint64_t, std::vector<std::size_t>> byKey;
        for (const std::size_t* child = side.Begin(node); child != side.End(node); ++child) {
            std::vector<std::size_t>& same = byKey[MatchKey(side.Chunks[*child])];
            side.Ordinal[*child] = static_cast<std::uint32_t>(same.size());
            same.push_back(*child);
        }
        return byKey;
    }

    // Pairs the siblings of one key by their places. Where one file has more of them, a chunk deleted
    // or inserted among them would shift every place after it: the pairs of the same size are taken from
    // the start and from the end first, and the places pair only the chunks between.
    void PairGroup(const std::vector<std::size_t>& goods, const std::vector<std::size_t>& files,
                   std::vector<std::pair<std::size_t, std::size_t>>& work) {
        const std::size_t both = std::min(goods.size(), files.size());
        std::size_t suffix = 0;
        if (goods.size() != files.size()) {
            std::size_t prefix = 0;
            while (prefix < both && SameSize(goods[prefix], files[prefix]))
                ++prefix;
            while (suffix < both - prefix &&
                   SameSize(goods[goods.size() - 1 - suffix], files[files.size() - 1 - suffix]))
                ++suffix;
        }
        for (std::size_t i = 0; i < both - suffix; ++i)
            Match(goods[i], files[i], work);
        for (std::size_t j = 0; j < suffix; ++j)
            Match(goods[goods.size() - 1 - j], files[files.size() - 1 - j], work);
    }

    [[nodiscard]] bool SameSize(std::size_t good, std::size_t file) const {
        return FGoodSide.Chunks.LongSize(FGoodSide.Chunks[good]) ==
               FFileSide.Chunks.LongSize(FFileSide.Chunks[file]);
    }

    void Match(std::size_t good, std::size_t file, std::vector<std::pair<std::size_t, std::size_t>>& work) {
        FGoodSide.Match[good] = file;
        FFileSide.Match[file] = good;
        if (Entered(FGoodSide.Chunks[good]) && Entered(FFileSide.Chunks[file]))
            work.emplace_back(good, file);
    }

    [[nodiscard]] static bool Entered(const TRiffChunk& chunk) {
        return chunk.IsContainer() && !chunk.Skip();
    }

    // The rows in tree order: the compared file's children of each matched pair in its order, each
    // missing good child before the first matched one that follows it.
    void ListRows() {
        struct TFrame {
            std::size_t GoodNode;
            std::size_t FileNode;
            const std::size_t* NextFile;
            const std::size_t* NextGood;
        };
        std::vector<TFrame> stack{{FGoodSide.Root(), FFileSide.Root(), FFileSide.Begin(FFileSide.Root()),
                                   FGoodSide.Begin(FGoodSide.Root())}};
        while (!stack.empty()) {
            TFrame& top = stack.back();
            const std::size_t* goodEnd = FGoodSide.End(top.GoodNode);
            if (top.NextFile == FFileSide.End(top.FileNode)) {
                for (; top.NextGood != goodEnd; ++top.NextGood)
                    if (FGoodSide.Match[*top.NextGood] == NONE)
                        OnlyIn(FGoodSide, *top.NextGood);
                stack.pop_back();
                continue;
            }
            const std::size_t file = *top.NextFile++;
            const std::size_t good = FFileSide.Match[file];
            if (good == NONE) {
                OnlyIn(FFileSide, file);
                continue;
            }
            for (; top.NextGood != goodEnd && *top.NextGood <= good; ++top.NextGood)
                if (FGoodSide.Match[*top.NextGood] == NONE)
                    OnlyIn(FGoodSide, *top.NextGood);
            Pair(good, file);
            if (Entered(FGoodSide.Chunks[good]) && Entered(FFileSide.Chunks[file]))
                stack.push_back({good, file, FFileSide.Begin(file), FGoodSide.Begin(good)});
        }
    }

    std::size_t AddRow(std::optional<std::size_t> good, std::optional<std::size_t> file, unsigned marks) {
        const std::size_t row = FResult.Rows.size();
        FResult.Rows.push_back({good, file, marks});
        if (good)
            FResult.GoodRow[*good] = row;
        if (file)
            FResult.FileRow[*file] = row;
        return row;
    }

    [[nodiscard]] bool IsGood(const TSide& side) const { return &side == &FGoodSide; }

    // A chunk without a match and everything inside it: a row each, one line for the whole.
    void OnlyIn(const TSide& side, std::size_t index) {
        const bool good = IsGood(side);
        for (std::size_t inside = index; inside < side.SubtreeEnd(index); ++inside)
            AddRow(good ? std::optional<std::size_t>(inside) : std::nullopt,
                   good ? std::nullopt : std::optional<std::size_t>(inside), COMPARE_ONLY);
        TChunkDifference difference;
        difference.Kind = good ? TDifferenceKind::Missing : TDifferenceKind::Extra;
        difference.Path = PathOf(side, index);
        (good ? difference.GoodOffset : difference.FileOffset) = side.Chunks[index].Offset;
        FResult.Differences.push_back(std::move(difference));
    }

    [[nodiscard]] static std::string PathOf(const TSide& side, std::size_t index) {
        std::vector<std::string> parts;
        std::size_t node = index;
        for (; node != side.Root() && parts.size() < MAX_PATH_PARTS; node = side.Parent[node])
            parts.push_back(PathPart(side.Chunks[node], side.Ordinal[node]));
        std::string path = node != side.Root() ? ".../" : "";
        for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
            if (part != parts.rbegin())
                path.push_back('/');
            path.append(*part);
        }
        return path;
    }

    TChunkDifference PairDifference(TDifferenceKind kind, std::size_t good, std::size_t file) const {
        TChunkDifference difference;
        difference.Kind = kind;
        difference.Path = PathOf(FFileSide, file);
        difference.GoodOffset = FGoodSide.Chunks[good].Offset;
        difference.FileOffset = FFileSide.Chunks[file].Offset;
        return difference;
    }

    void Pair(std::size_t good, std::size_t file) {
        const TRiffChunk& a = FGoodSide.Chunks[good];
        const TRiffChunk& b = FFileSide.Chunks[file];
        const std::size_t row = AddRow(good, file, COMPARE_SAME);
        unsigned marks = COMPARE_SAME;
        const std::uint64_t goodSize = FGoodSide.Chunks.LongSize(a);
        const std::uint64_t fileSize = FFileSide.Chunks.LongSize(b);
        if (goodSize != fileSize || a.WalkSize() != b.WalkSize()) {
            marks |= COMPARE_SIZE;
            TChunkDifference difference = PairDifference(TDifferenceKind::Size, good, file);
            difference.GoodSize = goodSize;
            difference.FileSize = fileSize;
            difference.GoodRead = a.WalkSize();
            difference.FileRead = b.WalkSize();
            FResult.Differences.push_back(std::move(difference));
        }
        if (!Entered(a) || !Entered(b)) {
            // The data bytes both chunks have; a size that differs is told already.
            const std::uint64_t length = std::min(a.WalkSize(), b.WalkSize());
            if (const auto differ = FData.FirstDifference(a.Offset + 8, b.Offset + 8, length)) {
                marks |= COMPARE_BYTES;
                TChunkDifference difference = PairDifference(TDifferenceKind::Bytes, good, file);
                difference.FirstByte = *differ;
                FResult.Differences.push_back(std::move(difference));
            }
        }
        if (CompareFields(good, file))
            marks |= COMPARE_FIELDS;
        FResult.Rows[row].Marks = marks;
    }

    // Tells each decoded field whose value differs; true when one does.
    bool CompareFields(std::size_t good, std::size_t file) {
        const TFieldSpan goodFields = FGood.FieldsOf(good);
        const TFieldSpan fileFields = FFile.FieldsOf(file);
        bool differs = false;
        for (std::uint32_t i = 0; i < std::min(goodFields.Count, fileFields.Count); ++i) {
            const TChunkInfo& a = FGood.ChunkInfos[goodFields.First + i];
            const TChunkInfo& b = FFile.ChunkInfos[fileFields.First + i];
            if (FGood.FieldDecoder().SameValue(a, FFile.FieldDecoder(), b))
                continue;
            differs = true;
            TChunkDifference difference = PairDifference(TDifferenceKind::Field, good, file);
            // As the tree names it: a repeated field with its repeat and number, a codec's name filled in.
            FGood.FieldDecoder().AppendDescriptionText(difference.Field, a, *FGood.ChunkReader);
            FGood.FieldDecoder().AppendValueText(difference.GoodValue, a);
            FFile.FieldDecoder().AppendValueText(difference.FileValue, b);
            FResult.Differences.push_back(std::move(difference));
        }
        return differs;
    }

    const TChunkDocument& FGood;
    const TChunkDocument& FFile;
    TSide FGoodSide;
    TSide FFileSide;
    TDataComparer FData;
    TComparison FResult;
};

std::string OffsetOrDash(const std::optional<std::uint64_t>& offset) {
    return offset ? Format("0x%.8x", {*offset}) : std::string("-");
}

} // namespace

TComparison CompareDocuments(const TChunkDocument& good, const TChunkDocument& file) {
    return TComparer(good, file).Run();
}

std::string DifferenceText(const TChunkDifference& difference) {
    std::string what;
    switch (difference.Kind) {
    case TDifferenceKind::Missing:
        what = "missing";
        break;
    case TDifferenceKind::Extra:
        what = "extra";
        break;
    case TDifferenceKind::Size:
        what = Format("size %u -> %u", {difference.GoodSize, difference.FileSize});
        if (difference.GoodRead != difference.GoodSize || difference.FileRead != difference.FileSize)
            what += Format(" (read %u -> %u)", {difference.GoodRead, difference.FileRead});
        break;
    case TDifferenceKind::Bytes:
        what = Format("data differ from byte %u", {difference.FirstByte});
        break;
    case TDifferenceKind::Field:
        what = "field \"" + difference.Field + "\" " + difference.GoodValue + " -> " + difference.FileValue;
        break;
    }
    return difference.Path + "  " + OffsetOrDash(difference.GoodOffset) + "  " +
           OffsetOrDash(difference.FileOffset) + "  " + what;
}
