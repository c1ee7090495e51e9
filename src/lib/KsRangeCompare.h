// Whether two ranges of bytes, of one file or of two, hold the same bytes: the proof that a copy carried
// a file's samples over unchanged. Holes of sparse files are not read where both ranges have one, so a
// recording of gigabytes that is mostly holes compares in the time of its data.
#pragma once

#include <cstdint>
#include <string>

// True when the Length bytes at FirstAt of First equal those at SecondAt of Second; false when they
// differ or either cannot be read to the range's end.
[[nodiscard]] bool SameBytes(const std::string& first, std::uint64_t firstAt, const std::string& second,
                             std::uint64_t secondAt, std::uint64_t length);
