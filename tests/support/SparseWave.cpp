/*
 * Writes a WAVE of any size as a hole with a few written pieces. The uncut RIFF size is computed
 * first, and the file's length and the places of the pieces follow from it. The file gets its
 * length before the pieces are put in, and each piece is clipped to that length, so a cut file
 * never grows back.
 */
#include "SparseWave.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace {

// The LIST header (8), "INFO" (4), the ISFT header (8) and its text (4).
constexpr std::uint64_t LIST_BYTES = 24;

// Keeps the low 32 bits, which is how sizes over 4 GiB come to be stored modulo 2^32.
void PutU32(std::vector<std::uint8_t>& out, std::uint64_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutText(std::vector<std::uint8_t>& out, const char* text) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(text[i]));
}

std::vector<std::uint8_t> SamplesAt(std::uint64_t at) {
    std::vector<std::uint8_t> samples;
    // The values run from 0x81 to 0x9F at most, and shift with the low four bits of the offset.
    for (std::uint8_t i = 0; i < 16; ++i)
        samples.push_back(static_cast<std::uint8_t>(0x81 + i + (at & 0x0F)));
    return samples;
}

class TSparseFile {
public:
    explicit TSparseFile(const std::string& path)
        : FFd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {
        if (FFd < 0)
            throw std::runtime_error("cannot create " + path);
    }
    ~TSparseFile() { close(FFd); }
    TSparseFile(const TSparseFile&) = delete;
    TSparseFile& operator=(const TSparseFile&) = delete;

    // Bytes past Size are left out, as a cut copy lacks them.
    void Put(std::uint64_t at, const std::vector<std::uint8_t>& bytes, std::uint64_t size) const {
        if (at >= size)
            return;
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), size - at));
        if (pwrite(FFd, bytes.data(), count, static_cast<off_t>(at)) != static_cast<ssize_t>(count))
            throw std::runtime_error("cannot write the sparse file");
    }
    void Resize(std::uint64_t size) const {
        if (ftruncate(FFd, static_cast<off_t>(size)) != 0)
            throw std::runtime_error("cannot size the sparse file");
    }

private:
    int FFd;
};

} // namespace

std::uint64_t SparseWaveRiffSize(const TSparseWave& wave) {
    // The pad byte is counted only when a chunk follows the data: 101 bytes of data give 137 alone
    // and 162 with the list.
    const std::uint64_t pad = wave.ListAfter && wave.DataSize % 2 == 1 ? 1 : 0;
    return 4 + 24 + 8 + wave.DataSize + pad + (wave.ListAfter ? LIST_BYTES : 0);
}

std::uint64_t WriteSparseWave(const std::string& path, const TSparseWave& wave) {
    const std::uint64_t riffSize = SparseWaveRiffSize(wave);
    // CutBy must not exceed riffSize + 8, or the unsigned subtraction wraps.
    const std::uint64_t size = riffSize + 8 - wave.CutBy;
    std::vector<std::uint8_t> header;
    PutText(header, "RIFF");
    PutU32(header, riffSize);
    PutText(header, "WAVE");
    PutText(header, "fmt ");
    PutU32(header, 16);
    header.insert(header.end(), {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0});
    PutText(header, "data");
    PutU32(header, wave.DataSize);
    const std::vector<std::uint8_t> first = SamplesAt(0);
    header.insert(header.end(), first.begin(), first.end());

    const TSparseFile file(path);
    file.Resize(size);
    file.Put(0, header, size);
    // Where the wrapped RIFF size ends: a reading that took it would find samples there.
    const std::uint64_t wrappedEnd = 8 + (riffSize & 0xFFFFFFFF);
    // For a RIFF size of 5 GiB this is 1 GiB + 8, inside the data. Below 4 GiB nothing wraps, the
    // offset is the uncut end, and Put leaves the samples out.
    file.Put(wrappedEnd, SamplesAt(wrappedEnd), size);
    if (wave.ListAfter) {
        std::vector<std::uint8_t> list;
        PutText(list, "LIST");
        PutU32(list, LIST_BYTES - 8);
        PutText(list, "INFO");
        PutText(list, "ISFT");
        PutU32(list, 4);
        PutText(list, "sdr\0");
        // The list is the last 24 bytes of the uncut file, so a cut takes its bytes away first.
        file.Put(riffSize + 8 - LIST_BYTES, list, size);
    }
    return size;
}
