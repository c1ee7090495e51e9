// What the safe save guards against beyond a plain write: another program's change that lands after the
// copy, while the new version is synced and read back (the read-back is the pause here); a file the user
// may not write or does not own; the extended attributes and ACL of the file replaced.
#include "FolderListing.h"
#include "KsFileSplice.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr uid_t GUARD_NOBODY = 65534;

std::vector<std::uint8_t> GuardBytes(std::string_view text) {
    return {text.begin(), text.end()};
}

void GuardWriteAt(const std::string& path, off_t offset, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

void GuardAppend(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// A kernel that keeps coarse file times gives a change within the same tick the times before it: the
// changes of these tests come a tick later, as another program's would.
void GuardNextTick() {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

struct TLateChangeCase {
    const char* Name;
    std::function<void(const TTempDir& dir)> Change;
    TSpliceOutcome Outcome;
    std::map<std::string, std::string> After; // the folder as the other program left it
};

} // namespace

TEST(SpliceGuards, ALateChangeIsNeverOverwritten) {
    const TLateChangeCase cases[] = {
        {"SixteenBytesAppended",
         [](const TTempDir& dir) { GuardAppend(dir.File("file.bin"), "sixteen bytes..."); },
         TSpliceOutcome::ChangedWhileWritten,
         {{"file.bin", "0123456789sixteen bytes..."}, {"data.bin", "abcdefghij"}}},
        {"RewrittenInPlace",
         [](const TTempDir& dir) {
             GuardNextTick();
             GuardWriteAt(dir.File("file.bin"), 2, "XY");
         },
         TSpliceOutcome::ChangedWhileWritten,
         {{"file.bin", "01XY456789"}, {"data.bin", "abcdefghij"}}},
        {"AnotherFileRenamedOver",
         [](const TTempDir& dir) {
             const std::string another = dir.WriteText("another.bin", "another file");
             EXPECT_EQ(rename(another.c_str(), dir.File("file.bin").c_str()), 0);
         },
         TSpliceOutcome::OtherFile,
         {{"file.bin", "another file"}, {"data.bin", "abcdefghij"}}},
        {"InsertedDataRewritten",
         [](const TTempDir& dir) {
             GuardNextTick();
             GuardWriteAt(dir.File("data.bin"), 0, "ABC");
         },
         TSpliceOutcome::ChangedWhileWritten,
         {{"file.bin", "0123456789"}, {"data.bin", "ABCdefghij"}}},
    };
    for (const TLateChangeCase& c : cases) {
        TTempDir dir;
        const std::string file = dir.WriteText("file.bin", "0123456789");
        const std::string data = dir.WriteText("data.bin", "abcdefghij");
        TSplicePlan plan;
        plan.Copy(0, 0, 5);
        plan.Copy(1, 0, 10);
        plan.Copy(0, 5, 5);
        TSpliceOptions options;
        int proofs = 0;
        options.Prove = [&](const std::string&) {
            ++proofs;
            c.Change(dir);
            return true;
        };
        const TSpliceResult result = ReplaceBySplice({file, data}, plan, options);
        EXPECT_EQ(proofs, 1) << c.Name;
        EXPECT_EQ(result.Outcome, c.Outcome) << c.Name << ": " << SpliceFailureText(result);
        EXPECT_EQ(Listing(dir.Path()), c.After) << c.Name;
    }
    TSpliceResult late;
    late.Outcome = TSpliceOutcome::ChangedWhileWritten;
    EXPECT_EQ(SpliceFailureText(late),
              "the file was changed by another program while the new version was written: nothing replaced");
}

// The times the program's own write left stand for the file in an undo: a rewrite in place at the same
// size since is refused, the file as the other program left it; the file as left is replaced.
TEST(SpliceGuards, AKeptVersionGoesBackOnlyOverTheTimesLeft) {
    for (const bool rewritten : {false, true}) {
        TTempDir dir;
        const std::string file = dir.WriteText("file.bin", "old version");
        TSplicePlan plan;
        plan.Add(GuardBytes("new version"));
        TSpliceOptions keep;
        keep.KeepPrevious = true;
        const TSpliceResult edit = ReplaceBySplice({file}, plan, keep);
        ASSERT_EQ(edit.Outcome, TSpliceOutcome::Written) << SpliceFailureText(edit);
        ASSERT_TRUE(edit.Previous && edit.Current);
        if (rewritten) {
            GuardNextTick();
            GuardWriteAt(file, 0, "NEW");
        }
        TSpliceOptions undo;
        undo.Expected = edit.Current->Identity();
        undo.ExpectedTimes = edit.Current->Times();
        const TSpliceResult result = ReplaceByKeptVersion(*edit.Previous, file, undo);
        EXPECT_EQ(result.Outcome, rewritten ? TSpliceOutcome::OtherFile : TSpliceOutcome::Written)
            << rewritten << ": " << SpliceFailureText(result);
        EXPECT_EQ(Listing(dir.Path()), (std::map<std::string, std::string>{
                                           {"file.bin", rewritten ? "NEW version" : "old version"}}));
    }
}

namespace {

// Runs Write as the user nobody (in a child process, when this one runs as root) or as this user; its
// outcome, or nothing when it could not be run so.
std::optional<TSpliceOutcome> GuardOutcomeAsUnprivileged(const std::function<TSpliceOutcome()>& write) {
    if (geteuid() != 0)
        return write();
    const pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(GUARD_NOBODY) != 0 || setuid(GUARD_NOBODY) != 0)
            _exit(255);
        _exit(static_cast<int>(write()));
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255)
        return std::nullopt;
    return static_cast<TSpliceOutcome>(WEXITSTATUS(status));
}

struct TUnwritableCase {
    const char* Name;
    mode_t Mode;
    bool OwnedByUser; // false: the file belongs to root (only when this test runs as root)
    TSpliceOutcome Outcome;
    std::string Text;
};

} // namespace

