/*
 * Compares a scanned chunk list with the forms a byte search finds in the file, opened anew here.
 * When the list starts with a known form, the search begins at that form's end, and each form
 * found that does not continue it becomes its own problem. Otherwise the search begins at offset 0
 * and all it finds is folded into one problem. A file that cannot be opened or searched yields
 * none.
 */
#include "FormPlaceProblems.h"

#include "FileForms.h"
#include "FormSearch.h"
#include "KsDescriptor.h"
#include "KsFormat.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

constexpr std::uint64_t FORM_HEADER_BYTES = 8;
// The first top-level chunk when it is a form of [Forms].
const TRiffChunk* MainForm(const TRiffChunkReader& reader) {
    const TChunkList& chunks = reader.FChunks;
    const auto first =
        std::find_if(chunks.begin(), chunks.end(), [](const TRiffChunk& chunk) { return chunk.Level == 0; });
    if (first == chunks.end() || !first->IsContainer() ||
        !FindFileForm(*reader.Definitions(), std::string_view(first->ID, 4)))
        return nullptr;
    return &*first;
}

TChunkProblem FormProblem(TProblemKind kind, const TFoundForm& form) {
    TChunkProblem problem;
    problem.Kind = kind;
    std::memcpy(problem.ID, form.ID.data(), 4);
    problem.Offset = form.Offset;
    return problem;
}

} // namespace

std::vector<TChunkProblem> FindFormPlaceProblems(const TRiffChunkReader& reader) {
    int handle;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
    do
        handle = open(reader.FFileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return {};
    const TDescriptor file(handle);
    const TProfileSnapshot& definitions = *reader.Definitions();
    std::vector<TChunkProblem> problems;
    const TRiffChunk* main = MainForm(reader);
    if (!main) {
        // A form whose chunks chain at offset 0 means the file does start with one, even when the
        // list gave no main form.
        if (FormAt(handle, definitions, 0))
            return problems;
        const std::optional<std::vector<TFoundForm>> forms =
            FindFormsBetween(handle, definitions, 0, std::min(reader.FFileSize, CHECK_SEARCH_BYTES));
        if (!forms || forms->empty())
            return problems;
        std::string offsets;
        for (const TFoundForm& form : *forms)
            offsets += Format(offsets.empty() ? "0x%.8x" : ", 0x%.8x", {form.Offset});
        TChunkProblem& problem =
            problems.emplace_back(FormProblem(TProblemKind::FormsNotAtStart, forms->front()));
        // One problem speaks for the whole file, so it stands at 0: forms at 0x200 and 0x8000 give
        // Found 2 and both offsets in Words.
        problem.Offset = 0;
        problem.Found = forms->size();
        problem.Words = std::make_shared<TNeedWords>(TNeedWords{"", offsets});
        return problems;
    }
    // The size does not count the ID and size fields: a form at 0 of size 1000 ends at 1008.
    const std::uint64_t mainEnd = main->Offset + FORM_HEADER_BYTES + reader.FChunks.LongSize(*main);
    if (mainEnd >= reader.FFileSize)
        return problems;
    const std::optional<std::vector<TFoundForm>> after = FindFormsBetween(
        handle, definitions, mainEnd, std::min(reader.FFileSize, mainEnd + CHECK_SEARCH_BYTES));
    if (!after)
        return problems;
    for (const TFoundForm& form : *after) {
        // An OpenDML AVI goes on in RIFF AVIX forms after its RIFF AVI; any other form after the main one
        // is another file's.
        const bool continuesMain =
            std::memcmp(form.ID.data(), "RIFF", 4) == 0 && std::memcmp(main->ID, "RIFF", 4) == 0 &&
            std::memcmp(form.SubType.data(), "AVIX", 4) == 0 && std::memcmp(main->SubID, "AVI ", 4) == 0;
        // RIFF AVIX after RIFF AVI is passed over, but after RIFF WAVE it is reported.
        if (!continuesMain)
            problems.push_back(FormProblem(TProblemKind::AnotherFormAfter, form));
    }
    return problems;
}
