#include "NeedProblems.h"

#include "FileForms.h"
#include "FormNeeds.h"
#include "KsBytes.h"
#include "KsFormat.h"
#include "KsText.h"

#include <algorithm>

namespace {

constexpr std::uint32_t FMT_TAG_BYTES = 2;
constexpr std::uint32_t FORMAT_TAG_EXTENSIBLE = 0xFFFE;

// Tags whose fields end with the bits per sample and carry no extension: PCM, IEEE float, A-law and
// mu-law. libsndfile and GStreamer's wavenc write float and mu-law with these 16 bytes, and decoders read
// them so.
bool EndsWithBitsPerSample(std::uint32_t tag) {
    return tag == 1 || tag == 3 || tag == 6 || tag == 7;
}

// The bytes a fmt chunk holds for its format tag: 16 for the tags above; every other tag adds the size of
// its extension (cbSize), and the extensible one's extension has 22 bytes. Built in, since a [Needs]
// line cannot make a size follow a field's value.
std::uint64_t FmtBytesForTag(std::uint32_t tag) {
    if (EndsWithBitsPerSample(tag))
        return 16;
    return tag == FORMAT_TAG_EXTENSIBLE ? 40 : 18;
}

// Whether the chunk is what a need's ID names: a chunk of that ID, or a list of that type.
bool MeetsNeedId(const TRiffChunk& chunk, const std::string& id) {
    return HasId(chunk.ID, id.c_str()) || (chunk.IsContainer() && HasId(chunk.SubID, id.c_str()));
}

// The ID's text with the blanks it ends in dropped, as a sentence names a form type: "AVI".
std::string TypeText(const char (&id)[4]) {
    std::string text = IdUtf8(id);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// How a need was met: by a chunk, or by a list whose children the scan did not list (they are not
// judged), or not at all.
struct TMeeting {
    bool Met = false;
    std::optional<std::uint32_t> Chunk;
};

class TNeedJudge {
public:
    TNeedJudge(const TRiffChunkReader& reader, TBinaryFile& file)
        : FChunks(reader.FChunks), FFile(file), FDefinitions(*reader.Definitions()),
          FFileSize(reader.FFileSize), FBigEndian(reader.FBigEndian) {}

    std::vector<TChunkProblem> Run() {
        JudgeStart();
        const auto form =
            std::find_if(FChunks.begin(), FChunks.end(), [](const TRiffChunk& c) { return c.Level == 0; });
        if (form != FChunks.end() && form->IsContainer() && !form->Skip())
            JudgeForm(static_cast<std::uint32_t>(form - FChunks.begin()));
        std::stable_sort(FProblems.begin(), FProblems.end(),
                         [](const TChunkProblem& a, const TChunkProblem& b) { return a.Offset < b.Offset; });
        return std::move(FProblems);
    }

private:
    void JudgeStart() {
        if (FFileSize == 0) {
            Add(TProblemKind::EmptyFile, std::nullopt, 0, {});
            return;
        }
        std::uint8_t start[4];
        SeekBinaryFile(FFile, 0);
        if (ReadBlock(FFile, 4, start) != 4)
            return;
        const std::vector<std::string> forms = FileFormIds(FDefinitions);
        const auto differingBytes = [&](const std::string& id) {
            std::size_t count = 0;
            for (std::size_t i = 0; i < 4; ++i)
                count += static_cast<std::uint8_t>(id[i]) != start[i];
            return count;
        };
        if (std::any_of(forms.begin(), forms.end(),
                        [&](const std::string& id) { return differingBytes(id) == 0; }))
            return;
        const auto near = std::find_if(forms.begin(), forms.end(),
                                       [&](const std::string& id) { return differingBytes(id) == 1; });
        if (near == forms.end())
            return;
        const std::optional<std::uint32_t> first =
            !FChunks.empty() && FChunks[0].Offset == 0 ? std::optional<std::uint32_t>(0) : std::nullopt;
        TChunkProblem& problem = Add(TProblemKind::DamagedFormId, first, 0, {"", *near});
        for (std::size_t i = 0; i < 4; ++i)
            problem.ID[i] = IsPrintableIdByte(start[i]) ? static_cast<char>(start[i]) : '_';
    }

    void JudgeForm(std::uint32_t form) {
        const std::string who = "the " + TypeText(FChunks[form].SubID) + " form";
        for (const TFormNeed& need : FindFormNeeds(FDefinitions, IdText(FChunks[form].SubID))) {
            std::optional<std::uint32_t> first;
            bool met = false;
            bool judged = true;
            for (const std::vector<std::string>& path : need.Choices) {
                const TMeeting meeting = FirstMeeting(form, path, 0);
                met = met || meeting.Met;
                judged = judged && (!meeting.Met || meeting.Chunk);
                if (meeting.Chunk && (!first || *meeting.Chunk < *first))
                    first = meeting.Chunk;
            }
            if (!met) {
                Add(TProblemKind::FormNeedsChunk, form, FChunks[form].Offset, {who, NeedText(need)});
                continue;
            }
            if (!judged || !first)
                continue;
            JudgeSize(*first, need, who);
            JudgeOrder(form, *first, need, who);
        }
    }

    // The first chunk, in file order, that Path from Step meets among the children of Parent.
    TMeeting FirstMeeting(std::uint32_t parent, const std::vector<std::string>& path,
                          std::size_t step) const {
        const std::int32_t childLevel = FChunks[parent].Level + 1;
        for (std::size_t i = parent + 1; i < FChunks.size() && FChunks[i].Level >= childLevel; ++i) {
            const TRiffChunk& child = FChunks[i];
            if (child.Level != childLevel || !MeetsNeedId(child, path[step]))
                continue;
            const auto index = static_cast<std::uint32_t>(i);
            if (step + 1 == path.size())
                return {true, index};
            if (!child.IsContainer())
                continue;
            if (child.Skip())
                return {true, std::nullopt};
            if (const TMeeting below = FirstMeeting(index, path, step + 1); below.Met)
                return below;
        }
        return {};
    }

    void JudgeSize(std::uint32_t index, const TFormNeed& need, const std::string& who) {
        const TRiffChunk& chunk = FChunks[index];
        const std::uint64_t size = FChunks.LongSize(chunk);
        if (size < need.MinimumSize) {
            Add(TProblemKind::FormNeedsSize, index, chunk.Offset, {who, ""}, size).Reference =
                need.MinimumSize;
            return;
        }
        std::uint8_t tag[FMT_TAG_BYTES];
        if (chunk.IsContainer() || !HasId(chunk.ID, "fmt ") || size < FMT_TAG_BYTES)
            return;
        SeekBinaryFile(FFile, chunk.Offset + CHUNK_HEADER_BYTES);
        if (ReadBlock(FFile, FMT_TAG_BYTES, tag) != FMT_TAG_BYTES)
            return;
        const auto formatTag = static_cast<std::uint32_t>(DecodeUnsigned(tag, FMT_TAG_BYTES, FBigEndian));
        if (const std::uint64_t needed = FmtBytesForTag(formatTag); size < needed)
            Add(TProblemKind::FormNeedsSize, index, chunk.Offset,
                {Format("format tag 0x%.4x", {formatTag}), ""}, size)
                .Reference = needed;
    }

    void JudgeOrder(std::uint32_t form, std::uint32_t index, const TFormNeed& need, const std::string& who) {
        if (need.Before.empty())
            return;
        const TMeeting before = FirstMeeting(form, {need.Before}, 0);
        if (before.Chunk && *before.Chunk != index && FChunks[*before.Chunk].Offset < FChunks[index].Offset)
            Add(TProblemKind::FormNeedsOrder, index, FChunks[index].Offset, {who, BracketedId(need.Before)});
    }

    TChunkProblem& Add(TProblemKind kind, std::optional<std::uint32_t> chunk, std::uint64_t offset,
                       TNeedWords words, std::uint64_t found = 0) {
        TChunkProblem& problem = AddProblem(FProblems, FChunks, kind, chunk, offset, found);
        if (!words.Who.empty() || !words.What.empty())
            problem.Words = std::make_shared<const TNeedWords>(std::move(words));
        return problem;
    }

    const TChunkList& FChunks;
    TBinaryFile& FFile;
    const TProfileSnapshot& FDefinitions;
    const std::uint64_t FFileSize;
    const bool FBigEndian;
    std::vector<TChunkProblem> FProblems;
};

} // namespace

std::vector<TChunkProblem> FindNeedProblems(const TRiffChunkReader& reader, TBinaryFile& file) {
    return TNeedJudge(reader, file).Run();
}
