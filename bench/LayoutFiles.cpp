#include "LayoutFiles.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

class TWriter {
public:
    void Id(const char* id) { Put(reinterpret_cast<const std::uint8_t*>(id)); }
    void U32(std::uint32_t value) {
        const std::uint8_t bytes[4] = {
            static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        Put(bytes);
    }
    void Fill(std::size_t count, std::uint8_t value) { FBytes.insert(FBytes.end(), count, value); }
    void Chunk(const char* id, std::uint32_t size, std::uint8_t value) {
        Id(id);
        U32(size);
        Fill(size + (size & 1), value);
    }
    std::size_t Begin(const char* id, const char* subId) {
        Id(id);
        const std::size_t sizeAt = FBytes.size();
        U32(0);
        Id(subId);
        return sizeAt;
    }
    void End(std::size_t sizeAt) {
        const auto size = static_cast<std::uint32_t>(FBytes.size() - sizeAt - 4);
        for (int i = 0; i < 4; ++i)
            FBytes[sizeAt + i] = static_cast<std::uint8_t>(size >> (8 * i));
    }
    std::uint64_t Save(const std::string& path) const {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
            return 0;
        std::fwrite(FBytes.data(), 1, FBytes.size(), out);
        std::fclose(out);
        return FBytes.size();
    }

private:
    void Put(const std::uint8_t* four) {
        const std::size_t at = FBytes.size();
        FBytes.resize(at + 4);
        std::memcpy(FBytes.data() + at, four, 4);
    }
    std::vector<std::uint8_t> FBytes;
};

} // namespace

std::uint64_t WriteWaveLayoutFile(const std::string& path, std::uint32_t chunkCount) {
    TWriter w;
    const std::size_t riff = w.Begin("RIFF", "WAVE");
    for (std::uint32_t i = 0; i < chunkCount; ++i) {
        const auto value = static_cast<std::uint8_t>(i);
        switch (i % 6) {
        case 0:
            w.Chunk("fmt ", 16, value);
            break;
        case 1:
            w.Chunk("smpl", 60, value);
            break;
        case 2:
            w.Chunk("cue ", 52, value);
            break;
        case 3:
            w.Chunk("fact", 4, value);
            break;
        case 4:
            w.Chunk("bext", 602, value);
            break;
        default: {
            const std::size_t list = w.Begin("LIST", "INFO");
            w.Chunk("INAM", 9, value);
            w.Chunk("ICMT", 12, value);
            w.End(list);
            i += 2;
        }
        }
    }
    w.End(riff);
    return w.Save(path);
}

std::uint64_t WriteAviLayoutFile(const std::string& path, std::uint32_t chunkCount) {
    TWriter w;
    const std::size_t riff = w.Begin("RIFF", "AVI ");
    for (std::uint32_t i = 0; i < chunkCount; i += 8) {
        const auto value = static_cast<std::uint8_t>(i);
        const std::size_t hdrl = w.Begin("LIST", "hdrl");
        w.Chunk("avih", 56, value);
        for (int stream = 0; stream < 2; ++stream) {
            const std::size_t strl = w.Begin("LIST", "strl");
            w.Chunk("strh", 56, value);
            w.Chunk("strf", stream == 0 ? 40 : 16, value);
            w.End(strl);
        }
        w.End(hdrl);
    }
    w.End(riff);
    return w.Save(path);
}
