#include "ChunkBuilder.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TRun {
    int ExitCode = -1;
    bool Signalled = false;
    std::string Out;
    std::string Err;
};

// Runs the dump tool with Args, its output and errors caught in files of Dir.
TRun RunDump(const TTempDir& dir, const std::vector<std::string>& args) {
    const std::string outPath = dir.File("stdout.txt");
    const std::string errPath = dir.File("stderr.txt");
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(CHUNKWELL_DUMP_EXE)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(CHUNKWELL_DUMP_EXE, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    TRun run;
    run.Signalled = WIFSIGNALED(status);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadAllText(outPath);
    run.Err = ReadAllText(errPath);
    return run;
}

class DumpTool : public ::testing::Test {
protected:
    void SetUp() override {
        FDir.WriteText("RiffDef.ini", "[Containers]\nRIFF=RIFF File\nLIST=List\n"
                                      "[Chunks]\nWAVE=Wave Audio\nfmt =Format\nINFO=Info \"List\"\n");
        const auto bytes = TChunkBuilder()
                               .Begin("RIFF", "WAVE")
                               .Chunk("fmt ", {1, 0, 2, 0})
                               .Begin("LIST", "INFO")
                               .Chunk("IN\x01M", {'x'})
                               .End()
                               .End()
                               .Raw({0x99})
                               .Bytes();
        FFile = FDir.Write("small.wav", bytes);
    }
    std::vector<std::string> Args(std::initializer_list<std::string> options) const {
        std::vector<std::string> args(options);
        args.insert(args.end(), {"--defs", FDir.Path(), FFile});
        return args;
    }
    TTempDir FDir;
    std::string FFile;
};

TEST_F(DumpTool, PrintsTheTreeAndTheNotices) {
    const TRun run = RunDump(FDir, Args({}));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "[" + FFile +
                           "]            47 : Input File\n"
                           "  0x00000000: [RIFF]            38 | [WAVE] : Wave Audio\n"
                           "    0x0000000C: [fmt ]             4 | Format\n"
                           "    0x00000018: [LIST]            14 | [INFO] : Info \"List\"\n"
                           "      0x00000024: [IN_M]             1 | Unknown Chunk\n"
                           "Chunks: 4\n"
                           "Total Chunk Size: 46\n");
    EXPECT_EQ(run.Err,
              "Chunk Size Notice: The combined size of all chunks did not match the size of the input "
              "file.\n\nTotal Chunk Size = 46\nFile size = 47\n"
              "Temp Error: Main Chunk + 8 = 46 bytes\nFile size = 47\n");
}

TEST_F(DumpTool, PrintsJson) {
    const TRun run = RunDump(FDir, Args({"--json", "--no-padding"}));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    const std::string file = "\"file\":\"" + FFile + "\",\"fileSize\":47,\"chunks\":[";
    EXPECT_EQ(run.Out.substr(0, file.size() + 1), "{" + file);
    EXPECT_NE(
        run.Out.find("{\"index\":3,\"level\":2,\"offset\":36,\"id\":\"IN_M\",\"size\":1,\"subId\":\"x\","
                     "\"container\":false,\"valid\":false,\"skip\":false,\"name\":\"Unknown Chunk\","
                     "\"fields\":[]}"),
        std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("\"name\":\"Info \\\"List\\\"\""), std::string::npos);
    EXPECT_NE(
        run.Out.find("\"totalChunkSize\":45,\"notices\":[{\"caption\":\"Chunk Size Notice\",\"text\":\"The "
                     "combined size of all chunks did not match the size of the input file.\\r\\n\\r\\n"
                     "Total Chunk Size = 45\\r\\nFile size = 47\"},"),
        std::string::npos)
        << run.Out;
}

TEST_F(DumpTool, JsonEscapesEveryByte) {
    const auto bytes = TChunkBuilder().Chunk("abcd", {0x01, '"', 0xE9, '\\'}).Bytes();
    const std::string path = FDir.Write("odd\tname.bin", bytes);
    const TRun run = RunDump(FDir, {"--json", "--defs", FDir.Path(), path});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.Out.find("\"subId\":\"\\u0001\\\"\xC3\xA9\\\\\""), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("odd\\tname.bin"), std::string::npos);
}

struct TExitCase {
    const char* Name;
    std::vector<std::string> Args;
    int ExitCode;
    const char* ErrorStart;
};

class DumpToolExit : public DumpTool, public ::testing::WithParamInterface<TExitCase> {};

TEST_P(DumpToolExit, ReportsBadInputWithItsExitCode) {
    std::vector<std::string> args = GetParam().Args;
    for (std::string& arg : args)
        if (arg == "DIR")
            arg = FDir.Path();
    const TRun run = RunDump(FDir, args);
    EXPECT_FALSE(run.Signalled);
    EXPECT_EQ(run.ExitCode, GetParam().ExitCode);
    EXPECT_EQ(run.Out, "") << "no partial output";
    EXPECT_EQ(run.Err.rfind(GetParam().ErrorStart, 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << "one line";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DumpToolExit,
    ::testing::Values(TExitCase{"NoFile", {"--json"}, 2, "usage: chunkwell-dump"},
                      TExitCase{"UnknownOption", {"--frobnicate", "x"}, 2, "usage: chunkwell-dump"},
                      TExitCase{"TwoFiles", {"a", "b"}, 2, "usage: chunkwell-dump"},
                      TExitCase{"DefsWithoutDir", {"--defs"}, 2, "usage: chunkwell-dump"},
                      TExitCase{"Missing", {"/nonexistent/file.wav"}, 1, "chunkwell-dump: cannot open"},
                      TExitCase{"Directory", {"DIR"}, 1, "chunkwell-dump: cannot open"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DumpToolData, ReadsTheShippedDefinitions) {
    TTempDir dir;
    const auto bytes = TChunkBuilder()
                           .Begin("RIFF", "WAVE")
                           .Chunk("fmt ", std::vector<std::uint8_t>(16, 0))
                           .Chunk("data", {})
                           .End()
                           .Bytes();
    const TRun run = RunDump(dir, {"--no-fields", "--defs", CHUNKWELL_DATA_DIR, dir.Write("a.wav", bytes)});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    EXPECT_NE(run.Out.find("    0x0000000C: [fmt ]            16 | "), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("Unknown Chunk"), std::string::npos) << "RIFF, WAVE, fmt and data are all named";
}

} // namespace