// In a folder of the user's, which lets the user make the new version and rename it.
TEST(SpliceGuards, RefusesAFileTheUserMayNotWriteOrDoesNotOwn) {
    const bool root = geteuid() == 0;
    const TUnwritableCase cases[] = {
        {"ReadOnly", 0444, true, TSpliceOutcome::NotWritable,
         "the file could not be written (Permission denied)"},
        {"AnotherOwner", 0666, false, TSpliceOutcome::OtherOwner,
         "the file belongs to another user, and the new version would belong to this one; save a copy "
         "instead"},
    };
    int run = 0;
    for (const TUnwritableCase& c : cases) {
        if (!c.OwnedByUser && !root)
            continue;
        TTempDir dir;
        const std::string file = dir.WriteText("file.bin", "0123456789");
        ASSERT_EQ(chmod(file.c_str(), c.Mode), 0) << c.Name;
        if (root) {
            ASSERT_EQ(chown(dir.Path().c_str(), GUARD_NOBODY, GUARD_NOBODY), 0) << c.Name;
            if (c.OwnedByUser) {
                ASSERT_EQ(chown(file.c_str(), GUARD_NOBODY, GUARD_NOBODY), 0) << c.Name;
            }
        }
        const struct stat before = [&] {
            struct stat info {};
            stat(file.c_str(), &info);
            return info;
        }();
        TSplicePlan plan;
        plan.Copy(0, 1, 3);
        const auto outcome =
            GuardOutcomeAsUnprivileged([&] { return ReplaceBySplice({file}, plan, {}).Outcome; });
        ASSERT_TRUE(outcome) << c.Name << ": could not run as the user nobody";
        ++run;
        EXPECT_EQ(*outcome, c.Outcome) << c.Name;
        TSpliceResult shown;
        shown.Outcome = c.Outcome;
        shown.Error = c.Outcome == TSpliceOutcome::NotWritable ? EACCES : 0;
        EXPECT_EQ(SpliceFailureText(shown), c.Text) << c.Name;
        EXPECT_EQ(Listing(dir.Path()), (std::map<std::string, std::string>{{"file.bin", "0123456789"}}))
            << c.Name;
        struct stat after {};
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << c.Name;
        EXPECT_EQ(after.st_uid, before.st_uid) << c.Name;
    }
    if (!root)
        GTEST_SKIP() << "not root: the file of another owner was not made (" << run << " case run)";
}

