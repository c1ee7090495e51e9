// Decodes the data fields of known chunks by the layouts of "KnownChunks.ini", formats their labels,
// and writes an edited field value back.
//
// Layout file: one section per chunk ID text ("strf-VIDEO" for a "strf" chunk of Size 40); keys "0",
// "1", ... in field order; each value is width TAB kind TAB description. Width and kind are integer
// texts of which the low 8 bits count. Kind 1 shows the value as four characters, kind 10 too with the
// description a template for the codec name, kind 11 shows a number with the description a template
// for the sound format name; every other kind shows a number and the description as written.
//
// The readable view (all but --strict) also knows the readable kinds (FieldValues.h) and repeats, and
// prefers a section "[ID+]" to "[ID]": the readable layout of a chunk whose plain section an earlier
// release read, which --strict keeps reading as it did.
#pragma once

#include "ChunkInfo.h"
#include "KsFile.h"
#include "KsIdMap.h"
#include "KsProfile.h"
#include "KsText.h"
#include "LibRiffChunks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A field's description text is cut to this many bytes and then says so: a template's width may ask for
// a megabyte of blanks, which no one reads in a label.
inline constexpr std::size_t MAX_DESCRIPTION_TEXT = 64 * 1024;
inline constexpr char DESCRIPTION_CUT_NOTE[] = " ... (cut at 65536 characters)";
// A text field shows this many bytes of its text: the Chunk Editor and the JSON dump show the whole of
// any text people write into these chunks, and a text of megabytes is then shown as its start.
inline constexpr std::uint32_t MAX_FIELD_TEXT = 64 * 1024;
// A label shows this many characters of a field's value; a longer one ends in an ellipsis.
inline constexpr std::size_t MAX_LABEL_VALUE = 48;

// Where a text field lies and how its bytes are text: what an edit of it needs.
enum class TTextEncoding { Latin1, Utf8 };
struct TFieldText {
    std::uint64_t Offset = 0; // the first byte of the text (after a count of CountedText)
    std::uint64_t Width = 0;  // its bytes in the file
    bool ToEnd = false;       // it runs to the end of its chunk: its width is the chunk's
    TTextEncoding Encoding = TTextEncoding::Latin1;
    std::string Text; // as the file holds it now, up to the first zero byte, at most MAX_FIELD_TEXT
};

// The records hold no texts or wide values: a field that shows one reads its bytes from the decoded
// file when it is shown, through a read-ahead window of its own (the tree shows the rows on screen, the
// dump and Find go in file order). Those reads make the const members below unfit for two threads at
// once. A file changed since the decoding shows what it holds now; bytes it no longer holds read as zero.
class TFieldDecoder {
public:
    explicit TFieldDecoder(std::string layoutFileName);

    // Re-reads the layout file if it changed; called once at the start of an operation.
    void RefreshLayouts();
    // Whether the readable kinds, repeats and "[ID+]" sections are used; off, the layouts read as the
    // earlier release read them. On unless set.
    void SetReadable(bool readable);
    // True when the last refresh refused the layout file for its size: it gives no layouts.
    [[nodiscard]] bool LayoutsTooLarge() const { return FLayouts.TooLarge(); }
    // The section that describes Chunk.
    [[nodiscard]] static std::string_view SectionOf(const TRiffChunk& chunk);
    // True when the layouts hold a field "0" for Chunk: decoding can add something. No file I/O.
    [[nodiscard]] bool HasLayout(const TRiffChunk& chunk);
    // How many fields decoding Chunk gives when its file holds all its bytes, with each repeat counted
    // once: a repeat's count is in the file. No file I/O.
    [[nodiscard]] std::size_t FieldCount(const TRiffChunk& chunk);

