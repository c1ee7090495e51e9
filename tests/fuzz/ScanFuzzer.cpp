// An arbitrary file, scanned and shown as the window and the dump tool show it, in both byte orders,
// with and without odd padding, with strict and lenient sizes, with the real definitions and field
// layouts; checked for problems, and its sizes mended on paper.
#include "ChunkProblems.h"
#include "DumpWriter.h"
#include "FormChunkwell.h"
#include "FuzzSupport.h"
#include "JsonCheck.h"
#include "KsFormat.h"
#include "KsMsgBox.h"
#include "PlainWindowParts.h"
#include "SizeMending.h"
#include "TreeStore.h"
#include "TreeText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct TWindow {
    TMenuState Menu;
    TStatusTexts Status;
    TTreeStore Tree;
    std::unique_ptr<TFormChunkwell> Form;
};

struct TState {
    TScratchDir Dir;
    std::string Input;
    // One window per option set, kept across inputs as a window is kept across opened files; each would
    // otherwise parse both definition files again for every input.
    std::array<TWindow, 8> Windows;
    std::vector<TMessage> Messages;
};

TState* State = nullptr;

bool IsKnownCaption(const std::string& caption) {
    return caption == "File Error" || caption == "RIFF Scan Error" || caption == "Chunk Size Notice" ||
           caption == "Temp Error";
}

// The scanner's list must be exactly the walk the header rules give: each chunk starts where the one
// before it at its level ended (after a pad byte when padding is on and that end, or for a lenient scan
// that size, is odd, unless the chunk was read without its missing pad byte), a container's
// first child right after its sub-type, and every header lies inside its container and the file. A
// strict scan walks by the headers' sizes alone; a lenient one keeps every valid chunk inside its parent.
void CheckChunkList(const TChunkList& chunks, std::uint64_t fileSize, bool oddPadding, bool lenient) {
    struct TOpen {
        std::uint64_t Next; // where the next chunk at this level starts
        std::uint64_t Stop; // where this level's room ends
    };
    std::vector<TOpen> levels{{0, fileSize}};
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const TRiffChunk& chunk = chunks[i];
        const std::string where = "chunk " + std::to_string(i) + " at " + std::to_string(chunk.Offset);
        FUZZ_CHECK(chunk.Offset + 8 <= fileSize, where);
        FUZZ_CHECK(chunk.Level >= 0 && static_cast<std::size_t>(chunk.Level) < levels.size(), where);
        levels.resize(static_cast<std::size_t>(chunk.Level) + 1);
        TOpen& level = levels.back();
        FUZZ_CHECK(chunk.Offset == level.Next, where);
        FUZZ_CHECK(chunk.Offset + 8 <= level.Stop, where);
        FUZZ_CHECK(chunk.WalkSize() <= fileSize, where);
        FUZZ_CHECK(!chunk.Skip() || chunk.IsContainer(), where);
        if (lenient && chunk.IsValid())
            FUZZ_CHECK(chunk.Offset + 8 + chunk.WalkSize() <= level.Stop, where);
        if (!lenient || !chunk.IsValid())
            FUZZ_CHECK(!IsSizeMarked(chunk) && chunks.LongSize(chunk) == chunk.Size &&
                           chunk.WalkSize() == chunk.Size,
                       where);
        FUZZ_CHECK(lenient || !chunk.Unpadded(), where);
        level.Next = chunk.Offset + 8 + chunk.WalkSize();
        // A strict walk pads after an odd position, a lenient one after an odd size; a lenient one
        // leaves out the pad byte a chunk lacks.
        const std::uint64_t padBy = lenient ? chunk.WalkSize() : level.Next;
        if (oddPadding && !chunk.Unpadded() && (padBy & 1) != 0)
            ++level.Next;
        if (chunk.IsContainer() && !chunk.Skip())
            levels.push_back({chunk.Offset + 12, std::min(chunk.Offset + 8 + chunk.WalkSize(), fileSize)});
    }
}

