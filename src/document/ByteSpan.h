// A range of file offsets, as the hex pane shows them and the offset lookups answer them.
#pragma once

#include <cstdint>

// A half-open range of file offsets.
struct TByteSpan {
    std::uint64_t Begin = 0;
    std::uint64_t End = 0;
    [[nodiscard]] bool Contains(std::uint64_t offset) const { return offset >= Begin && offset < End; }
};
