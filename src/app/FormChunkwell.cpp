#include "FormChunkwell.h"

#include "ErrorReport.h"
#include "KsFormat.h"
#include "KsIdMap.h"
#include "KsMsgBox.h"
#include "KsPath.h"
#include "KsText.h"
#include "ProgressRun.h"

#include <exception>
#include <optional>
#include <utility>

namespace {

std::string ScanErrorText(const std::string& path, const std::string& message) {
    return "The following error occured during chunk scanning of this file:\r\n\"" + path + "\"\r\n\r\n\"" +
           message + "\"";
}

std::string ScanCancelledText(const std::string& path, std::size_t chunksListed) {
    return Format("The scan of this file was cancelled:\r\n\"%s\"\r\n\r\nThe tree shows the %u chunks found "
                  "before it stopped. Reanalyse File (F5) scans it again.",
                  {path, std::uint64_t{chunksListed}});
}

// Ends a batch of tree changes also when an error leaves the rebuild.
class TUpdateBatch {
public:
    explicit TUpdateBatch(TTreeStore& tree) : FTree(tree) { FTree.BeginUpdate(); }
    ~TUpdateBatch() { FTree.EndUpdate(); }
    TUpdateBatch(const TUpdateBatch&) = delete;
    TUpdateBatch& operator=(const TUpdateBatch&) = delete;

private:
    TTreeStore& FTree;
};

} // namespace

std::uint8_t ChunkImage(const TRiffChunk& chunk) {
    if (IsSizeMarked(chunk))
        return chunk.IsContainer() ? IMAGE_SIZE_MARKED_CONTAINER : IMAGE_SIZE_MARKED_CHUNK;
    return chunk.IsContainer() ? IMAGE_CONTAINER : chunk.IsValid() ? IMAGE_CHUNK : IMAGE_INVALID_CHUNK;
}

TFormChunkwell::TFormChunkwell(TTreeStore& tree, IStatusBar& status, IMenu& menu, std::string definitionsDir)
    : FDocument(std::move(definitionsDir)), Chunk_Tree(tree), Main_Status(status), Menu(menu) {
    CopyScanOptions();
    Chunk_Tree.SetChunkLabelSource(this);
}

void TFormChunkwell::CopyScanOptions() {
    FDocument.SetScanOptions({Menu.Checked(TMenuItem::BigEndian1), Menu.Checked(TMenuItem::OddChunkPadding1),
                              Menu.Checked(TMenuItem::LenientSizes1)});
}

std::optional<TFileForm> TFormChunkwell::DetectByteOrder(const std::string& path) {
    if (!Menu.Checked(TMenuItem::DetectByteOrder1))
        return std::nullopt;
    Main_Status.SetPanelText(PANEL_FORM, "");
    std::optional<TFileForm> form = FDocument.DetectForm(path);
    if (!form)
        return std::nullopt;
    Menu.SetChecked(TMenuItem::BigEndian1, form->BigEndian);
    Menu.SetChecked(TMenuItem::OddChunkPadding1, form->OddPadding);
    CopyScanOptions();
    Main_Status.SetPanelText(PANEL_FORM, "Detected " + FileFormText(*form));
    return form;
}

TFormChunkwell::~TFormChunkwell() {
    Chunk_Tree.SetChunkLabelSource(nullptr);
}

void TFormChunkwell::AppendChunkLabel(std::string& out, std::int32_t tag, std::string_view name) const {
    const TNodeRef ref = TNodeRef::OfTag(tag);
    const TChunkList& chunks = FDocument.Chunks();
    if (ref.Kind == TNodeKind::Chunk && ref.Index < chunks.size())
        ::AppendChunkLabel(out, chunks[ref.Index], chunks.LongSize(chunks[ref.Index]), name);
}

void TFormChunkwell::AppendFieldLabel(std::string& out, std::int32_t tag) const {
    const TNodeRef ref = TNodeRef::OfTag(tag);
    if (ref.Kind == TNodeKind::Field && ref.Index < ChunkInfos.size())
        AppendFieldLabel(out, ChunkInfos[ref.Index]);
}

void TFormChunkwell::AppendFieldLabel(std::string& out, const TChunkInfo& info) const {
    FDocument.AppendFieldLabel(out, info);
}

bool TFormChunkwell::OpenRiffFile(const std::string& path, bool showNotices) {
    FScanCancelled = false;
    try {
        ScanAndBuild(path, showNotices);
        return true;
    } catch (const TScanCancelled&) {
        FScanCancelled = true;
        if (!FTreeShowsList)
            ShowScannedPart();
        MsgBox(ScanCancelledText(path, FDocument.Chunks().size()), "Scan Cancelled", MB_ICONINFORMATION);
        return false;
    } catch (const std::exception& error) {
        MsgBox(ScanErrorText(path, ScanFailureText(error, FDocument.Chunks().size())), "RIFF Scan Error",
               MB_ICONERROR);
        if (!FTreeShowsList)
            ShowScannedPart();
        return false;
    }
}

