#include "FormChunkwell.h"

#include "ErrorReport.h"
#include "KsFormat.h"
#include "KsIdMap.h"
#include "KsMsgBox.h"
#include "KsPath.h"
#include "KsText.h"

#include <exception>

namespace {

// The value shown for a file whose size cannot be read.
constexpr std::uint64_t UNREADABLE_SIZE = 0xFFFFFFFFu;

std::string ScanErrorText(const std::string& path, const std::string& message) {
    return "The following error occured during chunk scanning of this file:\r\n\"" + path + "\"\r\n\r\n\"" +
           message + "\"";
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

// The size the total and the notices count: what the header means, except that a placeholder means
// "not known", so the bytes read stand for it and a streamed file raises no notice on every open.
std::uint64_t CountedSize(const TChunkList& chunks, const TRiffChunk& chunk) {
    return chunk.SizeSource() == TSizeSource::Placeholder ? chunk.WalkSize() : chunks.LongSize(chunk);
}

} // namespace

std::uint8_t ChunkImage(const TRiffChunk& chunk) {
    if (IsSizeMarked(chunk))
        return chunk.IsContainer() ? IMAGE_SIZE_MARKED_CONTAINER : IMAGE_SIZE_MARKED_CHUNK;
    return chunk.IsContainer() ? IMAGE_CONTAINER : chunk.IsValid() ? IMAGE_CHUNK : IMAGE_INVALID_CHUNK;
}

TFormChunkwell::TFormChunkwell(TTreeStore& tree, IStatusBar& status, IMenu& menu, std::string definitionsDir)
    : Chunk_Tree(tree), Main_Status(status), Menu(menu),
      FDefinitionsDir(definitionsDir.empty() ? DataDir() : std::move(definitionsDir)),
      FFieldDecoder(FDefinitionsDir + "KnownChunks.ini") {
    ChunkReader = std::make_unique<TRiffChunkReader>("", FDefinitionsDir + "RiffDef.ini");
    CopyScanOptions();
    Chunk_Tree.SetChunkLabelSource(this);
}

void TFormChunkwell::CopyScanOptions() {
    ChunkReader->FBigEndian = Menu.Checked(TMenuItem::BigEndian1);
    ChunkReader->FOddPadding = Menu.Checked(TMenuItem::OddChunkPadding1);
    ChunkReader->FLenientSizes = Menu.Checked(TMenuItem::LenientSizes1);
}

std::optional<TFileForm> TFormChunkwell::DetectByteOrder(const std::string& path) {
    if (!Menu.Checked(TMenuItem::DetectByteOrder1))
        return std::nullopt;
    Main_Status.SetPanelText(PANEL_FORM, "");
    const std::optional<std::vector<std::uint8_t>> first = ReadBytesAt(path, 0, 4);
    if (!first)
        return std::nullopt;
    ChunkReader->RefreshDefinitions();
    std::optional<TFileForm> form = FindFileForm(
        *ChunkReader->Definitions(), std::string_view(reinterpret_cast<const char*>(first->data()), 4));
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
    const TChunkList& chunks = ChunkReader->FChunks;
    if (ref.Kind == TNodeKind::Chunk && ref.Index < chunks.size())
        ::AppendChunkLabel(out, chunks[ref.Index], chunks.LongSize(chunks[ref.Index]), name);
}

void TFormChunkwell::AppendFieldLabel(std::string& out, std::int32_t tag) const {
    const TNodeRef ref = TNodeRef::OfTag(tag);
    if (ref.Kind == TNodeKind::Field && ref.Index < ChunkInfos.size())
        AppendFieldLabel(out, ChunkInfos[ref.Index]);
}

void TFormChunkwell::AppendFieldLabel(std::string& out, const TChunkInfo& info) const {
    FFieldDecoder.AppendLabel(out, info, *ChunkReader);
}

bool TFormChunkwell::OpenRiffFile(const std::string& path) {
    try {
        ScanAndBuild(path);
        return true;
    } catch (const std::exception& error) {
        MsgBox(ScanErrorText(path, ScanFailureText(error, ChunkReader->FChunks.size())), "RIFF Scan Error",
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
            ChunkReader->FChunks.clear();
            ChunkInfos.clear();
            Chunk_Tree.Clear();
            FTreeShowsList = true;
        }
    }
}

void TFormChunkwell::ShowChunkCount() {
    const auto count = static_cast<std::int64_t>(ChunkReader->FChunks.size());
    Main_Status.SetPanelText(PANEL_COUNT, Format("Chunks: %d", {count}));
}

void TFormChunkwell::ScanAndBuild(const std::string& path) {
    CurrentFileName = path;
    Main_Status.SetPanelText(PANEL_PATH, path);
    ChunkReader->FFileName = path;
    FTreeShowsList = false;
    ChunkReader->ScanFile(0);
    ShowChunkCount();
    BuildChunkTree();
    WarnOfOversizedDefinitions();
}

void TFormChunkwell::WarnOfOversizedDefinitions() {
    const auto warn = [](bool tooLarge, bool& warned, const char* name) {
        if (tooLarge && !warned)
            MsgBox(Format("The file \"%s\" is larger than 16 MiB and was not read.\r\n"
                          "None of its entries are used.",
                          {name}),
                   "File Error", MB_ICONWARNING);
        warned = tooLarge;
    };
    warn(ChunkReader->DefinitionsTooLarge(), FWarnedDefinitionsTooLarge, "RiffDef.ini");
    warn(FFieldDecoder.LayoutsTooLarge(), FWarnedLayoutsTooLarge, "KnownChunks.ini");
}

void TFormChunkwell::BuildChunkTree(bool showNotices) {
    const std::optional<std::uint64_t> fileSize = FileSizeByName(CurrentFileName);
    const std::uint64_t shownSize = fileSize.value_or(UNREADABLE_SIZE);
    const TChunkList& chunks = ChunkReader->FChunks;
    const bool oddPadding = ChunkReader->FOddPadding;
    const bool analyse = Menu.Checked(TMenuItem::AnalyseChunkData1);
    ChunkInfos.clear();
    FFieldDecoder.ClearDescriptions();
    ChunkReader->RefreshDefinitions();
    FFieldDecoder.RefreshLayouts();
    // One open of the file serves the decoding of all chunks; it is closed before the rebuild returns.
    TBinaryFile decodeFile;
    const bool decodeFileOpen = analyse && OpenBinaryFile(CurrentFileName, decodeFile, FILE_MODE_READ);
    const std::size_t fields = analyse ? CountFields() : 0;

    std::uint64_t total = 0;
    {
        TUpdateBatch batch(Chunk_Tree);
        Chunk_Tree.Clear();
        FTreeShowsList = true;
        Chunk_Tree.Reserve(chunks.size() + 1 + fields);
        ChunkInfos.reserve(fields);
        const TNodeId root =
            Chunk_Tree.AddObject(Format("[%s] %13.u : Input File", {CurrentFileName, shownSize}), ROOT_TAG);
        Chunk_Tree.SetImages(root, IMAGE_INPUT_FILE);

        TIdMap nameIndexById; // chunks of one ID share one entry of the tree's name table
        TNodeId current = root;
        for (std::size_t b = 0; b < chunks.size(); ++b) {
            const TRiffChunk& chunk = chunks[b];
            while (static_cast<std::int64_t>(Chunk_Tree.Level(current)) > std::int64_t{chunk.Level})
                current = Chunk_Tree.Parent(current);

            total += chunk.IsContainer() && !chunk.Skip() ? 12 : CountedSize(chunks, chunk) + 8;
            if ((CountedSize(chunks, chunk) & 1) != 0 && oddPadding)
                ++total;

            const char(&nameKey)[4] = chunk.IsContainer() ? chunk.SubID : chunk.ID;
            const std::uint32_t key = TIdMap::KeyOf(nameKey);
            std::optional<std::uint32_t> nameIndex = nameIndexById.Find(key);
            if (!nameIndex) {
                nameIndex = Chunk_Tree.AddName(std::string(ChunkReader->ChunkName(IdText(nameKey))));
                nameIndexById.Store(key, *nameIndex);
            }
            current = Chunk_Tree.AddChunkObject(current, TNodeRef::ChunkTag(b), *nameIndex);
            Chunk_Tree.SetImages(current, ChunkImage(chunk));
            if (decodeFileOpen)
                AnalyseChunkIn(decodeFile, chunk, current);
        }

        Chunk_Tree.Select(root);
        Chunk_Tree.Expand(root, false);
        if (Chunk_Tree.Count(root) == 1)
            Chunk_Tree.Expand(Chunk_Tree.GetNodeFromIndex(1), false);
    }
    FTotalChunkSize = total;
    Main_Status.SetPanelText(PANEL_TOTAL, "Total Chunk Size: " + FormatGrouped(total, FGrouping));
    if (showNotices && !chunks.empty())
        ShowSizeNotices(total, fileSize);
}

void TFormChunkwell::ShowSizeNotices(std::uint64_t total, std::optional<std::uint64_t> fileSize) {
    const std::uint64_t shownSize = fileSize.value_or(UNREADABLE_SIZE);
    if (total != shownSize)
        MsgBox("The combined size of all chunks did not match the size of the input file.\r\n\r\n"
               "Total Chunk Size = " +
                   FormatGrouped(total, FGrouping) + "\r\nFile size = " + FormatGrouped(shownSize, FGrouping),
               "Chunk Size Notice", MB_ICONWARNING);
    const TNodeId root = Chunk_Tree.GetNodeFromIndex(0);
    const std::uint64_t mainChunkSize = CountedSize(ChunkReader->FChunks, ChunkReader->FChunks.front()) + 8;
    if (Chunk_Tree.Count(root) == 1 && shownSize != mainChunkSize) {
        const std::int64_t shownAsSigned = fileSize ? static_cast<std::int64_t>(*fileSize) : -1;
        MsgBox(Format("Main Chunk + 8 = %d bytes\r\nFile size = %d",
                      {static_cast<std::int64_t>(mainChunkSize), shownAsSigned}),
               "Temp Error", MB_ICONERROR);
    }
}

TRiffChunk* TFormChunkwell::ChunkAt(std::uint32_t index) {
    const TNodeId node = Chunk_Tree.GetNodeFromIndex(index);
    if (node == NO_NODE)
        return nullptr;
    const TNodeRef ref = TNodeRef::OfTag(Chunk_Tree.Data(node));
    return ref.Kind == TNodeKind::Chunk && ref.Index < ChunkReader->FChunks.size()
               ? &ChunkReader->FChunks[ref.Index]
               : nullptr;
}

TChunkInfo* TFormChunkwell::ChunkInfoAt(std::uint32_t index) {
    const TNodeId node = Chunk_Tree.GetNodeFromIndex(index);
    if (node == NO_NODE)
        return nullptr;
    const TNodeRef ref = TNodeRef::OfTag(Chunk_Tree.Data(node));
    return ref.Kind == TNodeKind::Field && ref.Index < ChunkInfos.size() ? &ChunkInfos[ref.Index] : nullptr;
}

bool TFormChunkwell::AnalyseChunk(const TRiffChunk& chunk, TNodeId node) {
    ChunkReader->RefreshDefinitions();
    FFieldDecoder.RefreshLayouts();
    // Most chunks of a large file have no layout: they cost a lookup, not a file open.
    if (!FFieldDecoder.HasLayout(chunk))
        return false;
    TBinaryFile file;
    if (!OpenBinaryFile(CurrentFileName, file, FILE_MODE_READ))
        return false;
    return AnalyseChunkIn(file, chunk, node);
}

bool TFormChunkwell::AnalyseChunkIn(TBinaryFile& file, const TRiffChunk& chunk, TNodeId node) {
    if (!FFieldDecoder.HasLayout(chunk))
        return false;
    const std::uint64_t width = FFieldDecoder.Decode(
        file, chunk, Menu.Checked(TMenuItem::BigEndian1), ChunkInfos, [&](std::size_t i) {
            const TNodeId field = Chunk_Tree.AddFieldObject(node, TNodeRef::FieldTag(i));
            Chunk_Tree.SetImages(field, IMAGE_FIELD);
        });
    if (width == 0)
        return false;
    // A size read other than from the header matters more to the user than the decoding.
    if (!IsSizeMarked(chunk))
        Chunk_Tree.SetImages(node, IMAGE_DECODED_CHUNK);
    return true;
}

std::size_t TFormChunkwell::CountFields() {
    std::size_t fields = 0;
    for (const TRiffChunk& chunk : ChunkReader->FChunks)
        fields += FFieldDecoder.FieldCount(chunk);
    return fields;
}

TWriteOutcome TFormChunkwell::WriteChunkInfo(const TChunkInfo& asRead, const TChunkInfo& edited) {
    TWriteOutcome outcome{
        FieldChange(asRead, edited, ChunkReader->ScannedBigEndian(), Menu.Checked(TMenuItem::BigEndian1))};
    if (!outcome.Change.Expected.empty())
        outcome.Result = ChunkReader->WriteChange(outcome.Change);
    return outcome;
}
