/*
 * Checks replacing a file by a new version pieced together from ranges of source files, given
 * bytes and runs of zeros. ReplaceBySplice replaces its first source, WriteSplicedCopy writes the
 * same kind of plan to another name, and ReplaceByKeptVersion puts back a version that an earlier
 * replacement kept open. The tests reach into the middle of the work through the options: Progress
 * runs while bytes are copied, and Prove runs on the finished version before it takes the file's
 * name. A success shows as a new inode under the old name, while a refusal has to leave names,
 * contents and inode alone. What needs a mount or another owner is skipped where the system does
 * not allow it.
 */
#include "KsFileSplice.h"
#include "FolderListing.h"
#include "KsFileReplace.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string_view>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t MiB = std::uint64_t{1} << 20;

// A literal passed here ends at its first NUL, because the string_view is made from a plain
// pointer; zeros inside a plan come from AddZeros instead.
std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// The names alone, for folders whose files are too large to read whole.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no set order, so the names are sorted to make two
    // lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Follows links. A failed stat is recorded as a test failure and gives a zeroed result, so callers
// go on with zeros and are not stopped.
struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info;
}

// Device, inode and size as the name shows them now. A file that grows in place gets another
// identity through its size, but a rewrite of the same length keeps the old one.
TFileIdentity IdentityOf(const std::string& path) {
    const struct stat info = StatOf(path);
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::uint64_t>(info.st_size)};
}

// pread leaves the descriptor's position alone, which matters for the descriptor of a kept version
// that others still use. Near the end of the file the result is shorter than count, and on an
// error it is empty.
std::vector<std::uint8_t> ReadAt(int fd, std::uint64_t offset, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    const ssize_t got = pread(fd, bytes.data(), count, static_cast<off_t>(offset));
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
}

// If the file cannot be opened, the failure is recorded and the read on the descriptor -1 gives an
// empty vector.
std::vector<std::uint8_t> ReadAt(const std::string& path, std::uint64_t offset, std::size_t count) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    std::vector<std::uint8_t> bytes = ReadAt(fd, offset, count);
    close(fd);
    return bytes;
}

// What a kept version reads as, though no name leads to it.
std::vector<std::uint8_t> ReadKept(const std::shared_ptr<TKeptVersion>& version) {
    // A missing version and a failed fstat both read as empty, so comparing the result with the
    // expected text fails in the test instead of crashing it.
    if (!version)
        return {};
    struct stat info {};
    if (fstat(version->Descriptor(), &info) != 0)
        return {};
    return ReadAt(version->Descriptor(), 0, static_cast<std::size_t>(info.st_size));
}

// Changes the file in place, as another program might: without O_TRUNC the other bytes and the
// inode stay, and a write at the end makes the file longer. The ASSERT leaves only this function,
// so the calling test goes on.
void WriteAt(const std::string& path, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// A file of Size bytes that takes no disk but for Blocks: holes read as zeros.
std::string MakeSparse(const std::string& path, std::uint64_t size,
                       const std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>>& blocks) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // EXPECT and not ASSERT, since a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_GE(fd, 0) << path;
    // Sets the size without writing data, which makes the whole file one hole; the blocks written
    // next fill in only their own places. They have to lie within size, or they would make the
    // file longer.
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    for (const auto& [offset, bytes] : blocks)
        EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
                  static_cast<ssize_t>(bytes.size()));
    close(fd);
    return path;
}

