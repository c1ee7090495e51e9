// The names and one-line texts of the problems, apart from finding them.
#include "ChunkProblems.h"

#include "Ds64.h"
#include "KsFormat.h"
#include "KsText.h"

std::string_view ProblemKindName(TProblemKind kind) {
    switch (kind) {
    case TProblemKind::FormSize:
        return "form-size";
    case TProblemKind::PastParent:
        return "past-parent";
    case TProblemKind::PastFile:
        return "past-file";
    case TProblemKind::PlaceholderSize:
        return "placeholder-size";
    case TProblemKind::MissingPad:
        return "missing-pad";
    case TProblemKind::NoPadBeforeNext:
        return "no-pad-before-next";
    case TProblemKind::SizeMissesNext:
        return "size-misses-next";
    case TProblemKind::ContainerTooShort:
        return "container-too-short";
    case TProblemKind::NonZeroPad:
        return "nonzero-pad";
    case TProblemKind::TrailingChunk:
        return "trailing-chunk";
    case TProblemKind::UnlistedBytes:
        return "unlisted-bytes";
    case TProblemKind::Ds64Missing:
        return "ds64-missing";
    case TProblemKind::Ds64TooShort:
        return "ds64-too-short";
    case TProblemKind::Ds64TableTooLong:
        return "ds64-table-too-long";
    case TProblemKind::Ds64PastFile:
        return "ds64-past-file";
    case TProblemKind::Ds64RiffSize:
        return "ds64-riff-size";
    case TProblemKind::Ds64DataSize:
        return "ds64-data-size";
    case TProblemKind::BlockAlign:
        return "block-align";
    case TProblemKind::ByteRate:
        return "byte-rate";
    case TProblemKind::DataPartialBlock:
        return "data-partial-block";
    case TProblemKind::FactSampleCount:
        return "fact-sample-count";
    case TProblemKind::Ds64SampleCount:
        return "ds64-sample-count";
    case TProblemKind::CommSampleFrames:
        return "comm-sample-frames";
    case TProblemKind::IndexOutsideMovi:
        return "index-outside-movi";
    case TProblemKind::IndexOutsideMoviCount:
        return "index-outside-movi-count";
    case TProblemKind::SamplesPastSize:
        return "samples-past-size";
    case TProblemKind::IndexCutShort:
        return "index-cut-short";
    case TProblemKind::FormNeedsChunk:
        return "form-needs-chunk";
    case TProblemKind::FormNeedsSize:
        return "form-needs-size";
    case TProblemKind::FormNeedsOrder:
        return "form-needs-order";
    case TProblemKind::DamagedFormId:
        return "damaged-form-id";
    case TProblemKind::EmptyFile:
        return "empty-file";
    case TProblemKind::DamagedId:
        return "damaged-id";
    case TProblemKind::SizeWrapped:
        return "size-wrapped";
    case TProblemKind::AnotherFormAfter:
        return "another-form-after";
    case TProblemKind::FormsNotAtStart:
        return "forms-not-at-start";
    case TProblemKind::AviNoIndex:
        return "avi-no-index";
    case TProblemKind::AviFrameCount:
        return "avi-frame-count";
    case TProblemKind::Rf64FitsInRiff:
        return "rf64-fits-in-riff";
    }
    return "unknown";
}

bool ExpectsSize(TProblemKind kind) {
    return kind != TProblemKind::BlockAlign && kind != TProblemKind::ByteRate && !IsSampleCountFault(kind) &&
           kind != TProblemKind::AviFrameCount && kind != TProblemKind::Rf64FitsInRiff;
}

bool IsSampleCountFault(TProblemKind kind) {
    return kind == TProblemKind::FactSampleCount || kind == TProblemKind::Ds64SampleCount ||
           kind == TProblemKind::CommSampleFrames;
}

