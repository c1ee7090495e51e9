// A WAVE whose first bytes are gone (zeroed or overwritten, as file-system recovery leaves them) rebuilt
// with a canonical header for samples of settings the user gives: the header that goes before the samples
// (src/document/SampleStart.h finds where they start), and the proof that a written copy holds them.
#pragma once

#include "KsFileSplice.h"
#include "SampleStart.h"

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

// A rebuilt file: the new header and the samples copied from source 0.
struct TWaveRebuild {
    TSplicePlan Plan;
    std::vector<std::uint8_t> Header;
    std::vector<std::uint8_t> Fmt;
    std::uint64_t SourceStart = 0;
    std::uint64_t DataLength = 0;
    // How the proof walks the new file (a WAVE, or an AIFF or AVI rebuilt from a good one): its byte
    // order, the chunk whose data is Fmt, and the chunk of samples, whose data starts with SamplesPrefix
    // (SSND's offset and block size, movi's list type) before the DataLength bytes copied.
    bool BigEndian = false;
    std::string FormatId = "fmt ";
    std::string SamplesId = "data";
    std::vector<std::uint8_t> SamplesPrefix;
};
[[nodiscard]] TWaveRebuild PlanWaveRebuild(const TWaveSettings& settings, const TSampleStart& start);

// Whether the file at Path is the rebuild as planned: its header, a chunk walk that finds the planned
// fmt and a data chunk of the planned size (an RF64's from its ds64 chunk), and data bytes equal to
// Source's from SourceStart.
[[nodiscard]] bool HoldsWaveRebuild(const std::string& path, const std::string& source,
                                    const TWaveRebuild& rebuild);