// A tmpfs of its own for the faults a full or read-only disk causes; unmounted when the test ends, even
// when it fails.
class TOwnDisk {
public:
    // A failed mount is kept as a state and not reported as a test failure, because mounting needs
    // rights that a normal user lacks. The caller asks Mounted() and decides what to skip.
    TOwnDisk(const std::string& path, const char* options) : FPath(path) {
        std::filesystem::create_directory(path);
        FMounted = mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0;
        // errno has to be read right after mount, before another call can change it.
        FError = FMounted ? 0 : errno;
    }
    ~TOwnDisk() {
        // The lazy unmount works even while a descriptor on the disk is still open. The tests
        // declare the disk after their TTempDir, so it is destroyed first and the mount is gone
        // before the folder around it goes.
        if (FMounted)
            umount2(FPath.c_str(), MNT_DETACH);
    }
    // A copy would unmount the same path a second time.
    TOwnDisk(const TOwnDisk&) = delete;
    TOwnDisk& operator=(const TOwnDisk&) = delete;
    [[nodiscard]] bool Mounted() const { return FMounted; }
    [[nodiscard]] int Error() const { return FError; }
    // A remount ignores the source and the type, hence the null pointers. It fails while a file on
    // the disk is open for writing, so the files have to be written and closed first; errno then
    // tells the caller why.
    [[nodiscard]] bool MakeReadOnly() const {
        return mount(nullptr, FPath.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string FPath;
    bool FMounted = false;
    int FError = 0;
};

// Source 0 is "0123456789", source 1 "abcdefghij".
struct TPiecesCase {
    const char* Name;
    std::function<void(TSplicePlan&)> Build;
    // The pieces left after merging and dropping, not the number of calls made by Build.
    std::size_t PieceCount;
    std::string Expected;
};

// Each case checks the plan first (piece count and size), then the finished version from within
// Prove, and last the file after the rename.
TEST(ReplaceBySplice, WritesExactlyThePlannedBytes) {
    const TPiecesCase cases[] = {
        {"BothSources",
         [](TSplicePlan& p) {
             // The arguments are source, offset and length: "012" from source 0, "fg" from source
             // 1 and "789" from source 0.
             p.Copy(0, 0, 3);
             p.Copy(1, 5, 2);
             p.Copy(0, 7, 3);
         },
         3, "012fg789"},
        {"AdjacentCopiesMerge",
         [](TSplicePlan& p) {
             // Each range starts where the one before it ended (4, then 7), so the three calls
             // grow a single piece of ten bytes.
             p.Copy(0, 0, 4);
             p.Copy(0, 4, 3);
             p.Copy(0, 7, 3);
         },
         1, "0123456789"},
        {"NoMergeAcrossSourcesOrGaps",
         [](TSplicePlan& p) {
             // The second and third ranges share source 1 but leave out its byte 4, the 'e'; the
             // others change source. So no two may merge: "01", "cd", "f", "56".
             p.Copy(0, 0, 2);
             p.Copy(1, 2, 2);
             p.Copy(1, 5, 1);
             p.Copy(0, 5, 2);
         },
         4, "01cdf56"},
        {"Reordered",
         [](TSplicePlan& p) {
             // The second range starts at 0 and not at 10, where the first ended, so both stay
             // apart and in the order given.
             p.Copy(0, 5, 5);
             p.Copy(0, 0, 5);
         },
         2, "5678901234"},
        {"BytesAndZeros",
         [](TSplicePlan& p) {
             // Five calls give four pieces, as the neighbouring "!" and "?" join. The expected
             // string is built with its length of 8, since it holds zeros.
             p.Add(Bytes("Hi"));
             p.AddZeros(3);
             p.Copy(1, 0, 1);
             p.Add(Bytes("!"));
             p.Add(Bytes("?"));
         },
         4, std::string("Hi\0\0\0a!?", 8)},
        {"ZerosAtTheEnd",
         [](TSplicePlan& p) {
             // No piece follows the zeros, so the size of the file has to take them in even though
             // no data comes after them.
             p.Copy(0, 8, 2);
             p.AddZeros(2);
         },
         2, std::string("89\0\0", 4)},
        {"EmptyPiecesDropped",
         [](TSplicePlan& p) {
             // A plan without pieces is still valid: the outcome is Written and the file ends up
             // empty.
             p.Copy(0, 3, 0);
             p.Add({});
             p.AddZeros(0);
         },
         0, ""},
    };
    for (const TPiecesCase& c : cases) {
        TTempDir dir;
        const std::string file = dir.WriteText("file.bin", "0123456789");
        const std::string other = dir.WriteText("other.bin", "abcdefghij");
        const std::vector<std::string> names = Names(dir.Path());
        TSplicePlan plan;
        c.Build(plan);
        EXPECT_EQ(plan.Pieces.size(), c.PieceCount) << c.Name;
        EXPECT_EQ(plan.NewSize(), c.Expected.size()) << c.Name;

        // The new version is proved by a path of its own while the file's name still shows the old; it has
        // no name in the folder until it takes the file's (on a file system with unnamed files, as /tmp's).
        int proofs = 0;
        TSpliceOptions options;
        // Looks at the folder at the one moment when both versions exist: path reads as the new
        // version while the file's name still gives the old text.
        options.Prove = [&](const std::string& path) {
            ++proofs;
            EXPECT_EQ(Names(dir.Path()), names) << c.Name << ": the new version has a name before the rename";
            EXPECT_EQ(ReadAllText(path), c.Expected) << c.Name;
            EXPECT_EQ(ReadAllText(file), "0123456789") << c.Name;
            return true;
        };
        const TSpliceResult result = ReplaceBySplice({file, other}, plan, options);
        ASSERT_EQ(result.Outcome, TSpliceOutcome::Written) << c.Name << ": " << SpliceFailureText(result);
        EXPECT_EQ(SpliceFailureText(result), "") << c.Name;
        EXPECT_EQ(result.Error, 0) << c.Name;
        // Were Prove not called, its expectations would pass by not running at all.
        EXPECT_EQ(proofs, 1) << c.Name;
        EXPECT_EQ(ReadAllText(file), c.Expected) << c.Name;
        EXPECT_EQ(ReadAllText(other), "abcdefghij") << c.Name;
        EXPECT_EQ(Names(dir.Path()), names) << c.Name << ": a temporary file was left";
        // KeepPrevious was not set, so a success hands out no kept version.
        EXPECT_FALSE(result.Previous) << c.Name;
        EXPECT_FALSE(result.Current) << c.Name;
    }
}

// Larger than the copy buffer and not a multiple of it, the last piece copied from another file system
// when a tmpfs can be mounted (the kernel's range copy refuses that, so the bytes go through a buffer).
TEST(ReplaceBySplice, CopiesLargeRangesOnOneFileSystemAndAcross) {
    TTempDir dir;
    // Another seed than that of the old file below, so bytes taken from the wrong source would
    // show.
    const std::vector<std::uint8_t> big = Pattern(3 * MiB + 5, 11);
    const std::string other = dir.Write("other.bin", big);
    TOwnDisk disk(dir.File("disk"), "size=16m");
    // The first round has both files in the temporary folder. The second puts the replaced file on
    // the tmpfs and leaves other.bin outside, so the range of source 1 crosses file systems.
    for (const bool across : {false, true}) {
        if (across && !disk.Mounted())
            continue;
        const std::string folder = across ? dir.File("disk") : dir.Path();
        const std::vector<std::uint8_t> old = Pattern(2 * MiB + 3);
        const std::string file = folder + "/file.bin";
        // Also checks that the relative name given to Write leads to the same path as file.
        ASSERT_TRUE(dir.Write(across ? "disk/file.bin" : "file.bin", old) == file);
        const std::vector<std::string> names = Names(folder);

        TSplicePlan plan;
        // Leaves out the first and the last byte, so source and target offsets differ by one. The
        // range from big then lands at 2097155 (2097153 copied bytes and the two dashes) while it
        // is read from 7.
        plan.Copy(0, 1, old.size() - 2);
        plan.Add(Bytes("--"));
        plan.Copy(1, 7, big.size() - 7);
        std::vector<std::uint8_t> expected(old.begin() + 1, old.end() - 1);
        expected.insert(expected.end(), {'-', '-'});
        expected.insert(expected.end(), big.begin() + 7, big.end());

        const TSpliceResult result = ReplaceBySplice({file, other}, plan, {});
        ASSERT_EQ(result.Outcome, TSpliceOutcome::Written) << across << ": " << SpliceFailureText(result);
        EXPECT_TRUE(ReadAllBytes(file) == expected) << "across file systems: " << across;
        EXPECT_TRUE(ReadAllBytes(other) == big);
        EXPECT_EQ(Names(folder), names);
    }
    // Comes after the loop, so the round on one file system has been checked before the test is
    // marked as skipped.
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs could be mounted (" << std::strerror(disk.Error())
                     << "); only the copy on one file system was run";
}

struct TKeptCase {
    const char* Name;
    mode_t Mode;
    // 0 means that the owner is left as it is, which lets the case run without root; another value
    // needs chown and so root.
    uid_t Owner;
    gid_t Group;
    // Whether the splice is given link.bin instead of file.bin; the checks look at file.bin in
    // both cases.
    bool ThroughLink;
};

TEST(ReplaceBySplice, KeepsModeOwnerGroupAndSymbolicLinks) {
    const bool root = geteuid() == 0;
    const TKeptCase cases[] = {
        {"Mode0640", 0640, 0, 0, false},
        {"Mode0604ThroughLink", 0604, 0, 0, true},
        {"OtherOwner", 0640, 1234, 5678, false},
        {"SetGroupIdOtherOwnerThroughLink", 02750, 4321, 8765, true},
    };
    for (const TKeptCase& c : cases) {
        if (c.Owner != 0 && !root)
            continue;
        TTempDir dir;
        const std::string file = dir.WriteText("file.bin", "0123456789");
        if (c.Owner != 0) {
            ASSERT_EQ(chown(file.c_str(), c.Owner, c.Group), 0) << c.Name;
        }
        // After the owner, which clears the set-ID bits.
        ASSERT_EQ(chmod(file.c_str(), c.Mode), 0) << c.Name;
        const std::string link = dir.File("link.bin");
        if (c.ThroughLink) {
            ASSERT_EQ(symlink("file.bin", link.c_str()), 0);
        }
        const struct stat before = StatOf(file);

        TSplicePlan plan;
        plan.Copy(0, 0, 5);
        plan.Add(Bytes("new"));
        const TSpliceResult result = ReplaceBySplice({c.ThroughLink ? link : file}, plan, {});
        ASSERT_EQ(result.Outcome, TSpliceOutcome::Written) << c.Name << ": " << SpliceFailureText(result);

        const struct stat after = StatOf(file);
        EXPECT_EQ(ReadAllText(file), "01234new") << c.Name;
        // Another inode shows that the file was replaced and not written in place, so the mode,
        // owner and group checked below had to be carried over to a new file.
        EXPECT_NE(after.st_ino, before.st_ino) << c.Name << ": the file was not replaced";
        // The mask includes the set-group-ID bit, which the case with mode 02750 depends on.
        EXPECT_EQ(after.st_mode & 07777, c.Mode) << c.Name;
        EXPECT_EQ(after.st_uid, before.st_uid) << c.Name;
        EXPECT_EQ(after.st_gid, before.st_gid) << c.Name;
        if (c.ThroughLink) {
            EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.Name;
            // The link has to keep its relative text too, not merely lead to the right file.
            EXPECT_EQ(std::filesystem::read_symlink(link).string(), "file.bin") << c.Name;
        }
        EXPECT_EQ(Names(dir.Path()).size(), c.ThroughLink ? 2u : 1u) << c.Name;
    }
    if (!root)
        GTEST_SKIP() << "not root: the cases of another owner were not run";
}

// The base of every refusal: file.bin "0123456789", other.bin "abcdefghij" and this plan.
struct TRefusalCase {
    const char* Name;
    // Runs after the base plan and the sources are set up, so a case can extend, replace or
    // redirect any of them. Left alone, the plan gives "0123XYabc6789".
    std::function<void(const TTempDir& dir, std::vector<std::string>& sources, TSplicePlan& plan,
                       TSpliceOptions& options)>
        Prepare;
    TSpliceOutcome Outcome;
    std::string Text;
    // The offset of the check that failed; the cases that fail for another reason expect it to
    // stay 0.
    std::uint64_t Offset = 0;
};

// A range its source cannot supply ends as ChangedMeanwhile, as a file cut during the copy would:
// Copy(1, 8, 3) needs 11 bytes of a ten-byte file, and Copy(2, 0, 1) names a third source where
// there are two.
TEST(ReplaceBySplice, RefusesAndChangesNothing) {
    const TRefusalCase cases[] = {
        {"ExpectedSizeChanged",
         [](const TTempDir& dir, auto&, auto&, TSpliceOptions& options) {
             // The identity is taken before the extra byte is added: the inode is still the same,
             // but the size goes from 10 to 11.
             options.Expected = IdentityOf(dir.File("file.bin"));
             WriteAt(dir.File("file.bin"), 10, Bytes("+"));
         },
         TSpliceOutcome::OtherFile,
         "the file is no longer the one that was scanned: another file was put under its name, or another "
         "program changed it"},
        {"ExpectedAnotherFile",
         [](const TTempDir& dir, auto&, auto&, TSpliceOptions& options) {
             // Both files are ten bytes long, so here the inode has to tell them apart.
             options.Expected = IdentityOf(dir.File("other.bin"));
         },
         TSpliceOutcome::OtherFile,
         "the file is no longer the one that was scanned: another file was put under its name, or another "
         "program changed it"},
        {"CheckDiffers",
         [](const TTempDir&, auto&, TSplicePlan& plan, auto&) {
             // The first check matches the "23" at offset 2; the second wants 'x' where the file
             // has '5'. The offset reported is therefore 5, that of the check that failed and not
             // of the first in the list.
             plan.Checks = {{2, Bytes("23"), Bytes("xx")}, {5, Bytes("x"), Bytes("y")}};
         },
         TSpliceOutcome::Differs, "the file has changed at offset 0x00000005 since it was scanned", 5},
        {"CheckPastTheEnd",
         [](const TTempDir&, auto&, TSplicePlan& plan, auto&) {
             // The file ends after "89", so the third byte cannot be compared. The offset reported
             // is the start of the check, 8, and not the end of the file.
             plan.Checks = {{8, Bytes("890"), Bytes("abc")}};
         },
         TSpliceOutcome::Differs, "the file has changed at offset 0x00000008 since it was scanned", 8},
        {"HardLink",
         [](const TTempDir& dir, auto&, auto&, auto&) {
             ASSERT_EQ(link(dir.File("file.bin").c_str(), dir.File("second.bin").c_str()), 0);
         },
         TSpliceOutcome::HardLinks,
         "the file has other names (hard links), which would keep the old version; save a copy instead"},
        {"ProveRefuses",
         [](const TTempDir&, auto&, auto&, TSpliceOptions& options) {
             // The new version reads "0123XYabc6789", so this returns false and stands for a
             // read-back that went wrong.
             options.Prove = [](const std::string& path) { return ReadAllText(path) == "not the plan"; };
         },
         TSpliceOutcome::NotAsPlanned, "the new version did not read back as planned, so it was not kept"},
        {"ProgressCancelsAtOnce",
         [](const TTempDir&, auto&, auto&, TSpliceOptions& options) {
             options.Progress = [](std::uint64_t, std::uint64_t) { return false; };
         },
         TSpliceOutcome::Cancelled, "cancelled"},
        {"ProgressCancelsAtTheEnd",
         [](const TTempDir&, auto&, auto&, TSpliceOptions& options) {
             // Returns false only once done has reached total: a cancel after the last byte still
             // has to keep the new version from taking the name.
             options.Progress = [](std::uint64_t done, std::uint64_t total) { return done < total; };
         },
         TSpliceOutcome::Cancelled, "cancelled"},
        {"RangePastTheEnd", [](const TTempDir&, auto&, TSplicePlan& plan, auto&) { plan.Copy(1, 8, 3); },
         TSpliceOutcome::ChangedMeanwhile, "another program changed the file while it was copied"},
        {"RangeOfNoSource", [](const TTempDir&, auto&, TSplicePlan& plan, auto&) { plan.Copy(2, 0, 1); },
         TSpliceOutcome::ChangedMeanwhile, "another program changed the file while it was copied"},
        {"MissingSource",
         [](const TTempDir& dir, std::vector<std::string>& sources, auto&, auto&) {
             sources[1] = dir.File("gone.bin");
         },
         TSpliceOutcome::SourceUnreadable, "a file could not be read (No such file or directory)"},
        {"FolderAsFile",
         [](const TTempDir& dir, std::vector<std::string>& sources, auto&, auto&) {
             std::filesystem::create_directory(dir.File("folder"));
             // Only the path in the list is changed; file.bin stays in the folder, so the checks
             // on its inode below still hold.
             sources[0] = dir.File("folder");
         },
         TSpliceOutcome::SourceUnreadable, "a file could not be read (Is a directory)"},
    };
    for (const TRefusalCase& c : cases) {
        TTempDir dir;
        std::vector<std::string> sources = {dir.WriteText("file.bin", "0123456789"),
                                            dir.WriteText("other.bin", "abcdefghij")};
        TSplicePlan plan;
        plan.Copy(0, 0, 4);
        plan.Add(Bytes("XY"));
        plan.Copy(1, 0, 3);
        plan.Copy(0, 6, 4);
        TSpliceOptions options;
        c.Prepare(dir, sources, plan, options);
        // Taken after Prepare, so the added byte, the hard link or the new folder is part of the
        // state to be kept.
        const std::map<std::string, std::string> before = Listing(dir.Path());
        const ino_t inode = StatOf(dir.File("file.bin")).st_ino;

        const TSpliceResult result = ReplaceBySplice(sources, plan, options);
        EXPECT_EQ(result.Outcome, c.Outcome) << c.Name;
        EXPECT_EQ(SpliceFailureText(result), c.Text) << c.Name;
        EXPECT_EQ(result.Offset, c.Offset) << c.Name;
        EXPECT_EQ(Listing(dir.Path()), before) << c.Name;
        // The listing would look the same if the file had been replaced by one of equal content;
        // the inode tells the two apart.
        EXPECT_EQ(StatOf(dir.File("file.bin")).st_ino, inode) << c.Name;
        EXPECT_FALSE(result.Previous) << c.Name;
        EXPECT_FALSE(result.Current) << c.Name;
    }
}

struct TNameCase {
    const char* Name;
    std::function<void(const TTempDir& dir)> Change;
    // The whole folder afterwards. For a removed name it is empty: the splice must neither bring
    // the name back nor leave its own file there.
    std::map<std::string, std::string> After;
};

// The name is given to another file, or removed, after the file was opened and before the new version
// takes its place: the new version must not replace what the name now shows.
TEST(ReplaceBySplice, RefusesWhenTheNameChangesBeforeTheRename) {
    const TNameCase cases[] = {
        {"AnotherFileRenamedOver",
         [](const TTempDir& dir) {
             const std::string another = dir.WriteText("another.bin", "another file");
             EXPECT_EQ(rename(another.c_str(), dir.File("file.bin").c_str()), 0);
         },
         {{"file.bin", "another file"}}},
        {"Removed", [](const TTempDir& dir) { std::filesystem::remove(dir.File("file.bin")); }, {}},
    };
    for (const TNameCase& c : cases) {
        TTempDir dir;
        const std::string file = dir.WriteText("file.bin", "0123456789");
        TSplicePlan plan;
        plan.Copy(0, 1, 3);
        TSpliceOptions options;
        // Prove runs after the sources were opened and before the rename, which makes it the place
        // to change the name. It returns true so that the refusal comes from the changed name and
        // not from the proof.
        options.Prove = [&](const std::string&) {
            c.Change(dir);
            return true;
        };
        const TSpliceResult result = ReplaceBySplice({file}, plan, options);
        EXPECT_EQ(result.Outcome, TSpliceOutcome::OtherFile) << c.Name << ": " << SpliceFailureText(result);
        EXPECT_EQ(Listing(dir.Path()), c.After) << c.Name;
    }
}

// Both sources are 40 MiB, sparse, with data at 20 and 39 MiB, so that progress is told several times.
std::string MakeLargeSource(const std::string& path, std::size_t seed) {
    // The second block starts five bytes past a MiB boundary, and its seed is one higher, so the
    // two blocks of a file differ.
    return MakeSparse(path, 40 * MiB,
                      {{20 * MiB, Pattern(4096, seed)}, {39 * MiB + 5, Pattern(4096, seed + 1)}});
}

// Gives 88 MiB and 2 bytes. The two dashes shift the copy of source 1, so its offsets in the new
// version no longer line up with those it is read from.
TSplicePlan LargePlan() {
    TSplicePlan plan;
    plan.Copy(0, 0, 40 * MiB);
    plan.Add(Bytes("--"));
    plan.Copy(1, 0, 40 * MiB);
    plan.AddZeros(8 * MiB);
    return plan;
}

TEST(ReplaceBySplice, TellsProgressNowAndThen) {
    TTempDir dir;
    const std::string file = MakeLargeSource(dir.File("file.bin"), 1);
    const std::string other = MakeLargeSource(dir.File("other.bin"), 2);
    const TSplicePlan plan = LargePlan();
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    TSpliceOptions options;
    options.Progress = [&](std::uint64_t done, std::uint64_t total) {
        calls.emplace_back(done, total);
        return true;
    };
    const TSpliceResult result = ReplaceBySplice({file, other}, plan, options);
    ASSERT_EQ(result.Outcome, TSpliceOutcome::Written) << SpliceFailureText(result);

    // Guards the loop below, which would prove little with one call and nothing with none.
    ASSERT_GE(calls.size(), 3u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].second, plan.NewSize());
        if (i > 0) {
            // Strictly more each time: a report that repeats the amount before it fails here, as
            // does one that goes back.
            EXPECT_GT(calls[i].first, calls[i - 1].first) << i;
        }
    }
    EXPECT_EQ(calls.back().first, plan.NewSize());
    EXPECT_EQ(StatOf(file).st_size, static_cast<off_t>(plan.NewSize()));
    EXPECT_TRUE(ReadAt(file, 20 * MiB, 4096) == Pattern(4096, 1));
    EXPECT_TRUE(ReadAt(file, 40 * MiB, 2) == Bytes("--"));
    // Source 1 starts at 40 MiB + 2 and its second block lies 39 MiB + 5 into it. The file was
    // made with seed 2, so that block has seed 3.
    EXPECT_TRUE(ReadAt(file, 40 * MiB + 2 + 39 * MiB + 5, 4096) == Pattern(4096, 3));
    // Reads across a seam: the last byte of source 1, which lies in a hole, and the first of the
    // added zeros.
    EXPECT_TRUE(ReadAt(file, 80 * MiB + 2 - 1, 2) == std::vector<std::uint8_t>(2, 0));
}

struct TChangeCase {
    const char* Name;
    // The index into sources of the file that Change alters: 0 is the file being replaced, 1 the
    // other one.
    std::size_t Source;
    std::function<void(const std::string& path)> Change;
};

// Another program changes a source while the copy runs (from the first progress report, so before most
// of the bytes are copied): the new version is not put in place.
TEST(ReplaceBySplice, RefusesASourceChangedMeanwhile) {
    // FileGrown adds bytes past the 40 MiB that the plan copies. Each planned byte can still be
    // read, yet the splice is refused, because the file is no longer the one that was opened.
    const TChangeCase cases[] = {
        {"FileBytes", 0, [](const std::string& path) { WriteAt(path, 30 * MiB, Bytes("changed")); }},
        {"OtherBytes", 1, [](const std::string& path) { WriteAt(path, 39 * MiB + 5, Bytes("changed")); }},
        {"FileGrown", 0, [](const std::string& path) { WriteAt(path, 40 * MiB, Bytes("more")); }},
        {"FileCut", 0, [](const std::string& path) { EXPECT_EQ(truncate(path.c_str(), 10 * MiB), 0); }},
        {"OtherCut", 1, [](const std::string& path) { EXPECT_EQ(truncate(path.c_str(), 1 * MiB), 0); }},
    };
    for (const TChangeCase& c : cases) {
        TTempDir dir;
        const std::vector<std::string> sources = {MakeLargeSource(dir.File("file.bin"), 1),
                                                  MakeLargeSource(dir.File("other.bin"), 2)};
        const std::vector<std::string> names = Names(dir.Path());
        const ino_t inode = StatOf(sources[0]).st_ino;
        int calls = 0;
        TSpliceOptions options;
        options.Progress = [&](std::uint64_t, std::uint64_t) {
            // Changes the source once, at the first report. Later reports go on returning true, so
            // a refusal cannot come from a cancel.
            if (++calls == 1)
                c.Change(sources[c.Source]);
            return true;
        };
        const TSpliceResult result = ReplaceBySplice(sources, LargePlan(), options);
        EXPECT_EQ(result.Outcome, TSpliceOutcome::ChangedMeanwhile)
            << c.Name << ": " << SpliceFailureText(result);
        // Shows that the change was made; without a progress report the source would have stayed
        // as it was.
        EXPECT_GE(calls, 1) << c.Name;
        EXPECT_EQ(Names(dir.Path()), names) << c.Name << ": a temporary file was left";
        EXPECT_EQ(StatOf(sources[0]).st_ino, inode) << c.Name;
        // Only here does file.bin still have its first content. In the other cases the test itself
        // wrote to it or cut it.
        if (c.Source == 1) {
            EXPECT_TRUE(ReadAt(sources[0], 20 * MiB, 4096) == Pattern(4096, 1)) << c.Name;
        }
    }
}

TEST(ReplaceBySplice, AFileSizeLimitLeavesTheFileAsItWas) {
    TTempDir dir;
    const std::vector<std::uint8_t> old = Pattern(16 << 10);
    const std::string file = dir.Write("file.bin", old);
    TSplicePlan plan;
    // Four rounds of 16 KiB copied and 16 KiB added make 128 KiB, twice the limit set below, so
    // the write fails partway. Both kinds of piece occur before that point.
    for (int i = 0; i < 4; ++i) {
        plan.Copy(0, 0, old.size());
        plan.Add(Pattern(16 << 10, 5));
    }
    const std::map<std::string, std::string> before = Listing(dir.Path());

    // The limit holds for a whole process, and a lowered hard limit cannot be raised again without
    // privileges, so it is set in a child and the parent stays free to write the plan later.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The limit's signal would end the child before the failed write could be reported.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 << 10, 64 << 10};
        // The exit status 100 reports that the limit could not be set, so the parent does not take
        // it for the outcome it expects.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(100);
        // Hands the outcome over as the exit status. _exit runs no destructors, which matters
        // here: the child's copy of dir would otherwise clean up the folder that the parent still
        // needs.
        _exit(static_cast<int>(ReplaceBySplice({file}, plan, {}).Outcome));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    // With the signal ignored, a write past the limit fails with EFBIG, which is expected to be
    // reported as a lack of room, just like a full disk.
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(TSpliceOutcome::NoRoom));
    EXPECT_EQ(Listing(dir.Path()), before);
    EXPECT_TRUE(ReadAllBytes(file) == old);

