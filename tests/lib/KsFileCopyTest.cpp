#include "KsFileCopy.h"
#include "FolderListing.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t PermissionBits(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TByteReplacement At(std::uint64_t offset, const std::vector<std::uint8_t>& source,
                    std::vector<std::uint8_t> replacement) {
    const auto from = source.begin() + static_cast<std::ptrdiff_t>(offset);
    return {offset, {from, from + static_cast<std::ptrdiff_t>(replacement.size())}, std::move(replacement)};
}

TEST(WriteReplacedCopy, WritesTheSourceWithTheReplacementsOverTheTarget) {
    TTempDir dir;
    // Larger than one buffer, and not a multiple of it.
    const std::vector<std::uint8_t> bytes = Pattern((3 << 20) + 5);
    const std::string source = dir.Write("source.bin", bytes);
    ASSERT_EQ(chmod(source.c_str(), 0640), 0);
    const std::string target = dir.WriteText("target.bin", "an older file of that name");

    const std::vector<TByteReplacement> replacements = {At(0, bytes, {0xAA}),
                                                        At(bytes.size() / 2, bytes, {1, 2, 3, 4}),
                                                        At(bytes.size() - 4, bytes, {9, 9, 9, 9})};
    const TCopyResult result = WriteReplacedCopy(source, target, replacements);
    ASSERT_EQ(result.Outcome, TCopyOutcome::Written) << CopyFailureText(result);
    EXPECT_EQ(CopyFailureText(result), "");

    std::vector<std::uint8_t> expected = bytes;
    for (const TByteReplacement& replacement : replacements)
        std::copy(replacement.Replacement.begin(), replacement.Replacement.end(),
                  expected.begin() + static_cast<std::ptrdiff_t>(replacement.Offset));
    EXPECT_TRUE(ReadAllBytes(target) == expected);
    EXPECT_TRUE(ReadAllBytes(source) == bytes);
    EXPECT_EQ(PermissionBits(target), 0640u);
    EXPECT_EQ(Listing(dir.Path()).size(), 2u) << "a temporary file was left";
}

TEST(WriteReplacedCopy, ReplacesTheFileALinkPointsTo) {
    TTempDir dir;
    const std::string source = dir.WriteText("source.bin", "0123456789");
    const std::string other = dir.WriteText("other.bin", "older");
    const std::string link = dir.File("link.bin");
    ASSERT_EQ(symlink("other.bin", link.c_str()), 0);

    const TCopyResult result = WriteReplacedCopy(source, link, {{2, {'2', '3'}, {'x', 'y'}}});
    ASSERT_EQ(result.Outcome, TCopyOutcome::Written) << CopyFailureText(result);
    EXPECT_EQ(ReadAllText(other), "01xy456789");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadAllText(source), "0123456789");
}

// A file of /proc reports a size of 0 and still has bytes: they must not be lost.
TEST(WriteReplacedCopy, CopiesAFileThatReportsNoSize) {
    TTempDir dir;
    const std::string target = dir.File("cmdline.bin");
    const TCopyResult result = WriteReplacedCopy("/proc/self/cmdline", target, {});
    ASSERT_EQ(result.Outcome, TCopyOutcome::Written) << CopyFailureText(result);
    const std::vector<std::uint8_t> copied = ReadAllBytes(target);
    EXPECT_FALSE(copied.empty());
    EXPECT_TRUE(copied == ReadAllBytes("/proc/self/cmdline"));
}

struct TReplacedCopyRefusalCase {
    const char* Name;
    // Makes what the case needs in Dir beside "source.bin" and "target.bin"; returns the source and the
    // target to copy between.
    std::function<std::pair<std::string, std::string>(const TTempDir& dir)> Prepare;
    std::vector<TByteReplacement> Replacements;
    TCopyOutcome Outcome;
    std::string Text;
};

TEST(WriteReplacedCopy, RefusesAndChangesNothing) {
    const auto sourceAnd = [](const char* target) {
        return [target](const TTempDir& dir) { return std::pair{dir.File("source.bin"), dir.File(target)}; };
    };
    const TReplacedCopyRefusalCase cases[] = {
        {"SameName", sourceAnd("source.bin"), {}, TCopyOutcome::SameFile, "it is the file itself"},
        {"SymbolicLink",
         [](const TTempDir& dir) {
             EXPECT_EQ(symlink(dir.File("source.bin").c_str(), dir.File("link.bin").c_str()), 0);
             return std::pair{dir.File("source.bin"), dir.File("link.bin")};
         },
         {},
         TCopyOutcome::SameFile,
         "it is the file itself"},
        {"HardLink",
         [](const TTempDir& dir) {
             EXPECT_EQ(link(dir.File("source.bin").c_str(), dir.File("second.bin").c_str()), 0);
             return std::pair{dir.File("source.bin"), dir.File("second.bin")};
         },
         {},
         TCopyOutcome::SameFile,
         "it is the file itself"},
        {"Folder",
         [](const TTempDir& dir) {
             std::filesystem::create_directory(dir.File("folder"));
             return std::pair{dir.File("source.bin"), dir.File("folder")};
         },
         {},
         TCopyOutcome::TargetDirectory,
         "it is a folder"},
        {"MissingFolder",
         sourceAnd("missing/new.bin"),
         {},
         TCopyOutcome::WriteFailed,
         "the copy could not be written (No such file or directory)"},
        {"ChangedBytes",
         sourceAnd("target.bin"),
         {{0, {'0'}, {'A'}}, {4, {'x'}, {'y'}}},
         TCopyOutcome::Differs,
         "the file has changed at offset 0x00000004 since it was scanned"},
        {"PastTheEnd",
         sourceAnd("target.bin"),
         {{8, {'8', '9', '0'}, {'a', 'b', 'c'}}},
         TCopyOutcome::Differs,
         "the file has changed at offset 0x00000008 since it was scanned"},
        {"MissingSource",
         [](const TTempDir& dir) {
             return std::pair{dir.File("gone.bin"), dir.File("target.bin")};
         },
         {},
         TCopyOutcome::SourceUnreadable,
         "the file could not be read (No such file or directory)"},
        {"FolderAsSource",
         [](const TTempDir& dir) {
             std::filesystem::create_directory(dir.File("folder"));
             return std::pair{dir.File("folder"), dir.File("target.bin")};
         },
         {},
         TCopyOutcome::SourceUnreadable,
         "the file could not be read (Is a directory)"},
    };
    for (const TReplacedCopyRefusalCase& c : cases) {
        TTempDir dir;
        dir.WriteText("source.bin", "0123456789");
        dir.WriteText("target.bin", "kept as it is");
        const auto [source, target] = c.Prepare(dir);
        const std::map<std::string, std::string> before = Listing(dir.Path());

        const TCopyResult result = WriteReplacedCopy(source, target, c.Replacements);
        EXPECT_EQ(result.Outcome, c.Outcome) << c.Name;
        EXPECT_EQ(CopyFailureText(result), c.Text) << c.Name;
        EXPECT_EQ(Listing(dir.Path()), before) << c.Name;
    }
}

} // namespace