    // Reads the fields of Chunk from File one after another from its first data byte, appending one
    // record per field to Infos and calling OnField with its index. File's name is then the one fields
    // are shown from, opened anew when they next are (an edit may have put another file under the
    // name). Returns the summed width of the
    // decoded fields (0 for a file that is not open). A faulty template throws EFormatError; the fields
    // before it stay decoded. Neighbouring chunks share the file's read-ahead window. A repeat's count
    // from the file is bounded by the chunk: every repetition uses up at least one of its bytes, and a
    // count of fixed-width repetitions more than the chunk holds repeats nothing.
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
    // A readable field's value is its text, its number or its names; a text is whole (up to
    // MAX_FIELD_TEXT bytes) and not padded. A repeated field's description begins with its repeat and
    // its number ("Cue Point 3: Position").
    void AppendValueText(std::string& out, const TChunkInfo& info) const;
    void AppendDescriptionText(std::string& out, const TChunkInfo& info, const TRiffChunkReader& names) const;
    [[nodiscard]] bool DescriptionNamesValue(const TChunkInfo& info) const;
    // A readable text field's bytes as the file holds them (up to the first zero byte, at most
    // MAX_FIELD_TEXT), valid until the decoder next reads the file; nothing for another field. Its ASCII
    // characters are those of its value text, which Find uses to skip the conversion.
    [[nodiscard]] std::optional<std::string_view> TextBytes(const TChunkInfo& info) const;
    // What a decoded text field holds and where, its text read from the file; nothing for a field that
    // is no text.
    [[nodiscard]] std::optional<TFieldText> TextOf(const TChunkInfo& info) const;
    // Whether the field's value is a readable number or text rather than the unsigned number in Value:
    // a number to the JSON dump, or a text.
    [[nodiscard]] bool ShowsReadably(const TChunkInfo& info) const;
    // Whether a readable field's value text is a plain number (an integer or a float).
    [[nodiscard]] bool ShowsNumber(const TChunkInfo& info) const;
    // Whether two decoded fields, each of its own decoder, show the same value.
    [[nodiscard]] bool SameValue(const TChunkInfo& info, const TFieldDecoder& other,
                                 const TChunkInfo& otherInfo) const;
    // The field's bytes in the file: its layout line's width, or for a text its own (to the chunk's end,
    // a count and its text, a width above 255).
    [[nodiscard]] std::uint64_t ShownWidth(const TChunkInfo& info) const;
    // Whether the field editor may change the field as a number in Value: not a value kept beside it.
    [[nodiscard]] bool EditsAsNumber(const TChunkInfo& info) const;
    // The descriptions the records' Description indices name; those of template kinds unformatted.
    [[nodiscard]] const std::vector<std::string>& Descriptions() const { return FDescriptions; }
    // Forgets the descriptions of all records, which a rebuild replaces.
    void ClearDescriptions();

private:
    // One line of a layout, parsed once for all chunks that use it.
    struct TLayoutField {
        std::uint32_t Width = 0; // above 255 only for a readable text, which the earlier release never read
        std::uint8_t Kind = 0;
        std::uint16_t Description = 0;
        std::uint32_t CountField = 0; // of a counted repeat: the line whose value is the count
        std::string Fault;            // a template that cannot be formatted: the error to raise when reached
    };
    struct TLayout {
        std::vector<TLayoutField> Fields;
        std::vector<std::uint64_t> EndOfField; // summed widths up to and including each field
        bool Readable = false;                 // it has a line of a readable kind
    };
    // What a description index stands for beyond its text.
    struct TDescriptionParts {
        std::uint16_t Repeat = 0;    // the description of the repeat the field is in; 0 for none
        std::uint16_t Parameter = 0; // the unit or bit names the line gives after a TAB
    };
    // Repetitions from Start to End of Stride bytes each, the first of them numbered First.
    struct TRepeatRun {
        std::uint64_t Start = 0;
        std::uint64_t End = 0;
        std::uint64_t Stride = 0;
        std::uint32_t First = 1;
    };