    // Without the limit the same plan is written: the limit was what stopped it.
    const TSpliceResult result = ReplaceBySplice({file}, plan, {});
    ASSERT_EQ(result.Outcome, TSpliceOutcome::Written) << SpliceFailureText(result);
    EXPECT_EQ(StatOf(file).st_size, static_cast<off_t>(plan.NewSize()));
}

struct TRoomCase {
    const char* Name;
    // The size of the old file, which lies on the small disk itself and takes up room there until
    // it is replaced.
    std::size_t FileSize;
    std::function<void(TSplicePlan& plan, std::size_t fileSize, std::size_t otherSize)> Build;
    TSpliceOutcome Outcome;
    bool Writes; // whether the writing started (progress told) before the outcome was known
};

// The disk holds 256 KiB. other.bin, with 1 MiB, lies outside it, so only the old and the new
// version compete for the room.
TEST(ReplaceBySplice, NoRoomOnASmallDisk) {
    const TRoomCase cases[] = {
        // More than the disk holds: refused before anything is written.
        {"PlanLargerThanTheDisk", 16 << 10,
         [](TSplicePlan& p, std::size_t fileSize, std::size_t otherSize) {
             // 16 KiB and 1 MiB cannot fit on 256 KiB, so the check made beforehand is enough and
             // no progress is told.
             p.Copy(0, 0, fileSize);
             p.Copy(1, 0, otherSize);
         },
         TSpliceOutcome::NoRoom, false},
        // The room check counts a range copied three times once, so the disk fills while writing.
        {"FullWhileWriting", 96 << 10,
         [](TSplicePlan& p, std::size_t fileSize, std::size_t) {
             // Needs 288 KiB and three bytes, with at most 160 KiB free beside the old 96 KiB. The
             // check beforehand counts 96 KiB and lets it pass, so the failure comes during the
             // writing.
             for (int i = 0; i < 3; ++i) {
                 p.Copy(0, 0, fileSize);
                 p.Add({static_cast<std::uint8_t>(i)});
             }
         },
         TSpliceOutcome::NoRoom, true},
        {"Fits", 16 << 10,
         [](TSplicePlan& p, std::size_t fileSize, std::size_t) {
             // The new version takes 80 KiB and the old one 16 KiB. Both exist until the rename,
             // and together they stay well below 256 KiB.
             p.Copy(1, 0, 64 << 10);
             p.Copy(0, 0, fileSize);
         },
         TSpliceOutcome::Written, true},
    };
    for (const TRoomCase& c : cases) {
        TTempDir dir;
        const std::vector<std::uint8_t> otherBytes = Pattern(1 * MiB, 3);
        const std::string other = dir.Write("other.bin", otherBytes);
        // Mounted anew for each case, so what one case wrote takes no room from the next.
        TOwnDisk disk(dir.File("disk"), "size=256k");
        if (!disk.Mounted())
            GTEST_SKIP() << "no tmpfs could be mounted: " << std::strerror(disk.Error());
        const std::vector<std::uint8_t> old = Pattern(c.FileSize);
        const std::string file = dir.Write("disk/file.bin", old);
        // Makes sure that the old file itself fitted on the disk, so a later lack of room is due
        // to the new version.
        ASSERT_TRUE(ReadAllBytes(file) == old);
        TSplicePlan plan;
        c.Build(plan, old.size(), otherBytes.size());
        const std::map<std::string, std::string> before = Listing(dir.File("disk"));

        bool told = false;
        TSpliceOptions options;
        // The assignment also gives the value returned, true, so the writing goes on.
        options.Progress = [&](std::uint64_t, std::uint64_t) { return told = true; };
        const TSpliceResult result = ReplaceBySplice({file, other}, plan, options);
        EXPECT_EQ(result.Outcome, c.Outcome) << c.Name << ": " << SpliceFailureText(result);
        EXPECT_EQ(told, c.Writes) << c.Name;
        if (c.Outcome == TSpliceOutcome::Written) {
            // Spells out the plan of the Fits case, the only one that is written: 64 KiB of
            // other.bin and then the old file. Another case that succeeds would need its own
            // expected bytes.
            std::vector<std::uint8_t> expected(otherBytes.begin(), otherBytes.begin() + (64 << 10));
            expected.insert(expected.end(), old.begin(), old.end());
            EXPECT_TRUE(ReadAllBytes(file) == expected) << c.Name;
            EXPECT_EQ(Names(dir.File("disk")), std::vector<std::string>{"file.bin"}) << c.Name;
        } else {
            EXPECT_EQ(SpliceFailureText(result), "there is not room enough for the new version on its disk");
            EXPECT_EQ(Listing(dir.File("disk")), before) << c.Name;
        }
    }
}