// Every node is the root, a chunk node or a field node below a chunk node; every chunk has exactly one
// node, at one level below its container's; every label can be made.
void CheckTree(TFormChunkwell& form, const TTreeStore& tree) {
    const TChunkList& chunks = form.Document().Chunks();
    const std::uint32_t count = tree.ItemsCount();
    FUZZ_CHECK(count >= 1);
    FUZZ_CHECK(form.ChunkAt(0) == nullptr && form.ChunkInfoAt(0) == nullptr);
    std::vector<bool> seen(chunks.size(), false);
    std::string label;
    for (std::uint32_t i = 0; i < count; ++i) {
        const TNodeId node = tree.GetNodeFromIndex(i);
        FUZZ_CHECK(node != NO_NODE);
        FUZZ_CHECK(tree.AbsoluteIndex(node) == i);
        label.clear();
        tree.AppendText(label, node);
        FUZZ_CHECK(tree.Text(node) == label);
        if (i == 0)
            continue;
        const TRiffChunk* chunk = form.ChunkAt(i);
        const bool isField = form.ChunkInfoAt(i) != nullptr;
        FUZZ_CHECK((chunk != nullptr) != isField, "node " + std::to_string(i));
        if (chunk) {
            const auto index = static_cast<std::size_t>(chunk - chunks.data());
            FUZZ_CHECK(index < chunks.size() && !seen[index]);
            seen[index] = true;
            FUZZ_CHECK(tree.Level(node) == static_cast<std::uint32_t>(chunk->Level) + 1);
            const std::string prefix = Format("0x%.8x: [", {chunk->Offset});
            FUZZ_CHECK(label.starts_with(prefix), Escaped(label));
        } else {
            const TRiffChunk* owner = form.ChunkAt(tree.AbsoluteIndex(tree.Parent(node)));
            FUZZ_CHECK(owner != nullptr && !owner->IsContainer(), "field node " + std::to_string(i));
        }
    }
    for (std::size_t index = 0; index < seen.size(); ++index)
        FUZZ_CHECK(seen[index], "chunk " + std::to_string(index) + " has no node");
}

// What a dump writer gives, through a stream as the dump tool's output goes.
template <typename TWrite> std::string Captured(TWrite&& write) {
    char* bytes = nullptr;
    std::size_t length = 0;
    std::FILE* memory = open_memstream(&bytes, &length);
    FUZZ_CHECK(memory != nullptr);
    {
        TOutputSink out(memory);
        write(out);
    }
    std::fclose(memory);
    std::string result(bytes, length);
    std::free(bytes);
    return result;
}

// One line per node and two status lines, whatever bytes the labels hold, and an indentation that
// stops growing at MAX_INDENTED_LEVEL.
void CheckTreeText(std::string_view text, std::uint32_t nodes) {
    std::size_t lines = 0;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        FUZZ_CHECK(c != 127 && (c >= 32 || c == '\n'), "control byte in line " + std::to_string(lines));
        if (c != '\n')
            continue;
        const std::string_view line = text.substr(lineStart, i - lineStart);
        FUZZ_CHECK(line.find_first_not_of(' ') <= 2 * std::size_t{MAX_INDENTED_LEVEL} + 2,
                   "line " + std::to_string(lines));
        ++lines;
        lineStart = i + 1;
    }
    FUZZ_CHECK(lineStart == text.size(), "text after the last line break");
    FUZZ_CHECK(lines == std::size_t{nodes} + 2,
               std::to_string(lines) + " lines for " + std::to_string(nodes));
}

// Problems come sorted by offset and name listed chunks only.
void CheckProblems(const TRiffChunkReader& reader) {
    const std::vector<TChunkProblem> problems = FindChunkProblems(reader);
    for (std::size_t i = 0; i < problems.size(); ++i) {
        const TChunkProblem& problem = problems[i];
        FUZZ_CHECK(i == 0 || problems[i - 1].Offset <= problem.Offset, "problem " + std::to_string(i));
        FUZZ_CHECK(!problem.Chunk || *problem.Chunk < reader.FChunks.size(), "problem " + std::to_string(i));
        FUZZ_CHECK(!ProblemText(problem).empty());
    }
}

// Whether every chunk the lenient scan read with a size other than its header's has a mend.
bool MendsCoverEveryChunk(const TRiffChunkReader& reader, const std::vector<TSizeMend>& mends) {
    std::size_t next = 0;
    for (std::size_t index = 0; index < reader.FChunks.size(); ++index) {
        const TSizeSource source = reader.FChunks[index].SizeSource();
        const bool mended = next < mends.size() && mends[next].ChunkIndex == index;
        next += mended ? 1 : 0;
        if (source != TSizeSource::Header && source != TSizeSource::Ds64 && !mended)
            return false;
    }
    return true;
}

// The mended bytes read with exactly the sizes their fields hold, through a file of their own.
TChunkList ReadMended(const TRiffChunkReader& reader, const std::string& mendedBytes,
                      const std::vector<TSizeMend>& mends) {
    const std::string path = State->Dir.File("mended.bin");
    WriteWholeFile(path, mendedBytes);
    TRiffChunkReader exact(path, reader.FDefFileName);
    exact.ShareDefinitions(reader);
    exact.FBigEndian = reader.FBigEndian;
    exact.FOddPadding = reader.FOddPadding;
    exact.FExactSizes = true;
    for (const TRiffChunk& chunk : reader.FChunks)
        if (chunk.Unpadded() && std::none_of(mends.begin(), mends.end(), [&](const TSizeMend& mend) {
                return mend.ChunkOffset == chunk.Offset;
            }))
            exact.FUnpaddedAt.push_back(chunk.Offset);
    exact.ScanFile(0);
    return exact.FChunks;
}

