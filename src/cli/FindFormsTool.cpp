/*
 * Searches a file for forms and prints those found as text or as one JSON object. RunFindForms
 * opens the input, loads the chunk definitions the search needs, and passes the descriptor and
 * definitions to FindForms. One of the two writers then fills the output sink's buffer, which is
 * flushed at the end. Messages use the input's shown name, while the file is opened by its scan
 * path.
 */
#include "FindFormsTool.h"

#include "ChunkDocument.h"
#include "DumpInput.h"
#include "DumpWriter.h"
#include "FormSearch.h"
#include "JsonText.h"
#include "KsDescriptor.h"
#include "ToolSupport.h"

#include <fcntl.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <string>

namespace {

// Pads to at least eight upper-case digits: 6699 gives "0x00001A2B". Offsets past 4 GiB simply
// grow longer, and even sixteen digits with the prefix fit the buffer.
std::string HexOffset(std::uint64_t offset) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08" PRIX64, offset);
    return text;
}

void WriteFormsText(std::string& out, const std::vector<TFoundForm>& forms) {
    for (const TFoundForm& form : forms) {
        out += HexOffset(form.Offset);
        out += "  " + form.ID;
        out += ' ';
        out += form.SubType;
        out += "  size " + std::to_string(form.HeaderSize);
        out += ", chunks read " + std::to_string(form.ChunksSize);
        out += ", " + std::to_string(form.ChunkCount);
        out += form.ChunkCount == 1 ? " chunk" : " chunks";
        if (form.CutShort)
            out += ", cut short by the file's end";
        out += '\n';
    }
    out += std::to_string(forms.size());
    out += forms.size() == 1 ? " form\n" : " forms\n";
}

// Unlike the text listing, offsets are written in decimal, as JSON has no hexadecimal numbers.
// With no forms the array is empty and the object is still complete.
void WriteFormsJson(std::string& out, const std::string& shownName, const std::vector<TFoundForm>& forms) {
    out += "{\"file\":";
    AppendJsonString(out, shownName);
    out += ",\"forms\":[";
    for (std::size_t i = 0; i < forms.size(); ++i) {
        const TFoundForm& form = forms[i];
        out += i == 0 ? "{" : ",{";
        out += "\"offset\":" + std::to_string(form.Offset);
        out += ",\"id\":";
        AppendJsonString(out, form.ID);
        out += ",\"subId\":";
        AppendJsonString(out, form.SubType);
        out += ",\"headerSize\":" + std::to_string(form.HeaderSize);
        out += ",\"readSize\":" + std::to_string(form.ChunksSize);
        out += ",\"chunks\":" + std::to_string(form.ChunkCount);
        out += form.CutShort ? ",\"cutShort\":true}" : ",\"cutShort\":false}";
    }
    out += "]}\n";
}

} // namespace

int RunFindForms(const TDumpOptions& options, std::FILE* out, std::ostream& err) {
    TDumpInput input;
    if (!input.Open(options.FileName)) {
        err << "chunkwell-dump: " << input.Error() << '\n';
        return 1;
    }
    TChunkDocument document(options.DefinitionsDir);
    // No scan runs here, so the definitions are refreshed explicitly before they are dereferenced
    // for the search.
    document.ChunkReader->RefreshDefinitions();
    int handle;
    // An open interrupted by a signal fails with EINTR and is tried again; any other error ends
    // the loop and is reported.
    do
        handle = open(input.ScanPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        err << "chunkwell-dump: cannot open " << OneLine(input.ShownName()) << ": " << std::strerror(errno)
            << '\n';
        return 1;
    }
    const TDescriptor file(handle);
    const std::optional<std::vector<TFoundForm>> forms =
        FindForms(handle, *document.ChunkReader->Definitions());
    // No value means that the search failed. An empty list is a success and prints "0 forms" in
    // the text output.
    if (!forms) {
        err << "chunkwell-dump: cannot read " << OneLine(input.ShownName()) << ": " << std::strerror(errno)
            << '\n';
        return 1;
    }
    TOutputSink sink(out);
    if (options.Format == TOutputFormat::Json)
        WriteFormsJson(sink.Buffer(), input.ShownName(), *forms);
    else
        WriteFormsText(sink.Buffer(), *forms);
    sink.Flush();
    // Buffered output can fail as late as the flush, for example on a full disk, so the exit
    // status depends on it.
    return std::fflush(out) == 0 ? 0 : 1;
}
