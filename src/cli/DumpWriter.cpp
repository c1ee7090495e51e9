#include "DumpWriter.h"

#include "ChunkLabel.h"
#include "JsonText.h"
#include "KsIdMap.h"
#include "KsPath.h"
#include "KsText.h"
#include "ProblemsWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>

namespace {

void AppendNumber(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendBool(std::string& out, bool value) {
    out.append(value ? "true" : "false");
}

// An ID as Latin-1 text; raw, the bytes that form valid UTF-8 pass as such, as they always did.
void AppendJsonId(std::string& out, const char (&id)[4], TFileBytes bytes) {
    std::string text;
    AppendFileBytes(text, IdText(id), bytes);
    AppendJsonString(out, text);
}

// A readable field's value as it reads, a text as a string and a number as a number; any other field's
// value as the unsigned number read, as it always was.
void AppendFieldValue(std::string& out, const TFieldDecoder& decoder, const TChunkInfo& info) {
    if (!decoder.ShowsReadably(info)) {
        AppendNumber(out, info.Value);
        return;
    }
    std::string value;
    decoder.AppendValueText(value, info);
    // A float that is no number (nan, inf) has no JSON number: it is given as its text.
    if (decoder.ShowsNumber(info) && value.find_first_of("ni") == std::string::npos)
        out.append(value);
    else
        AppendJsonString(out, value);
}

void AppendField(std::string& out, const TChunkDocument& document, const TChunkInfo& info) {
    out.append("{\"offset\":");
    AppendNumber(out, info.Offset);
    out.append(",\"size\":");
    AppendNumber(out, document.FieldDecoder().ShownWidth(info));
    out.append(",\"kind\":");
    AppendNumber(out, info.Kind);
    out.append(",\"value\":");
    AppendFieldValue(out, document.FieldDecoder(), info);
    out.append(",\"text\":");
    std::string label;
    document.AppendFieldLabel(label, info);
    AppendJsonString(out, label);
    out.push_back('}');
}

void AppendChunk(std::string& out, const TChunkDocument& document, std::size_t index) {
    const TRiffChunk& chunk = document.Chunks()[index];
    out.append("{\"index\":");
    AppendNumber(out, index);
    out.append(",\"level\":");
    AppendNumber(out, static_cast<std::uint64_t>(chunk.Level));
    out.append(",\"offset\":");
    AppendNumber(out, chunk.Offset);
    out.append(",\"id\":");
    AppendJsonId(out, chunk.ID, document.FileBytes());
    out.append(",\"size\":");
    AppendNumber(out, document.Chunks().LongSize(chunk));
    if (IsSizeMarked(chunk)) {
        out.append(",\"sizeSource\":");
        AppendJsonString(out, SizeSourceName(chunk.SizeSource()));
        out.append(",\"headerSize\":");
        AppendNumber(out, chunk.Size);
        out.append(",\"readSize\":");
        AppendNumber(out, chunk.WalkSize());
    }
    out.append(",\"subId\":");
    AppendJsonId(out, chunk.SubID, document.FileBytes());
    out.append(",\"container\":");
    AppendBool(out, chunk.IsContainer());
    out.append(",\"valid\":");
    AppendBool(out, chunk.IsValid());
    out.append(",\"skip\":");
    AppendBool(out, chunk.Skip());
    out.append(",\"name\":");
    AppendJsonString(out,
                     document.ChunkReader->ChunkName(IdText(chunk.IsContainer() ? chunk.SubID : chunk.ID)));
    out.append(",\"fields\":[");
    const TFieldSpan fields = document.FieldsOf(index);
    for (std::uint32_t k = 0; k < fields.Count; ++k) {
        if (k > 0)
            out.push_back(',');
        AppendField(out, document, document.ChunkInfos[fields.First + k]);
    }
    out.append("]}");
}

void AppendIndent(std::string& out, std::uint32_t level) {
    // Unbounded, a file of a million nested lists would print about a terabyte of blanks.
    if (level > MAX_INDENTED_LEVEL) {
        out.push_back('[');
        AppendNumber(out, level);
        out.append("] ");
        level = MAX_INDENTED_LEVEL;
    }
    out.append(2 * static_cast<std::size_t>(level), ' ');
}

// Labels hold bytes of the file (field values) and of the user's names (file, definitions): a line feed
// would split a node over two lines, an escape byte would reach the terminal. Branch-free over local
// bounds, so that the compiler vectorises it.
void MaskControlBytes(char* begin, char* end) {
    for (char* c = begin; c != end; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        *c = byte < 32 || byte == 127 ? '.' : *c;
    }
}

// The control characters U+0080..U+009F (C2 80..C2 9F in UTF-8) as dots too: U+0085 ends a line and
// U+009B starts a terminal's escape sequence just as the bytes below 32 do. C2 is never a continuation
// byte, so where one stands a character begins; labels without one are left as they are.
void MaskLatin1Controls(std::string& text, std::size_t from) {
    std::size_t at = text.find('\xC2', from);
    std::size_t to = at;
    // Each C2 is judged; the bytes up to the next one move down in one piece once a dot has shortened
    // the text.
    while (at < text.size()) {
        const auto second = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0u;
        const bool control = second >= 0x80 && second <= 0x9F;
        text[to++] = control ? '.' : text[at];
        at += control ? 2 : 1;
        const std::size_t next = std::min(text.find('\xC2', at), text.size());
        if (to != at)
            std::memmove(text.data() + to, text.data() + at, next - at);
        to += next - at;
        at = next;
    }
    if (to < text.size())
        text.resize(to);
}

// The names of the chunks, each ID looked up once and its control bytes masked once: a million chunks
// share a handful of IDs. The rest of a chunk's line needs no masking: the scanner keeps an ID (and a
// container's SubID) printable, and the offset and size are digits.
class TNameCache {
public:
    explicit TNameCache(const TRiffChunkReader& names) : FNames(names) {}
    std::string_view NameOf(const TRiffChunk& chunk) {
        const char(&key)[4] = chunk.IsContainer() ? chunk.SubID : chunk.ID;
        const std::uint32_t packed = TIdMap::KeyOf(key);
        if (const std::optional<std::uint32_t> known = FIndexById.Find(packed))
            return FMasked[*known];
        std::string name(FNames.ChunkName(IdText(key)));
        MaskControlBytes(name.data(), name.data() + name.size());
        FMasked.push_back(std::move(name));
        FIndexById.Store(packed, static_cast<std::uint32_t>(FMasked.size() - 1));
        return FMasked.back();
    }

private:
    const TRiffChunkReader& FNames;
    TIdMap FIndexById;
    std::deque<std::string> FMasked; // a deque: the views handed out stay valid as it grows
};

} // namespace

void TOutputSink::Flush() {
    if (!FBuffer.empty())
        std::fwrite(FBuffer.data(), 1, FBuffer.size(), FStream);
    FBuffer.clear();
}

void WriteTreeText(TOutputSink& out, const TChunkDocument& document, const TDigitGrouping& grouping,
                   std::string_view shownPath) {
    std::string& buffer = out.Buffer();
    const TRiffChunkReader& reader = *document.ChunkReader;
    const TChunkList& chunks = reader.FChunks;
    // Latin-1's control characters are masked a block of lines at a time: one search through a block
    // costs far less than one per line, and a character never spans two lines.
    std::size_t unmasked = buffer.size();
    const auto maskBlock = [&] {
        if (document.FileBytes() == TFileBytes::Latin1)
            MaskLatin1Controls(buffer, unmasked);
    };
    const auto endLine = [&](std::size_t labelStart) {
        MaskControlBytes(buffer.data() + labelStart, buffer.data() + buffer.size());
        buffer.push_back('\n');
        if (out.Large()) {
            maskBlock();
            out.Flush();
            unmasked = buffer.size();
        }
    };

    const std::string_view path = shownPath.empty() ? std::string_view(document.CurrentFileName) : shownPath;
    const std::size_t rootStart = buffer.size();
    buffer.append(RootLabel(path, FileSizeByName(document.CurrentFileName).value_or(UNREADABLE_SIZE)));
    endLine(rootStart);
    TNameCache names(reader);
    for (std::size_t b = 0; b < chunks.size(); ++b) {
        const TRiffChunk& chunk = chunks[b];
        const auto level = static_cast<std::uint32_t>(chunk.Level) + 1;
        AppendIndent(buffer, level);
        AppendChunkLabel(buffer, chunk, chunks.LongSize(chunk), names.NameOf(chunk));
        endLine(buffer.size());
        const TFieldSpan fields = document.FieldsOf(b);
        for (std::uint32_t k = 0; k < fields.Count; ++k) {
            AppendIndent(buffer, level + 1);
            const std::size_t labelStart = buffer.size();
            document.AppendFieldLabel(buffer, document.ChunkInfos[fields.First + k]);
            endLine(labelStart);
        }
    }
    maskBlock();
    buffer.append(ChunkCountText(chunks.size())).push_back('\n');
    buffer.append(TotalChunkSizeText(document.TotalChunkSize(), grouping)).push_back('\n');
}

void WriteJson(TOutputSink& out, const TChunkDocument& document, const std::vector<TMessage>& notices,
               const TCheckReport* check) {
    std::string& buffer = out.Buffer();
    const TChunkList& chunks = document.Chunks();
    const std::optional<TFileForm>& detectedForm = document.DetectedForm();
    buffer.append("{\"file\":");
    AppendJsonString(buffer, document.CurrentFileName);
    buffer.append(",\"fileSize\":");
    if (const auto size = FileSizeByName(document.CurrentFileName))
        AppendNumber(buffer, *size);
    else
        buffer.append("null");
    if (detectedForm) {
        buffer.append(",\"detectedForm\":{\"id\":");
        AppendJsonString(buffer, detectedForm->ID);
        buffer.append(detectedForm->BigEndian ? ",\"bigEndian\":true" : ",\"bigEndian\":false");
        buffer.append(detectedForm->OddPadding ? ",\"padding\":true}" : ",\"padding\":false}");
    }
    buffer.append(",\"chunks\":[");
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (i > 0)
            buffer.push_back(',');
        buffer.append("\n");
        AppendChunk(buffer, document, i);
        out.FlushIfLarge();
    }
    buffer.append("],\n\"totalChunkSize\":");
    AppendNumber(buffer, document.TotalChunkSize());
    buffer.append(",\"notices\":[");
    for (std::size_t i = 0; i < notices.size(); ++i) {
        if (i > 0)
            buffer.push_back(',');
        buffer.append("{\"caption\":");
        AppendJsonString(buffer, notices[i].Caption);
        buffer.append(",\"text\":");
        AppendJsonString(buffer, notices[i].Text);
        buffer.push_back('}');
    }
    buffer.push_back(']');
    if (check) {
        buffer.append(",\n");
        WriteProblemsJson(out, *check);
    }
    buffer.append("}\n");
}

bool HoldsNotices(TOutputFormat format) {
    switch (format) {
    case TOutputFormat::Json:
        return true;
    case TOutputFormat::Text:
        break;
    }
    return false;
}