// No mend writes into a payload of the lenient reading: the data of a chunk that is no container (but
// for a ds64 field in the ds64 chunk and a sample count in its own chunk), a container's sub-type, or the
// data of a container whose children are not listed, each cut to its chunk's room (its parent's data, the
// file).
void CheckMendsOutsidePayloads(const TRiffChunkReader& reader, const std::vector<TSizeMend>& mends) {
    struct TRoom {
        std::int32_t Level;
        std::uint64_t End;
    };
    std::vector<TRoom> open;
    for (const TRiffChunk& chunk : reader.FChunks) {
        while (!open.empty() && open.back().Level >= chunk.Level)
            open.pop_back();
        const std::uint64_t room = open.empty() ? reader.FFileSize : open.back().End;
        const std::uint64_t start = chunk.Offset + 8;
        const std::uint64_t dataEnd = std::min(start + chunk.WalkSize(), room);
        const bool listsChildren = chunk.IsContainer() && !chunk.Skip();
        const std::uint64_t end = listsChildren ? std::min(start + 4, dataEnd) : dataEnd;
        if (listsChildren)
            open.push_back({chunk.Level, dataEnd});
        for (const TSizeMend& mend : mends) {
            if (mend.FieldOffset + mend.FieldWidth <= start || mend.FieldOffset >= end)
                continue;
            const bool ds64Field =
                mend.FieldWidth == DS64_SIZE_WIDTH && !chunk.IsContainer() && HasId(chunk.ID, "ds64");
            // A sample count lies in the data of its own fact, ds64 or COMM chunk, which holds no samples.
            const bool countField =
                mend.Target == TMendTarget::SampleCount && mend.ChunkOffset == chunk.Offset;
            FUZZ_CHECK(ds64Field || countField, "mend of the chunk at " + std::to_string(mend.ChunkOffset) +
                                                    " writes into the payload of the chunk at " +
                                                    std::to_string(chunk.Offset));
        }
    }
}

// A mend writes a size field of a listed chunk, inside the file, outside every payload, over the bytes
// the file holds there, and gives each chunk a size that ends inside the file. Read back with the sizes as
// written, the mended bytes hold each mend's field in the header (or ds64 chunk) of a chunk read where the
// lenient scan read it; when the mends cover every size the lenient scan read otherwise, they list every
// chunk it listed, each with the size it was read with.
void CheckMends(const TRiffChunkReader& reader, const std::string& fileBytes) {
    const std::vector<TSizeMend> mends = ProposeSizeMends(reader);
    CheckMendsOutsidePayloads(reader, mends);
    std::string mended = fileBytes;
    for (const TSizeMend& mend : mends) {
        const std::string where = "mend of the chunk at " + std::to_string(mend.ChunkOffset);
        FUZZ_CHECK(mend.ChunkIndex < reader.FChunks.size(), where);
        FUZZ_CHECK(reader.FChunks[mend.ChunkIndex].Offset == mend.ChunkOffset, where);
        FUZZ_CHECK(mend.FieldWidth == HEADER_SIZE_WIDTH || mend.FieldWidth == DS64_SIZE_WIDTH, where);
        FUZZ_CHECK(mend.FieldOffset + mend.FieldWidth <= fileBytes.size(), where);
        FUZZ_CHECK(mend.Target == TMendTarget::SampleCount ||
                       mend.ChunkOffset + 8 + mend.NewSize <= fileBytes.size(),
                   where);
        const std::vector<std::uint8_t> old = EncodeOldSize(mend, reader.FBigEndian);
        FUZZ_CHECK(fileBytes.compare(mend.FieldOffset, old.size(), std::string(old.begin(), old.end())) == 0,
                   where + ": the old bytes are not the file's");
        const std::vector<std::uint8_t> now = EncodeSizeMend(mend, reader.FBigEndian);
        mended.replace(mend.FieldOffset, now.size(), std::string(now.begin(), now.end()));
    }
    if (mends.empty())
        return;
    const TChunkList read = ReadMended(reader, mended, mends);
    const auto find = [&](std::uint64_t offset) -> const TRiffChunk* {
        const auto at =
            std::find_if(read.begin(), read.end(), [&](const TRiffChunk& c) { return c.Offset == offset; });
        return at == read.end() ? nullptr : &*at;
    };
    for (const TSizeMend& mend : mends) {
        const std::string where = "mend of the chunk at " + std::to_string(mend.ChunkOffset);
        const TRiffChunk* chunk = find(mend.ChunkOffset);
        FUZZ_CHECK(chunk && std::memcmp(chunk->ID, mend.ID, 4) == 0, where + ": not read back");
        if (mend.Target == TMendTarget::SampleCount) {
            // A count lies in its fact or ds64 chunk's data, which a count of frames never outgrows.
            FUZZ_CHECK(mend.FieldOffset >= chunk->Offset + 8 &&
                           mend.FieldOffset + mend.FieldWidth <= chunk->Offset + 8 + chunk->WalkSize(),
                       where + ": count outside its chunk");
            continue;
        }
        FUZZ_CHECK(chunk->WalkSize() == mend.NewSize, where + ": read back with another size");
        if (mend.FieldWidth == HEADER_SIZE_WIDTH) {
            FUZZ_CHECK(mend.FieldOffset == chunk->Offset + 4, where + ": field outside its header");
            continue;
        }
        const bool inDs64 = std::any_of(read.begin(), read.end(), [&](const TRiffChunk& c) {
            return std::memcmp(c.ID, "ds64", 4) == 0 && mend.FieldOffset >= c.Offset + 8 &&
                   mend.FieldOffset + mend.FieldWidth <= c.Offset + 8 + c.WalkSize();
        });
        FUZZ_CHECK(inDs64, where + ": ds64 field outside a ds64 chunk");
    }
    if (!MendsCoverEveryChunk(reader, mends))
        return;
    for (const TRiffChunk& chunk : reader.FChunks) {
        const TRiffChunk* again = find(chunk.Offset);
        const std::string where = "chunk at " + std::to_string(chunk.Offset);
        FUZZ_CHECK(again && again->Level == chunk.Level && std::memcmp(again->ID, chunk.ID, 4) == 0,
                   where + ": lost by the mends");
        FUZZ_CHECK(again->WalkSize() == chunk.WalkSize(), where + ": read back with another size");
    }
}