void TFormChunkwell::ShowScannedPart() {
    // The tree still shows the previous file, but its tags would now index the new, partial list. A user
    // looking for where the file breaks is served best by the chunks found up to the failure, so the tree
    // is rebuilt from them. Should that fail too before the tree was cleared, nothing is kept that a tag
    // could reach.
    try {
        ShowChunkCount();
        // The scan error was shown; size notices about a list cut short would only hide it.
        BuildChunkTree(false);
    } catch (const std::exception&) {
        if (!FTreeShowsList) {
            FDocument.Chunks().clear();
            ChunkInfos.clear();
            FChunkNodes.clear();
            Chunk_Tree.Clear();
            FTreeShowsList = true;
        }
    }
}

void TFormChunkwell::ShowChunkCount() {
    Main_Status.SetPanelText(PANEL_COUNT, ChunkCountText(FDocument.Chunks().size()));
}

void TFormChunkwell::ScanAndBuild(const std::string& path, bool showNotices) {
    Main_Status.SetPanelText(PANEL_PATH, path);
    // Taken before the progress begins, which names the file being read.
    CurrentFileName = path;
    FTreeShowsList = false;
    {
        TProgressRun run(FProgress, "Scanning", FileSizeByName(path).value_or(0));
        ChunkReader->FProgress = nullptr;
        if (FProgress)
            ChunkReader->FProgress = [this](std::uint64_t offset) { return FProgress->Step(offset); };
        FDocument.Scan(path);
    }
    ShowChunkCount();
    BuildChunkTree(showNotices);
    WarnOfOversizedDefinitions();
}

void TFormChunkwell::WarnOfOversizedDefinitions() {
    const auto warn = [](bool tooLarge, bool& warned, const char* name) {
        if (tooLarge && !warned)
            ShowMessage(OversizedDefinitionsMessage(name));
        warned = tooLarge;
    };
    warn(FDocument.DefinitionsTooLarge(), FWarnedDefinitionsTooLarge, "RiffDef.ini");
    warn(FDocument.LayoutsTooLarge(), FWarnedLayoutsTooLarge, "KnownChunks.ini");
}

void TFormChunkwell::KeepExpandedBranches() {
    // The nodes' tags index the list only while the tree shows it.
    if (FTreeShowsList)
        FKeptBranches = TExpandedBranches(Chunk_Tree, FDocument.Chunks(),
                                          [this](std::size_t chunk) { return ChunkNode(chunk); });
}

void TFormChunkwell::BuildChunkTree(bool showNotices) {
    const TExpandedBranches kept = std::exchange(FKeptBranches, {});
    const std::optional<std::uint64_t> fileSize = FileSizeByName(CurrentFileName);
    const std::uint64_t shownSize = fileSize.value_or(UNREADABLE_SIZE);
    const TChunkList& chunks = FDocument.Chunks();
    // One open of the file serves the decoding of all chunks; it is closed before the rebuild returns.
    TFieldPass fields(FDocument, Menu.Checked(TMenuItem::AnalyseChunkData1),
                      Menu.Checked(TMenuItem::BigEndian1));
    bool cancelled = false;
    // Showing the tree built (the view's layout of every row in view, after the batch) takes a while of
    // its own on a large file: it is told as the last piece, so that the progress does not stand at the
    // end of the building meanwhile.
    std::optional<TProgressRun> showing;
    {
        TUpdateBatch batch(Chunk_Tree);
        Chunk_Tree.Clear();
        FChunkNodes.clear();
        FTreeShowsList = true;
        Chunk_Tree.Reserve(chunks.size() + 1 + fields.FieldCount());
        FChunkNodes.reserve(chunks.size());
        const TNodeId root = Chunk_Tree.AddObject(RootLabel(CurrentFileName, shownSize), ROOT_TAG);
        Chunk_Tree.SetImages(root, IMAGE_INPUT_FILE);

        TIdMap nameIndexById; // chunks of one ID share one entry of the tree's name table
        TNodeId current = root;
        std::optional<TProgressRun> building(std::in_place, FProgress, "Building the tree", chunks.size());
        for (std::size_t b = 0; b < chunks.size(); ++b) {
            if (FProgress && b % SCAN_PROGRESS_CHUNKS == 0 && b > 0 && !FProgress->Step(b)) {
                // The tree holds the chunks before this one: the list ends there too, as after a scan
                // stopped there.
                FDocument.Chunks().resize(b);
                cancelled = true;
                break;
            }
            const TRiffChunk& chunk = chunks[b];
            while (static_cast<std::int64_t>(Chunk_Tree.Level(current)) > std::int64_t{chunk.Level})
                current = Chunk_Tree.Parent(current);

            const char(&nameKey)[4] = chunk.IsContainer() ? chunk.SubID : chunk.ID;
            const std::uint32_t key = TIdMap::KeyOf(nameKey);
            std::optional<std::uint32_t> nameIndex = nameIndexById.Find(key);
            if (!nameIndex) {
                nameIndex = Chunk_Tree.AddName(std::string(ChunkReader->ChunkName(IdText(nameKey))));
                nameIndexById.Store(key, *nameIndex);
            }
            current = Chunk_Tree.AddChunkObject(current, TNodeRef::ChunkTag(b), *nameIndex);
            FChunkNodes.push_back(current);
            Chunk_Tree.SetImages(current, ChunkImage(chunk));
            if (kept.Holds(chunk))
                Chunk_Tree.Expand(current, false);
            const TNodeId node = current;
            // A size read other than from the header matters more to the user than the decoding.
            if (fields.Decode(b, [&](std::size_t i) { AddFieldNode(node, i); }) && !IsSizeMarked(chunk))
                Chunk_Tree.SetImages(node, IMAGE_DECODED_CHUNK);
        }

        // The building is told to its end; a stop asked for then stops the work as one asked before.
        if (!cancelled && FProgress && !chunks.empty() && !FProgress->Step(chunks.size()))
            cancelled = true;
        building.reset();
        Chunk_Tree.Select(root);
        Chunk_Tree.Expand(root, false);
        if (Chunk_Tree.Count(root) == 1)
            Chunk_Tree.Expand(Chunk_Tree.GetNodeFromIndex(1), false);
        if (!cancelled)
            showing.emplace(FProgress, "Showing the tree", 0);
    }
    showing.reset();
    if (cancelled) {
        ShowChunkCount();
        throw TScanCancelled();
    }
    const TChunkTotals totals = FDocument.Totals();
    FTotalChunkSize = totals.Size;
    Main_Status.SetPanelText(PANEL_TOTAL, TotalChunkSizeText(FTotalChunkSize, FGrouping));
    // A form read alone is judged by its own bytes, not by the file's around it.
    const auto& range = FDocument.ScanRange();
    const std::optional<std::uint64_t> judgedSize =
        range ? std::optional(range->second - range->first) : fileSize;
    if (showNotices)
        for (const TMessage& notice : FDocument.SizeNotices(totals, judgedSize, FGrouping))
            ShowMessage(notice);
}