TEST(ReplaceBySplice, ReadOnlyFolder) {
    TTempDir dir;
    TOwnDisk disk(dir.File("disk"), "size=1m");
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs could be mounted: " << std::strerror(disk.Error());
    const std::string file = dir.WriteText("disk/file.bin", "0123456789");
    // The file has to be written before this. A read-only mount is used and not the folder's mode,
    // because root, who is able to mount, may write in spite of the mode bits.
    if (!disk.MakeReadOnly())
        GTEST_SKIP() << "the tmpfs could not be made read-only: " << std::strerror(errno);
    const std::map<std::string, std::string> before = Listing(dir.File("disk"));
    TSplicePlan plan;
    plan.Copy(0, 2, 6);
    plan.Add(Bytes("new"));

    const TSpliceResult replaced = ReplaceBySplice({file}, plan, {});
    EXPECT_EQ(replaced.Outcome, TSpliceOutcome::FolderNotWritable) << SpliceFailureText(replaced);
    // The error of the system is passed on, and the text checked below is built from it.
    EXPECT_EQ(replaced.Error, EROFS);
    EXPECT_EQ(SpliceFailureText(replaced),
              "no new file can be made in its folder (Read-only file system); save a copy elsewhere instead");
    // The target is a new name in the same read-only folder: a copy is refused with the same
    // outcome as a replacement.
    const TSpliceResult copied = WriteSplicedCopy({file}, plan, dir.File("disk/copy.bin"), {});
    EXPECT_EQ(copied.Outcome, TSpliceOutcome::FolderNotWritable) << SpliceFailureText(copied);
    EXPECT_EQ(Listing(dir.File("disk")), before);
}