bool IsSizeFault(TProblemKind kind) {
    switch (kind) {
    case TProblemKind::FormSize:
    case TProblemKind::PastParent:
    case TProblemKind::PastFile:
    case TProblemKind::PlaceholderSize:
    case TProblemKind::SizeMissesNext:
    case TProblemKind::ContainerTooShort:
    case TProblemKind::Ds64RiffSize:
    case TProblemKind::Ds64DataSize:
    case TProblemKind::FactSampleCount:
    case TProblemKind::Ds64SampleCount:
    case TProblemKind::CommSampleFrames:
    case TProblemKind::SamplesPastSize:
    case TProblemKind::SizeWrapped:
        return true;
    default:
        return false;
    }
}

namespace {

// What streaming writers leave in a size they mean to fill in at the end: shown as the marker it is.
std::string PlaceholderText(std::uint64_t size) {
    return size == PLACEHOLDER_SIZE ? std::string("0xFFFFFFFF") : std::to_string(size);
}

bool IsFormPlaceholder(std::uint64_t size) {
    return size == PLACEHOLDER_SIZE || size == 0;
}

std::string_view WhoNeeds(const TChunkProblem& problem) {
    return problem.Words ? std::string_view(problem.Words->Who) : std::string_view();
}

std::string_view WhatIsNeeded(const TChunkProblem& problem) {
    return problem.Words ? std::string_view(problem.Words->What) : std::string_view();
}

} // namespace

