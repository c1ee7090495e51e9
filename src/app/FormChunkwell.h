// The main window's command logic, written against the tree store and small window interfaces so it
// runs without a window system (the Qt window and the tests drive it): it shows the open document as
// a tree, the scan's figures in the status bar and its notices as messages.
#pragma once

#include "ChunkDocument.h"
#include "ChunkInfo.h"
#include "ExpandedBranches.h"
#include "FieldDecoder.h"
#include "FileForms.h"
#include "Interfaces.h"
#include "KsNumbers.h"
#include "LibRiffChunks.h"
#include "NodeRef.h"
#include "OffsetLookup.h"
#include "TreeStore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Tree icons.
inline constexpr std::uint8_t IMAGE_CONTAINER = 0;
inline constexpr std::uint8_t IMAGE_INPUT_FILE = 2;
inline constexpr std::uint8_t IMAGE_CHUNK = 5;
inline constexpr std::uint8_t IMAGE_DECODED_CHUNK = 6;
inline constexpr std::uint8_t IMAGE_FIELD = 7;
inline constexpr std::uint8_t IMAGE_INVALID_CHUNK = 8;
// Chunks read with a size other than their header's (TSizeSource): one from ds64, a placeholder read to
// the parent's end, a size cut at the parent's end, one read up to the next header, or a container's
// widened to hold its children.
inline constexpr std::uint8_t IMAGE_SIZE_MARKED_CONTAINER = 12;
inline constexpr std::uint8_t IMAGE_SIZE_MARKED_CHUNK = 13;

// The tree's picture of a chunk node, before its fields are decoded.
[[nodiscard]] std::uint8_t ChunkImage(const TRiffChunk& chunk);

class TFormChunkwell : public IChunkLabelSource {
public:
    // DefinitionsDir: where RiffDef.ini and KnownChunks.ini lie (with a trailing separator); empty means
    // the data directory (DataDir: the executable's, or the installed one).
    TFormChunkwell(TTreeStore& tree, IStatusBar& status, IMenu& menu, std::string definitionsDir = {});
    ~TFormChunkwell() override;

    // With Detect Byte Order checked: sets the Big Endian and Odd Chunk Padding checks (and the scanner)
    // to what the file's first four bytes call for in [Forms], and says so in the form panel. Nothing
    // changes for a form not listed, a file shorter than four bytes, or with the option off.
    std::optional<TFileForm> DetectByteOrder(const std::string& path);
    // Copies the scan options from the menu checks into the scanner.
    void CopyScanOptions();
    // Scans the file and shows it. An error while scanning or building is reported as "RIFF Scan Error";
    // the result says whether the file was shown without one. ShowNotices as for BuildChunkTree.
    bool OpenRiffFile(const std::string& path, bool showNotices = true);
    // OpenRiffFile without the error report: takes the path, scans, counts, rebuilds. Errors pass to
    // the caller, with CurrentFileName and the path panel already set.
    void ScanAndBuild(const std::string& path, bool showNotices = true);
    // Rebuilds the tree from the document, sets the total panel, shows the notices (unless told not to).
    void BuildChunkTree(bool showNotices = true);
    // The next rebuild expands again the branches expanded now, where their chunks still stand (the same
    // offset and ID): a rescan of the file on show keeps what the user opened.
    void KeepExpandedBranches();
    // Whether the user stopped the last scan or rebuild: the tree, the list and the problems show only
    // the part before where it stopped.
    [[nodiscard]] bool ScanCancelled() const { return FScanCancelled; }
    // The chunk or field record behind the node at an absolute index, or null for the root, for the other
    // kind of node, and for a tag that no longer indexes the current lists.
    [[nodiscard]] TRiffChunk* ChunkAt(std::uint32_t index);
    [[nodiscard]] TChunkInfo* ChunkInfoAt(std::uint32_t index);
    // Where the chunk or field selected in the tree starts; none for the root and without a selection.
    [[nodiscard]] std::optional<std::uint64_t> SelectedOffset();
    // Adds the decoded fields of Chunk below Node; true when their widths add up to more than 0.
    bool AnalyseChunk(const TRiffChunk& chunk, TNodeId node);
    // The label of a decoded field, as its node shows it.
    void AppendFieldLabel(std::string& out, const TChunkInfo& info) const;
    // Writes Edited's value over AsRead's (as the fields were decoded at the scan) into the scanned file, in
    // the byte order of the Big Endian option. A field of width 0 is not written (Failed). The write is
    // not recorded in the history: the caller knows where the field shows.
    TWriteOutcome WriteChunkInfo(const TChunkInfo& asRead, const TChunkInfo& edited);
    void AppendChunkLabel(std::string& out, std::int32_t tag, std::string_view name) const override;
    void AppendFieldLabel(std::string& out, std::int32_t tag) const override;

    // Where scans and rebuilds report their progress (null for nowhere): the window stops them on the
    // user's word, leaving the chunks found so far as a failed scan does.
    void SetProgress(IProgress* progress) { FProgress = progress; }
    [[nodiscard]] IProgress* Progress() const { return FProgress; }

    // The summed chunk size of the last rebuild, as the total panel shows it.
    [[nodiscard]] std::uint64_t TotalChunkSize() const { return FTotalChunkSize; }
    void SetDigitGrouping(TDigitGrouping grouping) { FGrouping = std::move(grouping); }
    [[nodiscard]] const std::string& DefinitionsDir() const { return FDocument.DefinitionsDir(); }
    // The decoder whose descriptions the field records index.
    [[nodiscard]] const TFieldDecoder& FieldDecoder() const { return FDocument.FieldDecoder(); }
    [[nodiscard]] TChunkDocument& Document() { return FDocument; }
    [[nodiscard]] const TChunkDocument& Document() const { return FDocument; }
    // The tree node of a chunk-list entry, as the last rebuild added it; NO_NODE when the tree holds none.
    [[nodiscard]] TNodeId ChunkNode(std::size_t chunk) const;
    [[nodiscard]] const TTreeStore& Tree() const { return Chunk_Tree; }
    // Which node an offset belongs to or starts, for the tree on show.
    [[nodiscard]] TOffsetIndex& Offsets() { return FOffsets; }

private:
    TChunkDocument FDocument;

public:
    // The window's names for the document's scanner, path and field records.
    std::unique_ptr<TRiffChunkReader>& ChunkReader = FDocument.ChunkReader;
    std::string& CurrentFileName = FDocument.CurrentFileName;
    TChunkInfoList& ChunkInfos = FDocument.ChunkInfos;

protected:
    TTreeStore& Chunk_Tree;
    IStatusBar& Main_Status;
    IMenu& Menu;

private:
    // Tells the tree of a field record added below Node.
    void AddFieldNode(TNodeId node, std::size_t field);
    void ShowChunkCount();
    // Warns once when a definition file is too large to be used, and again only after it was not.
    void WarnOfOversizedDefinitions();
    void ShowScannedPart();

    std::uint64_t FTotalChunkSize = 0;
    // Chunk-list index -> node, so that finding a chunk's node costs no walk over the tree.
    std::vector<TNodeId> FChunkNodes;
    TOffsetIndex FOffsets{*this};
    // False from the start of a scan until the rebuild from its list has begun: meanwhile the nodes'
    // tags belong to the previous list.
    bool FTreeShowsList = true;
    TDigitGrouping FGrouping = TDigitGrouping::User();
    bool FWarnedDefinitionsTooLarge = false;
    bool FWarnedLayoutsTooLarge = false;
    IProgress* FProgress = nullptr;
    TExpandedBranches FKeptBranches;
    bool FScanCancelled = false;
};
