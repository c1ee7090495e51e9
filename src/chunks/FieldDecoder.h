// Decodes the data fields of known chunks by the layouts of "KnownChunks.ini", formats their labels,
// and writes an edited field value back.
//
// Layout file: one section per chunk ID text ("strf-VIDEO" for a "strf" chunk of Size 40); keys "0",
// "1", ... in field order; each value is width TAB kind TAB description. Width and kind are integer
// texts of which the low 8 bits count. Kind 1 shows the value as four characters, kind 10 too with the
// description a template for the codec name, kind 11 shows a number with the description a template
// for the sound format name; every other kind shows a number and the description as written.
#pragma once

#include "ChunkInfo.h"
#include "KsFile.h"
#include "KsIdMap.h"
#include "KsProfile.h"
#include "KsText.h"
#include "LibRiffChunks.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A field's description text is cut to this many bytes and then says so: a template's width may ask for
// a megabyte of blanks, which no one reads in a label.
inline constexpr std::size_t MAX_DESCRIPTION_TEXT = 64 * 1024;
inline constexpr char DESCRIPTION_CUT_NOTE[] = " ... (cut at 65536 characters)";

class TFieldDecoder {
public:
    explicit TFieldDecoder(std::string layoutFileName);

    // Re-reads the layout file if it changed; called once at the start of an operation.
    void RefreshLayouts();
    // True when the last refresh refused the layout file for its size: it gives no layouts.
    [[nodiscard]] bool LayoutsTooLarge() const { return FLayouts.TooLarge(); }
    // The section that describes Chunk.
    [[nodiscard]] static std::string_view SectionOf(const TRiffChunk& chunk);
    // True when the layouts hold a field "0" for Chunk: decoding can add something. No file I/O.
    [[nodiscard]] bool HasLayout(const TRiffChunk& chunk);
    // How many fields decoding Chunk gives when its file holds all its bytes. No file I/O.
    [[nodiscard]] std::size_t FieldCount(const TRiffChunk& chunk);

    // Reads the fields of Chunk from File one after another from its first data byte, appending one
    // record per field to Infos and calling OnField with its index. Returns the summed width of the
    // decoded fields (0 for a file that is not open). A faulty template throws EFormatError; the fields
    // before it stay decoded. Neighbouring chunks share the file's read-ahead window.
    std::uint64_t Decode(TBinaryFile& file, const TRiffChunk& chunk, bool bigEndian, TChunkInfoList& infos,
                         const std::function<void(std::size_t)>& onField);

    // The label of a decoded field: offset, width, value and description, with codec and sound format
    // names filled in from Names. A value shown as characters enters it as SetValueBytes says.
    void AppendLabel(std::string& out, const TChunkInfo& info, const TRiffChunkReader& names) const;
    void SetValueBytes(TFileBytes form) { FValueBytes = form; }
    [[nodiscard]] TFileBytes ValueBytes() const { return FValueBytes; }
    // The parts of a label that name the field rather than place it, in UTF-8: the value as shown (four
    // Latin-1 characters or a decimal number, without the label's padding) and the description (with a
    // codec or sound format name filled in, when DescriptionNamesValue: then it depends on the value).
    static void AppendValueText(std::string& out, const TChunkInfo& info);
    void AppendDescriptionText(std::string& out, const TChunkInfo& info, const TRiffChunkReader& names) const;
    [[nodiscard]] static bool DescriptionNamesValue(const TChunkInfo& info);
    // The descriptions the records' Description indices name; those of template kinds unformatted.
    [[nodiscard]] const std::vector<std::string>& Descriptions() const { return FDescriptions; }
    // Forgets the descriptions of all records, which a rebuild replaces.
    void ClearDescriptions();

private:
    // One line of a layout, parsed once for all chunks that use it.
    struct TLayoutField {
        std::uint8_t Width = 0;
        std::uint8_t Kind = 0;
        std::uint16_t Description = 0;
        std::string Fault; // a template that cannot be formatted: the error to raise when reached
    };
    struct TLayout {
        std::vector<TLayoutField> Fields;
        std::vector<std::uint64_t> EndOfField; // summed widths up to and including each field
    };

    [[nodiscard]] static bool ShowsCharacters(const TChunkInfo& info);
    const TLayout& LayoutOf(const TRiffChunk& chunk);
    TLayout ParseLayout(std::string_view section);
    std::uint16_t Intern(std::string_view description);

    TProfileFile FLayouts;
    std::vector<TLayout> FParsed;                            // layouts parsed since the last refresh
    TIdMap FLayoutById;                                      // ID -> index in FParsed (IDs other than "strf")
    std::unordered_map<std::string, std::size_t> FBySection; // section -> index in FParsed ("strf")
    std::vector<std::string> FDescriptions;                  // the records' descriptions; 0 is empty
    std::unordered_map<std::string, std::uint16_t> FDescriptionIndex;
    TFileBytes FValueBytes = TFileBytes::Latin1;
};

// A field's change: the bytes of AsRead's value as decoded in ReadBigEndian, replaced by Edited's value
// in WriteBigEndian, at AsRead's Offset; an empty change for a field of width 0.
[[nodiscard]] TByteReplacement FieldChange(const TChunkInfo& asRead, const TChunkInfo& edited,
                                           bool readBigEndian, bool writeBigEndian);
// The bytes of Info's value in file order: the low Size bytes of the value, at most four (a wider field
// keeps its other bytes).
[[nodiscard]] std::vector<std::uint8_t> FieldValueBytes(const TChunkInfo& info, bool bigEndian);