std::string ProblemWhat(const TChunkProblem& problem) {
    const std::uint64_t found = problem.Found;
    std::string text;
    switch (problem.Kind) {
    case TProblemKind::FormSize:
        text = IsFormPlaceholder(found) ? Format("form size %s is a placeholder, not the file size minus 8",
                                                 {PlaceholderText(found)})
                                        : Format("form size %u is not the file size minus 8", {found});
        break;
    case TProblemKind::PastParent:
        text = Format("size %u runs past the end of the chunk around it", {found});
        break;
    case TProblemKind::PastFile:
        text = Format("size %u runs past the end of the file", {found});
        break;
    case TProblemKind::PlaceholderSize:
        text = Format("size %s is a placeholder its writer did not fill in", {PlaceholderText(found)});
        break;
    case TProblemKind::MissingPad:
        text =
            Format("odd size %u and no pad byte before the end of the chunk around it or the file", {found});
        break;
    case TProblemKind::NoPadBeforeNext:
        text = Format("odd size %u and no pad byte before the next chunk", {found});
        break;
    case TProblemKind::SizeMissesNext:
        text = Format("size %u ends where no chunk starts", {found});
        break;
    case TProblemKind::ContainerTooShort:
        text = Format("size %u ends before the chunks in it", {found});
        break;
    case TProblemKind::NonZeroPad:
        text = Format("pad byte after the odd size is 0x%.2x, not 0", {found});
        break;
    case TProblemKind::TrailingChunk:
        text = Format("trailing data: a chunk of size %u after the main form", {found});
        break;
    case TProblemKind::UnlistedBytes:
        text = Format("%u bytes after the last chunk form no chunk", {found});
        break;
    case TProblemKind::Ds64Missing:
        text = "no ds64 chunk at the start of the form";
        break;
    case TProblemKind::Ds64TooShort:
        text = Format("ds64 chunk holds %u bytes, too few for its sizes (%u)", {found, DS64_MINIMUM_SIZE});
        break;
    case TProblemKind::Ds64TableTooLong:
        text =
            found <= problem.Reference
                ? Format("ds64 table length %u is above the %u entries read", {found, DS64_MAXIMUM_ENTRIES})
                : Format("ds64 table length %u reaches past the chunk, which holds %u entries",
                         {found, problem.Reference});
        break;
    case TProblemKind::Ds64PastFile:
        text = Format("ds64 size %u for this chunk ID runs past the end of the file", {found});
        break;
    case TProblemKind::Ds64RiffSize:
        text = Format("ds64 riffSize %u disagrees with the file", {found});
        break;
    case TProblemKind::Ds64DataSize:
        text = problem.Expected ? Format("ds64 dataSize %u disagrees with the file", {found})
                                : Format("ds64 dataSize %u runs past the end of the file", {found});
        break;
    case TProblemKind::BlockAlign:
        text =
            Format("block align %u is not channels %u * bytes per sample %u",
                   {found, std::uint64_t{problem.Fmt.Channels}, std::uint64_t{problem.Fmt.BytesPerSample}});
        break;
    case TProblemKind::ByteRate:
        // Judged by the block align the channels and the sample width make, which the field may not hold.
        text =
            Format("byte rate %u is not sample rate %u * block align %u (channels %u * bytes per sample %u)",
                   {found, std::uint64_t{problem.Fmt.SampleRate},
                    std::uint64_t{problem.Fmt.Channels} * problem.Fmt.BytesPerSample,
                    std::uint64_t{problem.Fmt.Channels}, std::uint64_t{problem.Fmt.BytesPerSample}});
        break;
    case TProblemKind::DataPartialBlock:
        text = Format("data size %u is not a multiple of the block align %u", {found, problem.Reference});
        break;
    case TProblemKind::FactSampleCount:
        text = Format("sample count %s does not match the %u frames of [data]",
                      {PlaceholderText(found), problem.Reference});
        break;
    case TProblemKind::Ds64SampleCount:
        text = Format("ds64 sampleCount %s does not match the %u frames of [data]",
                      {PlaceholderText(found), problem.Reference});
        break;
    case TProblemKind::CommSampleFrames:
        text = Format("numSampleFrames %s does not match the %u frames of [SSND]",
                      {PlaceholderText(found), problem.Reference});
        break;
    case TProblemKind::IndexOutsideMovi:
        text = Format("idx1 entry points at 0x%.8x, outside the movi list", {found});
        break;
    case TProblemKind::IndexOutsideMoviCount:
        text = Format("%u of %u idx1 entries point outside the movi list", {found, problem.Reference});
        break;
    case TProblemKind::SamplesPastSize:
        text = Format("continues past its size: %u bytes of samples after it", {found});
        break;
    case TProblemKind::IndexCutShort:
        text = Format("%s is cut short: players may trust the half that is left; delete it or rebuild it",
                      {IdUtf8(problem.ID)});
        break;
    case TProblemKind::FormNeedsChunk:
        text = Format("%s needs %s and has none", {WhoNeeds(problem), WhatIsNeeded(problem)});
        break;
    case TProblemKind::FormNeedsSize:
        text =
            Format("size %u is below the %u bytes %s needs", {found, problem.Reference, WhoNeeds(problem)});
        break;
    case TProblemKind::FormNeedsOrder:
        text = Format("comes after %s, and %s needs it before", {WhatIsNeeded(problem), WhoNeeds(problem)});
        break;
    case TProblemKind::DamagedFormId:
        text = Format("starts with %s: a damaged %s?", {IdUtf8(problem.ID), WhatIsNeeded(problem)});
        break;
    case TProblemKind::EmptyFile:
        text = "the file is empty";
        break;
    case TProblemKind::DamagedId:
        text = "ID holds unprintable bytes";
        break;
    case TProblemKind::SizeWrapped:
        text = "size wrapped past 4 GiB";
        break;
    case TProblemKind::AnotherFormAfter:
        text = Format("another %s form starts at 0x%.8x after the main form",
                      {IdUtf8(problem.ID), problem.Offset});
        break;
    case TProblemKind::FormsNotAtStart:
        text = Format("no form at the start; forms found at %s", {WhatIsNeeded(problem)});
        break;
    case TProblemKind::AviNoIndex:
        text = Format("AVI of %u frames has no idx1: players show no duration and seek slowly; rebuild the "
                      "index",
                      {found});
        break;
    case TProblemKind::AviFrameCount:
        text = Format("%s is %u, not the count of the frames found", {WhoNeeds(problem), found});
        break;
    case TProblemKind::Rf64FitsInRiff:
        text =
            Format("%s form whose sizes all fit in 32 bits: as RIFF it plays in programs that read no RF64",
                   {IdUtf8(problem.ID)});
        break;
    }
    return text;
}

std::string ProblemText(const TChunkProblem& problem) {
    std::string text = ProblemWhat(problem);
    if (problem.Expected)
        text += Format(", should be %u", {*problem.Expected});
    return text;
}