    [[nodiscard]] static bool ShowsCharacters(const TChunkInfo& info);
    [[nodiscard]] bool ReadsWhenShown(const TChunkInfo& info) const;
    // Where a text's bytes begin and how many the file gives it (after a count, before a pad byte).
    [[nodiscard]] static std::uint64_t TextStart(const TChunkInfo& info);
    [[nodiscard]] std::uint64_t TextWidth(const TChunkInfo& info) const;
    // The bytes a field reading when shown shows: of a text up to its first zero byte, at most Limit.
    [[nodiscard]] std::string_view ShownBytes(const TChunkInfo& info, std::size_t limit) const;
    // Count bytes at Offset of the decoded file (at most MAX_FIELD_TEXT), those it does not hold zero.
    [[nodiscard]] std::string_view ReadShown(std::uint64_t offset, std::uint64_t count) const;
    void ForgetShownFile();
    [[nodiscard]] std::uint32_t RepetitionAt(std::uint64_t offset) const;
    // The value of a readable field; of a Latin-1 text no more than Characters.
    void AppendReadableValue(std::string& out, const TChunkInfo& info,
                             std::size_t characters = std::string_view::npos) const;
    void AppendLabelValue(std::string& out, const TChunkInfo& info) const;
    // The section the readable view decodes Chunk by: SectionOf, or "inst-soundfont" for a soundfont's inst.
    [[nodiscard]] std::string_view ReadableSectionOf(const TRiffChunk& chunk) const;
    const TLayout& LayoutOf(const TRiffChunk& chunk);
    TLayout ParseLayout(std::string_view section);
    std::uint16_t Intern(std::string_view description) { return Intern(description, TDescriptionParts{}); }
    std::uint16_t Intern(std::string_view description, TDescriptionParts parts);
    // The Value of a text to the end of its chunk: its width, or for one of 4 GiB or more a mark and
    // the width kept by its offset.
    std::uint32_t ToEndValue(std::uint64_t offset, std::uint64_t width);
    void StoreRuns(std::vector<TRepeatRun>& runs, std::uint64_t begin, std::uint64_t end);
    std::uint64_t DecodeReadably(TBinaryFile& file, const TRiffChunk& chunk, const TLayout& layout,
                                 bool bigEndian, TChunkInfoList& infos,
                                 const std::function<void(std::size_t)>& onField);

    TProfileFile FLayouts;
    std::vector<TLayout> FParsed;                            // layouts parsed since the last refresh
    TIdMap FLayoutById;                                      // ID -> index in FParsed (IDs other than "strf")
    std::unordered_map<std::string, std::size_t> FBySection; // section -> index in FParsed ("strf")
    std::vector<std::string> FDescriptions;                  // the records' descriptions; 0 is empty
    std::unordered_map<std::string, std::uint16_t> FDescriptionIndex;
    std::vector<TDescriptionParts> FParts;                        // by description index
    std::unordered_map<std::uint64_t, std::uint64_t> FLongWidths; // offset -> width of a text of 4 GiB+
    std::string FShownName;                                       // the file fields are shown from
    mutable std::unique_ptr<TBinaryFile> FShownFile;              // opened when first shown from
    mutable bool FShownFileFailed = false;                        // it could not be opened
    mutable std::string FShownBytes;                              // the bytes last read for a field
    mutable std::string FLabelValue;                              // the value of the label last formatted
    std::vector<TRepeatRun> FRuns;                                // ordered by Start, not overlapping
    std::vector<std::uint64_t> FLineValues;                       // one decoding's buffers, kept for the next
    std::vector<TRepeatRun> FChunkRuns;
    TFileBytes FValueBytes = TFileBytes::Latin1;
    bool FReadable = true;
};

// A field's change: the bytes of AsRead's value as decoded in ReadBigEndian, replaced by Edited's value
// in WriteBigEndian, at AsRead's Offset; an empty change for a field of width 0.
[[nodiscard]] TByteReplacement FieldChange(const TChunkInfo& asRead, const TChunkInfo& edited,
                                           bool readBigEndian, bool writeBigEndian);
// The bytes of Info's value in file order: the low Size bytes of the value, at most four (a wider field
// keeps its other bytes).
[[nodiscard]] std::vector<std::uint8_t> FieldValueBytes(const TChunkInfo& info, bool bigEndian);
