/*
 * Finds the audio decoders on this machine and wraps each as a function from a file to its decoded
 * bytes. A list entry binds a program's path to fixed arguments; calling it runs the program,
 * under a time limit where one can be set, and turns the outcome into audio or nullopt. The
 * functions take whatever path they are given, so a caller filters the list by file extension
 * first.
 */
#include "Decoders.h"

#include "ToolRun.h"

#include <algorithm>
#include <filesystem>

namespace {

// A decoder run that ends within Seconds: sox 14.4 loops forever on an AIFF-C whose COMM size is 0.
TToolRun RunDecoder(const std::string& program, const TTempDir& dir, std::vector<std::string> args,
                    const char* seconds = "5") {
    static const std::optional<std::string> timeout = FindProgram("timeout");
    // Without the timeout program the decoder still runs, but with no limit on its time.
    if (!timeout)
        return RunTool(program.c_str(), dir, args);
    // The command becomes timeout 5 sox, then sox's own arguments. GNU timeout exits with 124 when
    // the limit is reached, so OutputOf reports a hung decoder as a failed one.
    args.insert(args.begin(), {seconds, program});
    return RunTool(timeout->c_str(), dir, args);
}

std::optional<std::string> OutputOf(const TToolRun& run) {
    return run.ExitCode == 0 ? std::optional<std::string>(run.Out) : std::nullopt;
}

} // namespace

std::vector<TNamedDecoder> InstalledDecoders() {
    std::vector<TNamedDecoder> decoders;
    if (const auto sox = FindProgram("sox"))
        decoders.push_back(
            {"sox", {".wav", ".aiff", ".aifc"}, [sox](const TTempDir& dir, const std::string& path) {
                 return OutputOf(RunDecoder(*sox, dir, {path, "-t", "raw", "-e", "signed", "-b", "16", "-"}));
             }});
    if (const auto ffmpeg = FindProgram("ffmpeg"))
        decoders.push_back({"ffmpeg",
                            {".wav", ".aiff", ".aifc", ".avi"},
                            [ffmpeg](const TTempDir& dir, const std::string& path) {
                                // The decoded audio as 16-bit mono.
                                return OutputOf(RunDecoder(*ffmpeg, dir,
                                                           {"-v", "error", "-nostdin", "-i", path, "-map",
                                                            "0:a", "-ac", "1", "-f", "s16le", "-"}));
                            }});
    if (const auto python = FindProgram("python3")) {
        // Keeps only the pointer to the Python source, so code must be a string literal, which
        // outlives the returned lambda.
        const auto script = [python](const char* code) {
            return [python, code](const TTempDir& dir, const std::string& path) {
                return OutputOf(RunDecoder(*python, dir, {"-W", "ignore", "-c", code, path}));
            };
        };
        decoders.push_back({"python wave",
                            {".wav"},
                            script("import sys, wave\n"
                                   "w = wave.open(sys.argv[1])\n"
                                   "sys.stdout.buffer.write(w.readframes(w.getnframes()))\n")});
        // Listed whenever python3 is found; in a Python without the aifc module the import fails
        // and the decoder gives nullopt.
        decoders.push_back({"python aifc",
                            {".aiff", ".aifc"},
                            script("import sys, aifc\n"
                                   "a = aifc.open(sys.argv[1])\n"
                                   "sys.stdout.buffer.write(a.readframes(a.getnframes()))\n")});
    }
    if (const auto fluidsynth = FindProgram("fluidsynth")) {
        decoders.push_back(
            {"fluidsynth",
             {".sf2", ".sf3"},
             [fluidsynth](const TTempDir& dir, const std::string& path) -> std::optional<std::string> {
                 // Renders a MIDI file with the font; a font it cannot load leaves silence and says so.
                 const std::string midi = std::string(CHUNKWELL_TEST_DATA_DIR) + "/abc2midi-two-voices.mid";
                 // The audio goes to a file instead of stdout, and the rendering gets 60 seconds
                 // in place of 5.
                 const TToolRun run = RunDecoder(
                     *fluidsynth, dir,
                     {"-n", "-i", "-q", "-F", dir.File("render.raw"), "-T", "raw", path, midi}, "60");
                 if (run.ExitCode != 0 || run.Err.find("Failed to load") != std::string::npos)
                     return std::nullopt;
                 return ReadAllText(dir.File("render.raw"));
             }});
    }
    return decoders;
}

bool Opens(const TNamedDecoder& decoder, const std::string& fileName) {
    const std::string extension = std::filesystem::path(fileName).extension().string();
    // The match is exact and case-sensitive: song.WAV is not opened, nor is a name without an
    // extension.
    return std::find(decoder.Extensions.begin(), decoder.Extensions.end(), extension) !=
           decoder.Extensions.end();
}

long AudibleBytes(const std::string& audio) {
    // Counts bytes, not samples: the 16-bit sample 0x0100 adds one, 0x0101 adds two.
    return static_cast<long>(std::count_if(audio.begin(), audio.end(), [](char b) { return b != 0; }));
}
