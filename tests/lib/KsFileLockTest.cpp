// The settings file's write lock: it keeps other writers out, gives up after its wait, leaves nothing
// behind, and never follows a link planted under its name.
#include "KsFileLock.h"
#include "KsProfile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(KsFileLock, IsGoneOnceLetGoAndOwnedByItsUserAlone) {
    TTempDir dir;
    const std::string target = dir.File("p.ini");
    {
        const TWriteLock lock(target);
        ASSERT_TRUE(lock.Held());
        struct stat info {};
        ASSERT_EQ(stat((target + ".lock").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_FALSE(std::filesystem::exists(target + ".lock"));
}

TEST(KsFileLock, GivesUpWhenAnotherHoldsItPastTheWait) {
    TTempDir dir;
    const std::string target = dir.File("p.ini");
    const TWriteLock first(target);
    ASSERT_TRUE(first.Held());
    const TWriteLock second(target, std::chrono::milliseconds(50));
    EXPECT_FALSE(second.Held());
}

// A holder removes the file before letting go: a writer that waited on the removed file must not think
// it holds the lock, or a third writer locking the file created anew would write beside it.
TEST(KsFileLock, AWaiterOnTheRemovedFileTakesTheOneUnderTheName) {
    TTempDir dir;
    const std::string target = dir.File("p.ini");
    auto first = std::make_unique<TWriteLock>(target);
    ASSERT_TRUE(first->Held());
    std::thread release([&] {
        // Long enough for the waiter below to have opened the file and be waiting on it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        first.reset();
    });
    const TWriteLock waiter(target);
    release.join();
    ASSERT_TRUE(waiter.Held());
    const int named = open((target + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(named, 0) << "the waiter holds the file under the name";
    EXPECT_NE(flock(named, LOCK_EX | LOCK_NB), 0) << "and holds its lock";
    close(named);
}

TEST(KsFileLock, ALinkUnderItsNameIsNeverFollowed) {
    TTempDir dir;
    const std::string target = dir.WriteText("p.ini", "[s]\nk=1\n");
    const std::string elsewhere = dir.File("elsewhere");
    ASSERT_EQ(symlink(elsewhere.c_str(), (target + ".lock").c_str()), 0);
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "2", target));
    EXPECT_FALSE(std::filesystem::exists(elsewhere)) << "a file was created where the link points";
    EXPECT_EQ(ReadAllText(target), "[s]\nk=1\n");
    EXPECT_TRUE(std::filesystem::is_symlink(target + ".lock")) << "the link is the user's to remove";
}

} // namespace
