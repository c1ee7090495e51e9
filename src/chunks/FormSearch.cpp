#include "FormSearch.h"

#include "FileForms.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Large enough that the reads cost little beside the search, small enough to stay in the cache.
constexpr std::size_t FORM_SEARCH_BLOCK = std::size_t{1} << 20;
constexpr std::size_t ID_LENGTH = 4;
constexpr std::uint64_t FORM_HEADER = 12;
constexpr std::uint64_t CHUNK_HEADER = 8;

struct TSearchForm {
    std::string ID;
    TFileForm Form;
};

// A MIDI file's tracks follow its header chunk rather than lie inside it: it has no sub-type and no
// extent of its own to walk.
std::vector<TSearchForm> SearchedForms(const TProfileSnapshot& definitions) {
    std::vector<TSearchForm> forms;
    for (const std::string& id : FileFormIds(definitions))
        if (id != "MThd")
            if (const std::optional<TFileForm> form = FindFileForm(definitions, id))
                forms.push_back({id, *form});
    return forms;
}

bool ReadAt(int handle, std::uint64_t offset, unsigned char* into, std::size_t count, std::size_t& got) {
    got = 0;
    while (got < count) {
        const ssize_t read = pread(handle, into + got, count - got, static_cast<off_t>(offset + got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return false;
        if (read == 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    return true;
}

bool IsIdByte(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x7E;
}

bool IsId(const unsigned char* bytes) {
    return std::all_of(bytes, bytes + ID_LENGTH, IsIdByte);
}

std::uint32_t SizeField(const unsigned char* bytes, bool bigEndian) {
    std::uint32_t size = 0;
    for (std::size_t i = 0; i < ID_LENGTH; ++i) {
        const std::size_t at = bigEndian ? i : ID_LENGTH - 1 - i;
        size = (size << 8) | bytes[at];
    }
    return size;
}

// Walks the chunks after the form header at Offset. A size field of a streaming writer's placeholder,
// or one past the file's end, leaves the chain to end at the file's end.
std::optional<TFoundForm> WalkForm(int handle, const TSearchForm& search, std::uint64_t offset,
                                   std::uint64_t fileSize) {
    std::array<unsigned char, FORM_HEADER> header{};
    std::size_t got = 0;
    if (offset + FORM_HEADER > fileSize || !ReadAt(handle, offset, header.data(), header.size(), got) ||
        got != header.size() || !IsId(header.data() + CHUNK_HEADER))
        return std::nullopt;
    TFoundForm found;
    found.Offset = offset;
    found.ID = search.ID;
    found.SubType.assign(header.begin() + CHUNK_HEADER, header.end());
    found.HeaderSize = SizeField(header.data() + ID_LENGTH, search.Form.BigEndian);
    const std::uint64_t declaredEnd = offset + CHUNK_HEADER + found.HeaderSize;
    const bool sizeHolds = found.HeaderSize >= ID_LENGTH && declaredEnd <= fileSize;
    const std::uint64_t limit = sizeHolds ? declaredEnd : fileSize;

    std::uint64_t at = offset + FORM_HEADER;
    while (at + CHUNK_HEADER <= limit) {
        std::array<unsigned char, CHUNK_HEADER> chunk{};
        if (!ReadAt(handle, at, chunk.data(), chunk.size(), got) || got != chunk.size() ||
            !IsId(chunk.data()))
            break;
        const std::uint32_t size = SizeField(chunk.data() + ID_LENGTH, search.Form.BigEndian);
        std::uint64_t next = at + CHUNK_HEADER + size;
        // A last chunk of odd size without its pad byte still ends the form.
        if (search.Form.OddPadding && size % 2 != 0 && next < limit)
            ++next;
        if (next > limit) {
            if (limit != fileSize)
                break;
            next = fileSize;
            found.CutShort = true;
        }
        ++found.ChunkCount;
        at = next;
    }
    found.ChunksSize = at - offset - CHUNK_HEADER;
    // A single chunk that does not end where the form's size says is as likely chance bytes as a form
    // (a chunk of another byte order inside a form, whose size reads as running past the file's end).
    const bool whole = sizeHolds && at == declaredEnd && !found.CutShort;
    const bool chained = whole ? found.ChunkCount >= 1 : found.ChunkCount >= 2;
    if (!chained)
        return std::nullopt;
    found.CutShort = found.CutShort || (at == fileSize && !sizeHolds);
    return found;
}

std::optional<std::uint64_t> FileSize(int handle) {
    struct stat info {};
    if (fstat(handle, &info) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

} // namespace

std::optional<std::vector<TFoundForm>> FindFormsBetween(int handle, const TProfileSnapshot& definitions,
                                                        std::uint64_t from, std::uint64_t to) {
    const std::optional<std::uint64_t> fileSize = FileSize(handle);
    if (!fileSize)
        return std::nullopt;
    to = std::min(to, *fileSize);
    const std::vector<TSearchForm> forms = SearchedForms(definitions);
    std::vector<unsigned char> firstBytes;
    for (const TSearchForm& form : forms)
        if (std::find(firstBytes.begin(), firstBytes.end(), form.ID[0]) == firstBytes.end())
            firstBytes.push_back(static_cast<unsigned char>(form.ID[0]));

    std::vector<TFoundForm> found;
    // Per block, so that a file full of form IDs costs no more memory than one block of them.
    std::vector<std::pair<std::uint64_t, const TSearchForm*>> candidates;
    // Each block starts with the last bytes of the one before, so an ID across the boundary is seen.
    constexpr std::size_t carried = ID_LENGTH - 1;
    std::vector<unsigned char> block(carried + FORM_SEARCH_BLOCK);
    std::size_t held = 0;
    std::uint64_t blockStart = from;
    for (std::uint64_t next = from; next < to;) {
        std::size_t got = 0;
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(FORM_SEARCH_BLOCK, to - next));
        if (!ReadAt(handle, next, block.data() + held, wanted, got))
            return std::nullopt;
        if (got == 0)
            break;
        next += got;
        const std::size_t filled = held + got;
        const unsigned char* const begin = block.data();
        for (const unsigned char first : firstBytes) {
            const unsigned char* at = begin;
            const unsigned char* const end = begin + filled;
            while (end - at >= static_cast<std::ptrdiff_t>(ID_LENGTH)) {
                at = static_cast<const unsigned char*>(
                    std::memchr(at, first, static_cast<std::size_t>(end - at)));
                if (!at || end - at < static_cast<std::ptrdiff_t>(ID_LENGTH))
                    break;
                for (const TSearchForm& form : forms)
                    if (std::memcmp(at, form.ID.data(), ID_LENGTH) == 0)
                        candidates.emplace_back(blockStart + static_cast<std::uint64_t>(at - begin), &form);
                ++at;
            }
        }
        std::sort(candidates.begin(), candidates.end(),
                  [](const auto& left, const auto& right) { return left.first < right.first; });
        for (const auto& [offset, form] : candidates)
            if (std::optional<TFoundForm> walked = WalkForm(handle, *form, offset, *fileSize))
                found.push_back(std::move(*walked));
        candidates.clear();
        held = std::min(carried, filled);
        std::memmove(block.data(), block.data() + filled - held, held);
        blockStart += filled - held;
    }
    return found;
}

std::optional<std::vector<TFoundForm>> FindForms(int handle, const TProfileSnapshot& definitions) {
    return FindFormsBetween(handle, definitions, 0, UINT64_MAX);
}

std::optional<TFoundForm> FormAt(int handle, const TProfileSnapshot& definitions, std::uint64_t offset) {
    const std::optional<std::uint64_t> fileSize = FileSize(handle);
    if (!fileSize || offset + ID_LENGTH > *fileSize)
        return std::nullopt;
    std::array<unsigned char, ID_LENGTH> id{};
    std::size_t got = 0;
    if (!ReadAt(handle, offset, id.data(), id.size(), got) || got != id.size())
        return std::nullopt;
    for (const TSearchForm& form : SearchedForms(definitions))
        if (std::memcmp(id.data(), form.ID.data(), ID_LENGTH) == 0)
            return WalkForm(handle, form, offset, *fileSize);
    return std::nullopt;
}

std::optional<TFoundForm> FormToExtract(int handle, const TProfileSnapshot& definitions,
                                        std::uint64_t offset) {
    std::optional<TFoundForm> form = FormAt(handle, definitions, offset);
    if (!form)
        return std::nullopt;
    const std::uint64_t end = offset + CHUNK_HEADER + form->ChunksSize;
    const std::optional<std::vector<TFoundForm>> inside =
        FindFormsBetween(handle, definitions, offset + 1, end);
    if (inside && !inside->empty())
        form->ChunksSize = inside->front().Offset - offset - CHUNK_HEADER;
    return form;
}