// A file of 4 GiB made almost only of holes, a small piece cut out near its start, so that every byte
// after the cut moves to an offset no block boundary matches.
TEST(ReplaceBySplice, KeepsTheHolesOfASparseFile) {
    TTempDir dir;
    // The shift is done in 64 bits; 4 << 30 does not fit an int.
    constexpr std::uint64_t size = std::uint64_t{4} << 30;
    const std::vector<std::uint8_t> head = Pattern(64 << 10, 1);
    const std::vector<std::uint8_t> middle = Pattern(4096, 2);
    const std::vector<std::uint8_t> tail = Pattern(4096, 3);
    constexpr std::uint64_t middleAt = (std::uint64_t{2} << 30) + 12345;
    const std::string file =
        MakeSparse(dir.File("file.bin"), size, {{0, head}, {middleAt, middle}, {size - tail.size(), tail}});
    // st_blocks counts units of 512 bytes. The data written comes to 72 KiB, so 1 MiB leaves ample
    // slack for whole blocks. If the file system filled the holes here already, the same check
    // after the splice would mean nothing.
    ASSERT_LT(StatOf(file).st_blocks * 512, 1 << 20) << "the file system keeps no holes";
    const std::vector<std::string> names = Names(dir.Path());

    // Removes bytes 100 to 136, so what follows moves down by 37 bytes and a hole in the source no
    // longer begins or ends on a block boundary in the target.
    constexpr std::uint64_t cutAt = 100;
    constexpr std::uint64_t cut = 37;
    TSplicePlan plan;
    plan.Copy(0, 0, cutAt);
    plan.Copy(0, cutAt + cut, size - cutAt - cut);
    TSpliceOptions options;
    options.Expected = IdentityOf(file);
    const auto start = std::chrono::steady_clock::now();
    const TSpliceResult result = ReplaceBySplice({file}, plan, options);
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[ info     ] a splice of a 4 GiB sparse file took " << took << " s\n";
    ASSERT_EQ(result.Outcome, TSpliceOutcome::Written) << SpliceFailureText(result);

    const struct stat after = StatOf(file);
    EXPECT_EQ(static_cast<std::uint64_t>(after.st_size), size - cut);
    EXPECT_LT(after.st_blocks * 512, 1 << 20) << "the holes were filled";
    // The head without the 37 cut bytes: 100 bytes from before the cut and 65399 from after it,
    // 65499 in all.
    std::vector<std::uint8_t> expectedHead(head.begin(), head.begin() + cutAt);
    expectedHead.insert(expectedHead.end(), head.begin() + cutAt + cut, head.end());
    EXPECT_TRUE(ReadAt(file, 0, head.size() - cut) == expectedHead);
    EXPECT_TRUE(ReadAt(file, head.size() - cut, 4096) == std::vector<std::uint8_t>(4096, 0));
    // Reads one byte more on either side of the moved block. Both lie in holes and have to be 0,
    // so a block that is one byte off would show.
    EXPECT_TRUE(ReadAt(file, middleAt - cut - 1, middle.size() + 2) == [&] {
        std::vector<std::uint8_t> around{0};
        around.insert(around.end(), middle.begin(), middle.end());
        around.push_back(0);
        return around;
    }());
    // One extra byte before the tail only, since the tail ends the file.
    EXPECT_TRUE(ReadAt(file, size - cut - tail.size() - 1, tail.size() + 1) == [&] {
        std::vector<std::uint8_t> around{0};
        around.insert(around.end(), tail.begin(), tail.end());
        return around;
    }());
    EXPECT_EQ(Names(dir.Path()), names);
}