void ScanOnce(TWindow& window, std::uint64_t fileSize, const std::string& fileBytes) {
    TFormChunkwell& form = *window.Form;
    State->Messages.clear();
    bool scanned = false;
    try {
        form.ScanAndBuild(State->Input);
        scanned = true;
    } catch (const EFormatError&) {
        // The one error a scan may raise: a faulty layout template, which the window reports as any other.
    } catch (const std::exception& error) {
        FuzzFail(__FILE__, __LINE__, "ScanAndBuild threw something other than EFormatError", error.what());
    }
    for (const TMessage& message : State->Messages)
        FUZZ_CHECK(IsKnownCaption(message.Caption), Escaped(message.Caption));
    const bool oddPadding = window.Menu.Checked(TMenuItem::OddChunkPadding1);
    const bool lenient = window.Menu.Checked(TMenuItem::LenientSizes1);
    CheckChunkList(form.Document().Chunks(), fileSize, oddPadding, lenient);
    CheckProblems(*form.ChunkReader);
    if (lenient)
        CheckMends(*form.ChunkReader, fileBytes);
    if (!scanned)
        return;
    CheckTree(form, window.Tree);

    const std::string text =
        Captured([&](TOutputSink& out) { WriteTreeText(out, form.Document(), TDigitGrouping::User()); });
    CheckTreeText(text, window.Tree.ItemsCount());
    FUZZ_CHECK(text == TreeAsDumpText(window.Tree, window.Status, MAX_INDENTED_LEVEL),
               "the dump differs from the tree");
    const std::string json =
        Captured([&](TOutputSink& out) { WriteJson(out, form.Document(), State->Messages); });
    const std::string error = JsonError(json);
    FUZZ_CHECK(error.empty(), error);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    State = new TState;
    CopyFile(CHUNKWELL_DATA_DIR "RiffDef.ini", State->Dir.File("RiffDef.ini"));
    CopyFile(CHUNKWELL_DATA_DIR "KnownChunks.ini", State->Dir.File("KnownChunks.ini"));
    State->Input = State->Dir.File("input.bin");
    SetMsgBoxHandler([](const TMessage& message) {
        State->Messages.push_back(message);
        return IDOK;
    });
    for (std::size_t i = 0; i < State->Windows.size(); ++i) {
        TWindow& window = State->Windows[i];
        window.Menu.SetChecked(TMenuItem::BigEndian1, (i & 1) != 0);
        window.Menu.SetChecked(TMenuItem::OddChunkPadding1, (i & 2) != 0);
        window.Menu.SetChecked(TMenuItem::LenientSizes1, (i & 4) != 0);
        window.Menu.SetChecked(TMenuItem::AnalyseChunkData1, true);
        window.Form =
            std::make_unique<TFormChunkwell>(window.Tree, window.Status, window.Menu, State->Dir.Path());
    }
    // libFuzzer ends a timed run with exit(): the scratch directory goes with the state.
    std::atexit([] {
        delete State;
        State = nullptr;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    WriteWholeFile(State->Input, bytes);
    for (TWindow& window : State->Windows)
        ScanOnce(window, size, bytes);
    return 0;
}
