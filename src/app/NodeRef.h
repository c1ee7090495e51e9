// What a tree node stands for, kept in its tag (the tree store's Data): the root, a chunk of the chunk
// list, or a decoded field of ChunkInfos. Tags are made and read only here.
#pragma once

#include <cstddef>
#include <cstdint>

// A field's tag: this flag or'ed with the field's index in ChunkInfos. The root's tag is -1, a chunk's
// its index in the chunk list.
inline constexpr std::uint32_t CHUNK_INFO_FLAG = 0x80000000u;
inline constexpr std::int32_t ROOT_TAG = -1;

enum class TNodeKind : std::uint8_t { Root, Chunk, Field };

struct TNodeRef {
    TNodeKind Kind = TNodeKind::Root;
    std::size_t Index = 0; // in the chunk list, or in ChunkInfos

    [[nodiscard]] static constexpr TNodeRef OfTag(std::int32_t tag) {
        if (tag == ROOT_TAG)
            return {};
        const auto bits = static_cast<std::uint32_t>(tag);
        if ((bits & CHUNK_INFO_FLAG) != 0)
            return {TNodeKind::Field, bits & ~CHUNK_INFO_FLAG};
        return {TNodeKind::Chunk, bits};
    }
    [[nodiscard]] static constexpr std::int32_t ChunkTag(std::size_t index) {
        return static_cast<std::int32_t>(index);
    }
    [[nodiscard]] static constexpr std::int32_t FieldTag(std::size_t index) {
        return static_cast<std::int32_t>(CHUNK_INFO_FLAG | static_cast<std::uint32_t>(index));
    }
};