// Goes through an edit, an undo and a redo. Each step names as Expected the identity that the step
// before it left, and the version it replaced serves as the source of the next.
TEST(ReplaceBySplice, KeepsThePreviousVersionForUndoAndRedo) {
    TTempDir dir;
    const std::string file = dir.WriteText("file.bin", "old version");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    const TFileIdentity old = IdentityOf(file);
    TSplicePlan plan;
    plan.Copy(0, 0, 4);
    plan.Add(Bytes("new"));
    TSpliceOptions options;
    options.Expected = old;
    options.KeepPrevious = true;
    const TSpliceResult written = ReplaceBySplice({file}, plan, options);
    ASSERT_EQ(written.Outcome, TSpliceOutcome::Written) << SpliceFailureText(written);
    ASSERT_TRUE(written.Previous && written.Current);
    EXPECT_EQ(ReadAllText(file), "old new");
    // No name leads to the old version any more, but its open descriptor still gives the old
    // bytes.
    EXPECT_TRUE(ReadKept(written.Previous) == Bytes("old version"));
    EXPECT_TRUE(ReadKept(written.Current) == Bytes("old new"));
    // Equal device and inode mean that the kept version is the replaced file itself and not a copy
    // of it.
    EXPECT_EQ(written.Previous->Identity(), old);
    EXPECT_EQ(written.Current->Identity(), IdentityOf(file));

    TSpliceOptions undoOptions;
    undoOptions.Expected = written.Current->Identity();
    // Keeps the version being undone, without which there would be nothing to redo from.
    undoOptions.KeepPrevious = true;
    const TSpliceResult undone = ReplaceByKeptVersion(*written.Previous, file, undoOptions);
    ASSERT_EQ(undone.Outcome, TSpliceOutcome::Written) << SpliceFailureText(undone);
    EXPECT_EQ(ReadAllText(file), "old version");
    // The mode set at the start has to survive both replacements.
    EXPECT_EQ(StatOf(file).st_mode & 07777, 0640u);
    ASSERT_TRUE(undone.Previous && undone.Current);
    EXPECT_TRUE(ReadKept(undone.Previous) == Bytes("old new"));
    EXPECT_EQ(undone.Current->Identity(), IdentityOf(file));

    TSpliceOptions redoOptions;
    // Taken from the result of the undo, which tells what is under the name now, and not from the
    // identity recorded before the edit.
    redoOptions.Expected = undone.Current->Identity();
    const TSpliceResult redone = ReplaceByKeptVersion(*undone.Previous, file, redoOptions);
    ASSERT_EQ(redone.Outcome, TSpliceOutcome::Written) << SpliceFailureText(redone);
    EXPECT_EQ(ReadAllText(file), "old new");
    // The kept versions are still held at this point, so they too must have no name in the folder.
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"file.bin"});
}

