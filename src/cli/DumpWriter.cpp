#include "DumpWriter.h"

#include "JsonText.h"
#include "KsPath.h"
#include "KsText.h"
#include "ProblemsWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

void AppendNumber(std::string& out, std::uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendBool(std::string& out, bool value) {
    out.append(value ? "true" : "false");
}

// The fields of each chunk, as indices into ChunkInfos, read off the tree: a field node lies below the
// node of the chunk it belongs to.
std::vector<std::vector<std::uint32_t>> FieldsByChunk(const TTreeStore& tree, std::size_t chunkCount) {
    std::vector<std::vector<std::uint32_t>> fields(chunkCount);
    for (std::uint32_t i = 0; i < tree.ItemsCount(); ++i) {
        const TNodeId node = tree.GetNodeFromIndex(i);
        const TNodeRef field = TNodeRef::OfTag(tree.Data(node));
        if (field.Kind != TNodeKind::Field)
            continue;
        const TNodeRef chunk = TNodeRef::OfTag(tree.Data(tree.Parent(node)));
        if (chunk.Kind == TNodeKind::Chunk && chunk.Index < chunkCount)
            fields[chunk.Index].push_back(static_cast<std::uint32_t>(field.Index));
    }
    return fields;
}

// An ID as Latin-1 text; raw, the bytes that form valid UTF-8 pass as such, as they always did.
void AppendJsonId(std::string& out, const char (&id)[4], TFileBytes bytes) {
    std::string text;
    AppendFileBytes(text, IdText(id), bytes);
    AppendJsonString(out, text);
}

void AppendField(std::string& out, const TFormChunkwell& form, const TChunkInfo& info) {
    out.append("{\"offset\":");
    AppendNumber(out, info.Offset);
    out.append(",\"size\":");
    AppendNumber(out, info.Size);
    out.append(",\"kind\":");
    AppendNumber(out, info.Kind);
    out.append(",\"value\":");
    AppendNumber(out, info.Value);
    out.append(",\"text\":");
    std::string label;
    form.AppendFieldLabel(label, info);
    AppendJsonString(out, label);
    out.push_back('}');
}

void AppendChunk(std::string& out, TFormChunkwell& form, std::size_t index,
                 const std::vector<std::uint32_t>& fields) {
    const TRiffChunk& chunk = form.ChunkReader->FChunks[index];
    out.append("{\"index\":");
    AppendNumber(out, index);
    out.append(",\"level\":");
    AppendNumber(out, static_cast<std::uint64_t>(chunk.Level));
    out.append(",\"offset\":");
    AppendNumber(out, chunk.Offset);
    out.append(",\"id\":");
    AppendJsonId(out, chunk.ID, form.FileBytes());
    out.append(",\"size\":");
    AppendNumber(out, form.ChunkReader->FChunks.LongSize(chunk));
    if (IsSizeMarked(chunk)) {
        out.append(",\"sizeSource\":");
        AppendJsonString(out, SizeSourceName(chunk.SizeSource()));
        out.append(",\"headerSize\":");
        AppendNumber(out, chunk.Size);
        out.append(",\"readSize\":");
        AppendNumber(out, chunk.WalkSize());
    }
    out.append(",\"subId\":");
    AppendJsonId(out, chunk.SubID, form.FileBytes());
    out.append(",\"container\":");
    AppendBool(out, chunk.IsContainer());
    out.append(",\"valid\":");
    AppendBool(out, chunk.IsValid());
    out.append(",\"skip\":");
    AppendBool(out, chunk.Skip());
    out.append(",\"name\":");
    AppendJsonString(out, form.ChunkReader->ChunkName(IdText(chunk.IsContainer() ? chunk.SubID : chunk.ID)));
    out.append(",\"fields\":[");
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k > 0)
            out.push_back(',');
        AppendField(out, form, form.ChunkInfos[fields[k]]);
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

void AppendRootText(std::string& out, const std::string& text, const TShownPath& path) {
    const std::size_t scannedEnd = 1 + path.Scanned.size();
    if (text.size() > scannedEnd && text[0] == '[' && text[scannedEnd] == ']' &&
        std::string_view(text).substr(1, path.Scanned.size()) == path.Scanned) {
        out.push_back('[');
        out.append(path.Shown);
        out.append(text, scannedEnd);
    } else {
        out.append(text);
    }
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

} // namespace

void TOutputSink::Flush() {
    if (!FBuffer.empty())
        std::fwrite(FBuffer.data(), 1, FBuffer.size(), FStream);
    FBuffer.clear();
}

void WriteTreeText(TOutputSink& out, const TTreeStore& tree, const TStatusTexts& status,
                   const TShownPath& path, TFileBytes bytes) {
    std::string& buffer = out.Buffer();
    // Latin-1's control characters are masked a block of lines at a time: one search through a block
    // costs far less than one per line, and a character never spans two lines.
    std::size_t unmasked = buffer.size();
    const auto maskBlock = [&] {
        if (bytes == TFileBytes::Latin1)
            MaskLatin1Controls(buffer, unmasked);
    };
    for (std::uint32_t i = 0; i < tree.ItemsCount(); ++i) {
        const TNodeId node = tree.GetNodeFromIndex(i);
        AppendIndent(buffer, tree.Level(node));
        const std::size_t labelStart = buffer.size();
        if (i == 0 && path.Scanned != path.Shown)
            AppendRootText(buffer, tree.Text(node), path);
        else
            tree.AppendText(buffer, node);
        MaskControlBytes(buffer.data() + labelStart, buffer.data() + buffer.size());
        buffer.push_back('\n');
        if (out.Large()) {
            maskBlock();
            out.Flush();
            unmasked = buffer.size();
        }
    }
    maskBlock();
    buffer.append(status.Text(PANEL_COUNT)).push_back('\n');
    buffer.append(status.Text(PANEL_TOTAL)).push_back('\n');
}

void WriteJson(TOutputSink& out, TFormChunkwell& form, const TTreeStore& tree,
               const std::vector<TMessage>& notices, const std::optional<TFileForm>& detectedForm,
               const TCheckReport* check) {
    std::string& buffer = out.Buffer();
    const TChunkList& chunks = form.ChunkReader->FChunks;
    buffer.append("{\"file\":");
    AppendJsonString(buffer, form.CurrentFileName);
    buffer.append(",\"fileSize\":");
    if (const auto size = FileSizeByName(form.CurrentFileName))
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
    const auto fields = FieldsByChunk(tree, chunks.size());
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (i > 0)
            buffer.push_back(',');
        buffer.append("\n");
        AppendChunk(buffer, form, i, fields[i]);
        out.FlushIfLarge();
    }
    buffer.append("],\n\"totalChunkSize\":");
    AppendNumber(buffer, form.TotalChunkSize());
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