void TFormChunkwell::AddFieldNode(TNodeId node, std::size_t field) {
    const TNodeId added = Chunk_Tree.AddFieldObject(node, TNodeRef::FieldTag(field));
    Chunk_Tree.SetImages(added, IMAGE_FIELD);
}

TNodeId TFormChunkwell::ChunkNode(std::size_t chunk) const {
    if (chunk >= FChunkNodes.size())
        return NO_NODE;
    // The tree may have been emptied or replaced since the rebuild.
    const TNodeId node = FChunkNodes[chunk];
    return Chunk_Tree.Holds(node) && Chunk_Tree.Data(node) == TNodeRef::ChunkTag(chunk) ? node : NO_NODE;
}

TRiffChunk* TFormChunkwell::ChunkAt(std::uint32_t index) {
    const TNodeId node = Chunk_Tree.GetNodeFromIndex(index);
    if (node == NO_NODE)
        return nullptr;
    const TNodeRef ref = TNodeRef::OfTag(Chunk_Tree.Data(node));
    return ref.Kind == TNodeKind::Chunk && ref.Index < FDocument.Chunks().size()
               ? &FDocument.Chunks()[ref.Index]
               : nullptr;
}

TChunkInfo* TFormChunkwell::ChunkInfoAt(std::uint32_t index) {
    const TNodeId node = Chunk_Tree.GetNodeFromIndex(index);
    if (node == NO_NODE)
        return nullptr;
    const TNodeRef ref = TNodeRef::OfTag(Chunk_Tree.Data(node));
    return ref.Kind == TNodeKind::Field && ref.Index < ChunkInfos.size() ? &ChunkInfos[ref.Index] : nullptr;
}

std::optional<std::uint64_t> TFormChunkwell::SelectedOffset() {
    const TNodeId selected = Chunk_Tree.Selected();
    if (selected == NO_NODE || Chunk_Tree.Level(selected) == 0)
        return std::nullopt;
    const std::uint32_t index = Chunk_Tree.AbsoluteIndex(selected);
    if (const TRiffChunk* chunk = ChunkAt(index))
        return chunk->Offset;
    if (const TChunkInfo* info = ChunkInfoAt(index))
        return info->Offset;
    return std::nullopt;
}

bool TFormChunkwell::AnalyseChunk(const TRiffChunk& chunk, TNodeId node) {
    const bool decoded = FDocument.DecodeChunkFields(chunk, Menu.Checked(TMenuItem::BigEndian1),
                                                     [&](std::size_t i) { AddFieldNode(node, i); });
    if (decoded && !IsSizeMarked(chunk))
        Chunk_Tree.SetImages(node, IMAGE_DECODED_CHUNK);
    return decoded;
}

TWriteOutcome TFormChunkwell::WriteChunkInfo(const TChunkInfo& asRead, const TChunkInfo& edited) {
    return FDocument.WriteChunkInfo(asRead, edited, Menu.Checked(TMenuItem::BigEndian1));
}