struct TKeptRefusalCase {
    const char* Name;
    // Does to file.bin, which holds the new version, what happened to it after the splice.
    std::function<void(const TTempDir& dir, TSpliceOptions& options)> Prepare;
    TSpliceOutcome Outcome;
};

TEST(ReplaceByKeptVersion, RefusesAndChangesNothing) {
    // The file holds "old new", seven bytes, when a case starts. SizeChanged writes "er" at offset
    // 7 and makes it nine, so the identity no longer fits although the inode is the same.
    const TKeptRefusalCase cases[] = {
        {"AnotherFileUnderTheName",
         [](const TTempDir& dir, TSpliceOptions&) {
             const std::string another = dir.WriteText("another.bin", "another file");
             ASSERT_EQ(rename(another.c_str(), dir.File("file.bin").c_str()), 0);
         },
         TSpliceOutcome::OtherFile},
        {"SizeChanged",
         [](const TTempDir& dir, TSpliceOptions&) { WriteAt(dir.File("file.bin"), 7, Bytes("er")); },
         TSpliceOutcome::OtherFile},
        {"NameRemoved",
         [](const TTempDir& dir, TSpliceOptions&) { std::filesystem::remove(dir.File("file.bin")); },
         TSpliceOutcome::OtherFile},
        {"HardLink",
         [](const TTempDir& dir, TSpliceOptions&) {
             ASSERT_EQ(link(dir.File("file.bin").c_str(), dir.File("second.bin").c_str()), 0);
         },
         TSpliceOutcome::HardLinks},
        {"ProveRefuses",
         [](const TTempDir&, TSpliceOptions& options) {
             // False exactly when the path reads "old version", which is what a correct undo puts
             // there, so the proof fails on a good version.
             options.Prove = [](const std::string& path) { return ReadAllText(path) != "old version"; };
         },
         TSpliceOutcome::NotAsPlanned},
    };
    for (const TKeptRefusalCase& c : cases) {
        TTempDir dir;
        const std::string file = dir.WriteText("file.bin", "old version");
        TSplicePlan plan;
        plan.Copy(0, 0, 4);
        plan.Add(Bytes("new"));
        TSpliceOptions options;
        options.KeepPrevious = true;
        const TSpliceResult written = ReplaceBySplice({file}, plan, options);
        ASSERT_EQ(written.Outcome, TSpliceOutcome::Written) << c.Name << ": " << SpliceFailureText(written);
        ASSERT_TRUE(written.Previous && written.Current) << c.Name;

        TSpliceOptions undoOptions;
        // Recorded before Prepare runs, so it still describes the file as the splice left it and
        // what Prepare does to the file can make it out of date.
        undoOptions.Expected = written.Current->Identity();
        undoOptions.KeepPrevious = true;
        c.Prepare(dir, undoOptions);
        const std::map<std::string, std::string> before = Listing(dir.Path());
        const TSpliceResult undone = ReplaceByKeptVersion(*written.Previous, file, undoOptions);
        EXPECT_EQ(undone.Outcome, c.Outcome) << c.Name << ": " << SpliceFailureText(undone);
        EXPECT_EQ(Listing(dir.Path()), before) << c.Name;
        // KeepPrevious was set, yet nothing was replaced, so there is no version to hand out.
        EXPECT_FALSE(undone.Previous) << c.Name;
        // A refused undo must not use up the kept version: its bytes can still be read afterwards.
        EXPECT_TRUE(ReadKept(written.Previous) == Bytes("old version")) << c.Name;
    }
}

struct TCopyCase {
    const char* Name;
    // Makes what the case needs beside file.bin ("0123456789") and returns the target.
    std::function<std::string(const TTempDir& dir)> Prepare;
    // Differs from the target that Prepare returns when that is a link: the bytes land in the file
    // it points to.
    std::string Written; // where the copy's bytes land, relative to the folder
};

