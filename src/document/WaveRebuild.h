// A WAVE whose first bytes are gone (zeroed or overwritten with one byte value, as file-system recovery
// leaves them) rebuilt with a canonical header for samples of settings the user gives: where the samples
// start, the header that goes before them, and the proof that a written copy holds them as planned.
#pragma once

#include "KsFileSplice.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TWaveSettings {
    std::uint32_t Rate = 0;
    std::uint16_t Channels = 0;
    std::uint16_t Bits = 0;
    bool Float = false;

    // The bytes of one sample frame: every sample in whole bytes.
    [[nodiscard]] std::uint32_t BlockAlign() const;
    // As writers do: WAVE_FORMAT_EXTENSIBLE for more than two channels or more than 16 bits.
    [[nodiscard]] bool Extensible() const;
};

// RATE,CHANNELS,BITS[,float], or why the text is none.
struct TWaveSettingsParse {
    std::optional<TWaveSettings> Settings;
    std::string Error;
};
[[nodiscard]] TWaveSettingsParse ParseWaveSettings(const std::string& text);
// "44100 Hz, 2 channels, 16-bit PCM"
[[nodiscard]] std::string WaveSettingsText(const TWaveSettings& settings);

// The data of the fmt chunk a writer puts before samples of these settings.
[[nodiscard]] std::vector<std::uint8_t> CanonicalFmt(const TWaveSettings& settings);
// RIFF, WAVE, fmt, fact for float and the data header, for DataSize bytes of samples.
[[nodiscard]] std::vector<std::uint8_t> CanonicalWaveHeader(const TWaveSettings& settings,
                                                            std::uint64_t dataSize);

// Where the samples of a file with a destroyed start lie.
struct TSampleStart {
    std::uint64_t DestroyedEnd = 0; // the first byte after the run of one value from offset 0
    std::uint8_t DestroyedValue = 0;
    std::optional<std::uint64_t> DataHeader; // a data header that survived after the destroyed region
    std::uint64_t Start = 0;                 // the first byte of the first whole frame kept
    std::uint64_t Length = 0;                // the bytes of whole frames kept
    std::uint64_t FileSize = 0;
};
struct TSampleStartResult {
    std::optional<TSampleStart> Found;
    std::string Error;
};
// The frames of FileName after its destroyed region. Without a surviving data header the frames are
// taken to lie where a canonical header of Settings puts them (every FrameOrigin + k * block align),
// which is where the writers that use that header put them.
[[nodiscard]] TSampleStartResult FindSampleStart(const std::string& fileName, std::uint32_t blockAlign,
                                                 std::uint64_t frameOrigin);

// A rebuilt file: the new header and the samples copied from source 0.
struct TWaveRebuild {
    TSplicePlan Plan;
    std::vector<std::uint8_t> Header;
    std::vector<std::uint8_t> Fmt;
    std::uint64_t SourceStart = 0;
    std::uint64_t DataLength = 0;
};
[[nodiscard]] TWaveRebuild PlanWaveRebuild(const TWaveSettings& settings, const TSampleStart& start);

// Whether the file at Path is the rebuild as planned: its header, a chunk walk that finds the planned
// fmt and a data chunk of the planned size, and data bytes equal to Source's from SourceStart.
[[nodiscard]] bool HoldsWaveRebuild(const std::string& path, const std::string& source,
                                    const TWaveRebuild& rebuild);
