// Decodes the data fields of known chunks by the layouts of "KnownChunks.ini", and writes an edited
// field value back.
//
// Layout file: one section per chunk ID text ("strf-VIDEO" for a "strf" chunk of Size 40); keys "0",
// "1", ... in field order; each value is width TAB kind TAB description. Width and kind are integer
// texts of which the low 8 bits count. Kind 1 shows the value as four characters, kind 10 too with the
// description a template for the codec name, kind 11 shows a number with the description a template
// for the sound format name; every other kind shows a number and the description as written.
#pragma once

#include "ChunkInfo.h"
#include "KsIdMap.h"
#include "KsProfile.h"
#include "LibRiffChunks.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TFieldDecoder {
public:
    explicit TFieldDecoder(std::string layoutFileName);

    // Re-reads the layout file if it changed; called once at the start of an operation.
    void RefreshLayouts();
    // The section that describes Chunk.
    [[nodiscard]] static std::string_view SectionOf(const TRiffChunk& chunk);
    // True when the layouts hold a field "0" for Chunk: decoding can add something. No file I/O.
    [[nodiscard]] bool HasLayout(const TRiffChunk& chunk);

    // Reads the fields of Chunk from FileName one after another from its first data byte, appending one
    // record per field to Infos and calling OnField with its index. Returns the summed width of the
    // decoded fields (0 when the file cannot be opened). A faulty template throws EFormatError after
    // the file is closed; the fields before it stay decoded.
    std::uint64_t Decode(const std::string& fileName, const TRiffChunk& chunk, bool bigEndian,
                         const TRiffChunkReader& names, TChunkInfoList& infos,
                         const std::function<void(std::size_t)>& onField) const;

private:
    TProfileFile FLayouts;
    TIdMap FHasLayout; // per ID, whether it has a layout: a rebuild asks once per distinct ID
};

// Writes Info's Value, Info's Size bytes wide in the chosen byte order, at Info's Offset of FileName. Never
// changes the file's length. Returns the number of bytes written; a complete write gives the length of
// FieldValueBytes.
std::uint32_t WriteChunkInfo(const std::string& fileName, const TChunkInfo& info, bool bigEndian);
// The bytes that WriteChunkInfo writes for Info, in file order: the low Size bytes of the value, at most
// four (a wider field keeps its other bytes).
[[nodiscard]] std::vector<std::uint8_t> FieldValueBytes(const TChunkInfo& info, bool bigEndian);