TEST(WriteSplicedCopy, WritesTheCopyAndLeavesTheSource) {
    const TCopyCase cases[] = {
        {"NewName", [](const TTempDir& dir) { return dir.File("copy.bin"); }, "copy.bin"},
        {"ExistingFile", [](const TTempDir& dir) { return dir.WriteText("copy.bin", "an older file"); },
         "copy.bin"},
        {"LinkToAnotherFile",
         [](const TTempDir& dir) {
             dir.WriteText("copy.bin", "an older file");
             EXPECT_EQ(symlink("copy.bin", dir.File("link.bin").c_str()), 0);
             return dir.File("link.bin");
         },
         "copy.bin"},
    };
    for (const TCopyCase& c : cases) {
        TTempDir dir;
        const std::string file = dir.WriteText("file.bin", "0123456789");
        ASSERT_EQ(chmod(file.c_str(), 0644), 0);
        const struct stat before = StatOf(file);
        const std::string target = c.Prepare(dir);
        // Starts from the folder as Prepare left it and changes one entry, so the comparison also
        // shows that no other entry was changed, added or lost.
        std::map<std::string, std::string> expected = Listing(dir.Path());
        expected[c.Written] = "89<>0123";
        TSplicePlan plan;
        // Takes "89" from the end, adds "<>" and then takes "0123" from the start, which gives
        // "89<>0123".
        plan.Copy(0, 8, 2);
        plan.Add(Bytes("<>"));
        plan.Copy(0, 0, 4);
        // The source does hold "89" at offset 8, so this check passes and the copy goes ahead.
        plan.Checks = {{8, Bytes("89"), Bytes("89")}};
        TSpliceOptions options;
        options.Expected = IdentityOf(file);

        const TSpliceResult result = WriteSplicedCopy({file}, plan, target, options);
        ASSERT_EQ(result.Outcome, TSpliceOutcome::Written) << c.Name << ": " << SpliceFailureText(result);
        EXPECT_EQ(Listing(dir.Path()), expected) << c.Name;
        EXPECT_EQ(StatOf(dir.File(c.Written)).st_mode & 07777, 0644u) << c.Name << ": not the source's bits";
        const struct stat after = StatOf(file);
        // The same inode and the same modification time show that the source was neither replaced
        // nor written to, not even with equal bytes.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.Name;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.Name;
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.Name;
    }
}

struct TCopyRefusalCase {
    const char* Name;
    // Returns the target to write to, and may alter the plan or the options for the case.
    std::function<std::string(const TTempDir& dir, TSplicePlan& plan, TSpliceOptions& options)> Prepare;
    TSpliceOutcome Outcome;
    std::string Text;
};

TEST(WriteSplicedCopy, RefusesAndChangesNothing) {
    // Shared by the four cases in which the target is one of the sources: under its own name, as
    // the second source, through a symbolic link or through a hard link.
    const std::string itself = "the new version could not be written (File exists)";
    const TCopyRefusalCase cases[] = {
        {"Folder",
         [](const TTempDir& dir, auto&, auto&) {
             std::filesystem::create_directory(dir.File("folder"));
             return dir.File("folder");
         },
         TSpliceOutcome::WriteFailed, "the new version could not be written (Is a directory)"},
        {"TheSourceItself", [](const TTempDir& dir, auto&, auto&) { return dir.File("file.bin"); },
         TSpliceOutcome::WriteFailed, itself},
        {"TheOtherSource", [](const TTempDir& dir, auto&, auto&) { return dir.File("other.bin"); },
         TSpliceOutcome::WriteFailed, itself},
        {"LinkToTheSource",
         [](const TTempDir& dir, auto&, auto&) {
             EXPECT_EQ(symlink("file.bin", dir.File("link.bin").c_str()), 0);
             return dir.File("link.bin");
         },
         TSpliceOutcome::WriteFailed, itself},
        {"HardLinkOfTheSource",
         [](const TTempDir& dir, auto&, auto&) {
             EXPECT_EQ(link(dir.File("file.bin").c_str(), dir.File("second.bin").c_str()), 0);
             // The path differs from that of the source and is no link to follow, so only device
             // and inode show that it is the same file.
             return dir.File("second.bin");
         },
         TSpliceOutcome::WriteFailed, itself},
        {"MissingFolder", [](const TTempDir& dir, auto&, auto&) { return dir.File("missing/copy.bin"); },
         TSpliceOutcome::WriteFailed, "the new version could not be written (No such file or directory)"},
        {"CheckDiffers",
         [](const TTempDir& dir, TSplicePlan& plan, auto&) {
             // The file has '3' at offset 3 and not 'x', so the copy is refused and copy.bin must
             // not appear.
             plan.Checks = {{3, Bytes("x"), Bytes("y")}};
             return dir.File("copy.bin");
         },
         TSpliceOutcome::Differs, "the file has changed at offset 0x00000003 since it was scanned"},
        {"ExpectedSizeChanged",
         [](const TTempDir& dir, auto&, TSpliceOptions& options) {
             options.Expected = IdentityOf(dir.File("file.bin"));
             WriteAt(dir.File("file.bin"), 10, Bytes("+"));
             return dir.File("copy.bin");
         },
         TSpliceOutcome::OtherFile,
         "the file is no longer the one that was scanned: another file was put under its name, or another "
         "program changed it"},
        {"ProveRefuses",
         [](const TTempDir& dir, auto&, TSpliceOptions& options) {
             options.Prove = [](const std::string&) { return false; };
             // The target exists already, so the listing also shows that a copy refused at the
             // proof leaves the older text in place.
             return dir.WriteText("copy.bin", "an older file");
         },
         TSpliceOutcome::NotAsPlanned, "the new version did not read back as planned, so it was not kept"},
    };
    for (const TCopyRefusalCase& c : cases) {
        TTempDir dir;
        const std::string file = dir.WriteText("file.bin", "0123456789");
        const std::string other = dir.WriteText("other.bin", "abcdefghij");
        TSplicePlan plan;
        plan.Copy(0, 2, 3);
        plan.Copy(1, 0, 2);
        TSpliceOptions options;
        const std::string target = c.Prepare(dir, plan, options);
        // Taken after Prepare, so the folder, link or older target that a case made belongs to the
        // state that has to stay.
        const std::map<std::string, std::string> before = Listing(dir.Path());

        const TSpliceResult result = WriteSplicedCopy({file, other}, plan, target, options);
        EXPECT_EQ(result.Outcome, c.Outcome) << c.Name;
        EXPECT_EQ(SpliceFailureText(result), c.Text) << c.Name;
        EXPECT_EQ(Listing(dir.Path()), before) << c.Name;
    }
}

} // namespace