namespace {

// A POSIX ACL as the kernel keeps it in system.posix_acl_access: the owner rw, the user nobody r, the
// group r, the mask r, others nothing (mode 0640).
std::vector<std::uint8_t> GuardAcl() {
    std::vector<std::uint8_t> acl{2, 0, 0, 0};
    const auto entry = [&acl](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
        for (const std::uint32_t value : {std::uint32_t{tag}, std::uint32_t{perm}})
            for (int i = 0; i < 2; ++i)
                acl.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        for (int i = 0; i < 4; ++i)
            acl.push_back(static_cast<std::uint8_t>(id >> (8 * i)));
    };
    entry(0x01, 6, 0xFFFFFFFF);
    entry(0x02, 4, GUARD_NOBODY);
    entry(0x04, 4, 0xFFFFFFFF);
    entry(0x10, 4, 0xFFFFFFFF);
    entry(0x20, 0, 0xFFFFFFFF);
    return acl;
}

std::optional<std::vector<std::uint8_t>> GuardAttribute(const std::string& path, const char* name) {
    std::vector<std::uint8_t> value(4096);
    const ssize_t got = getxattr(path.c_str(), name, value.data(), value.size());
    if (got < 0)
        return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
}

} // namespace

TEST(SpliceGuards, KeepsExtendedAttributesAndTheAcl) {
    TTempDir dir;
    const std::string file = dir.WriteText("file.bin", "0123456789");
    const std::string note = "kept";
    if (setxattr(file.c_str(), "user.chunkwell.note", note.data(), note.size(), 0) != 0)
        GTEST_SKIP() << "the file system of " << dir.Path()
                     << " keeps no user attributes: " << std::strerror(errno);
    const std::vector<std::uint8_t> acl = GuardAcl();
    const bool withAcl = setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    const auto aclBefore = GuardAttribute(file, "system.posix_acl_access");
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);

    TSplicePlan plan;
    plan.Copy(0, 2, 6);
    const TSpliceResult result = ReplaceBySplice({file}, plan, {});
    ASSERT_EQ(result.Outcome, TSpliceOutcome::Written) << SpliceFailureText(result);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the file was not replaced";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(GuardAttribute(file, "user.chunkwell.note"), GuardBytes(note));
    EXPECT_EQ(GuardAttribute(file, "system.posix_acl_access"), aclBefore);
    if (!withAcl)
        GTEST_SKIP() << "the file system of " << dir.Path()
                     << " keeps no ACL: only user attributes were checked";
}

// A new file takes its folder's default ACL; the file it replaces had none, nor has the new version.
TEST(SpliceGuards, TakesNoAclFromTheFolder) {
    TTempDir dir;
    const std::vector<std::uint8_t> acl = GuardAcl();
    if (setxattr(dir.Path().c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
        GTEST_SKIP() << "the file system of " << dir.Path() << " keeps no ACL: " << std::strerror(errno);
    const std::string file = dir.File("file.bin");
    const int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(removexattr(file.c_str(), "system.posix_acl_access"), 0) << "the folder's ACL was not taken";
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);

    TSplicePlan plan;
    plan.Add(GuardBytes("new version"));
    const TSpliceResult result = ReplaceBySplice({file}, plan, {});
    ASSERT_EQ(result.Outcome, TSpliceOutcome::Written) << SpliceFailureText(result);
    EXPECT_EQ(GuardAttribute(file, "system.posix_acl_access"), std::nullopt);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0644u);
}
