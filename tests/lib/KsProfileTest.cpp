/*
 * Exercises an INI-style profile library at four levels: parsing text, reading one value with a
 * size limit, writing one value back, and tracking a file that changes on disk. Many tests are
 * tables run in a loop, with a fresh temporary directory per case where the case needs a file. The
 * write tests compare whole files byte for byte, and use inode numbers and directory listings to
 * tell a replaced file from an untouched one and to notice leftovers. The file tests keep one
 * TProfileFile across changes on disk: a Refresh must come before Snapshot shows any content, and
 * its result tells whether something changed.
 */
#include "KsProfile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The value is copied into a std::string because the snapshot is local to this call, and a view
// into it would not outlive the return. An absent key stays nullopt, distinct from a present key
// with an empty value; the tables below rely on that difference.
std::optional<std::string> FindIn(std::string_view text, std::string_view section, std::string_view key) {
    const TProfileSnapshot snapshot = TProfileSnapshot::Parse(text);
    const auto value = snapshot.Find(section, key);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

// Uses lstat, so a symbolic link is described itself rather than its target. A failure is recorded
// without stopping the test, and the caller carries on with the zero-initialised structure.
struct stat LinkStatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

// The listing order of a directory is unspecified, so the names go into a set that can be compared
// directly. The entries "." and ".." are left out by the iterator, which makes an empty directory
// an empty set.
std::set<std::string> EntriesIn(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

// Rewrites the file through the same inode, unlike a write through a temporary file and a rename.
void OverwriteInPlace(const std::string& path, const std::string& text) {
    // The stream closes when the function returns, so the text is on its way to the file before a
    // caller sets the modification time. A flush after that point would move the time again.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The seconds and nanoseconds count from the Unix epoch. They are converted through file_clock
// because last_write_time takes that clock's time points, whose epoch is up to the implementation.
// A failed assertion returns from this helper alone, not from the test that called it.
void SetModified(const std::string& path, std::int64_t seconds, std::int64_t nanos) {
    const std::chrono::sys_time<std::chrono::nanoseconds> when{std::chrono::seconds(seconds) +
                                                               std::chrono::nanoseconds(nanos)};
    std::error_code error;
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(when), error);
    ASSERT_FALSE(error) << path << ": " << error.message();
}

// The mask can be read only by setting it, so it is cleared and put back at once. It belongs to
// the whole process, so call this while no other thread creates files. With a mask of 022, a new
// file asked for with 0666 gets 0644.
mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// ---- Parsing ----

struct TValueCase {
    // Placed straight after "k=" in a profile with one section, so blanks and quotes reach the
    // parser untouched.
    const char* Raw;
    const char* Expected;
};

// Outer blanks go first, then one pair of matching quotes: ""twice"" loses its outer pair and
// stays "twice" with quotes. A lone quote is both the first and the last character but no pair, so
// it is kept. Blanks inside the quotes survive, the line splits at its first '=', and a semicolon
// within a value starts no comment.
TEST(KsProfileParse, ValueBlanksAndQuotes) {
    const TValueCase cases[] = {
        {"plain", "plain"},
        {"  padded \t", "padded"},
        {"\"double\"", "double"},
        {"'single'", "single"},
        {"\" blanks inside stay \"", " blanks inside stay "},
        {"  \"blanks outside go\"\t", "blanks outside go"},
        {"\"\"", ""},
        {"\"\"twice\"\"", "\"twice\""},
        {"\"mismatched'", "\"mismatched'"},
        {"'mismatched\"", "'mismatched\""},
        {"\"", "\""},
        {"'", "'"},
        {"\"open only", "\"open only"},
        {"it's", "it's"},
        {"a=b=c", "a=b=c"},
        {"2\t11\tFormat: %s", "2\t11\tFormat: %s"},
        {"a ; not a comment", "a ; not a comment"},
        {"", ""},
        {" \t ", ""},
    };
    // An absent key gives nullopt, which does not equal an empty string, so the rows expecting ""
    // also prove that the key was found.
    for (const TValueCase& c : cases)
        EXPECT_EQ(FindIn(std::string("[s]\nk=") + c.Raw + "\n", "s", "k"), c.Expected) << "raw: " << c.Raw;
}

struct TLookupCase {
    const char* Name;
    const char* Text;
    const char* Section;
    const char* Key;
    // nullopt means the key must not be found; an empty string means it must be found with nothing
    // after the '='.
    std::optional<std::string> Expected;
};

// Case and outer blanks are ignored both in the file and in the lookup, while inner blanks count.
// A header name reaches to the last bracket, so [a]b] is named a]b, and text after the bracket is
// dropped. A header with no closing bracket still ends the section before it, so the keys below it
// belong to neither.
TEST(KsProfileParse, NamesAndLines) {
    const TLookupCase cases[] = {
        {"blank inside the brackets", "[fmt ]\nCAT =x\n", "fmt ", "CAT ", "x"},
        {"lookup without the blank", "[fmt ]\nCAT =x\n", "FMT", "cat", "x"},
        {"blanks around the name", "[ Chunks ]\nLIST=x\n", "chunks", "list", "x"},
        {"tabs in file and lookup", "[\tChunks\t]\n\tList\t=\tx\n", " CHUNKS\t", "\tlist ", "x"},
        {"inner blank kept", "[f mt]\nk=x\n", "fmt", "k", std::nullopt},
        {"prefix is no match", "[fmt]\nkey=x\n", "fm", "ke", std::nullopt},
        {"bracket inside a name", "[a]b]\nk=x\n", "a]b", "k", "x"},
        {"text after the bracket", "[s] ; note\nk=x\n", "s", "k", "x"},
        {"key before any section", "k=before\n[s]\nother=1\n", "s", "k", std::nullopt},
        {"comment", "[s]\n;k=1\n", "s", ";k", std::nullopt},
        {"indented comment", "[s]\n \t; k=1\n", "s", "; k", std::nullopt},
        {"line without equals", "[s]\njust words\n", "s", "just words", std::nullopt},
        {"keys after a broken header", "[s]\n[t\nk=x\n", "s", "k", std::nullopt},
        {"CRLF", "[s]\r\nk=x\r\n", "s", "k", "x"},
        {"CRLF after blanks", "[s]\r\nk=x \t\r\n", "s", "k", "x"},
        {"CRLF section line", "[s]\r\nk=x\r\n[t]\r\nk=y\r\n", "t", "k", "y"},
        {"no final line break", "[s]\nk=x", "s", "k", "x"},
        {"byte order mark", "\xEF\xBB\xBF[s]\nk=x\n", "s", "k", "x"},
        {"empty value is present", "[s]\nk=\n", "s", "k", ""},
        {"empty text", "", "s", "k", std::nullopt},
    };
    for (const TLookupCase& c : cases)
        EXPECT_EQ(FindIn(c.Text, c.Section, c.Key), c.Expected) << c.Name;
}

// Sections whose names match are one section, so [A ] continues [a]. Its k=third loses to the
// k=first read earlier, while the key named later, found just in the repeat, is still reachable.
TEST(KsProfileParse, FirstOccurrenceWins) {
    const TProfileSnapshot snapshot =
        TProfileSnapshot::Parse("[a]\nk=first\nk=second\n[b]\nk=b\n[A ]\nk=third\nlater=4\n");
    EXPECT_EQ(snapshot.Find("a", "k"), "first");
    EXPECT_EQ(snapshot.Find("a", "later"), "4");
    EXPECT_EQ(snapshot.Find("b", "k"), "b");
}

// Find tells a missing key from an empty one; Value folds both into an empty string. A section
// exists by its header alone, even without keys.
TEST(KsProfileParse, FindValueAndHasSection) {
    const TProfileSnapshot snapshot = TProfileSnapshot::Parse("[s]\nempty=\n[no keys]\n");
    EXPECT_EQ(snapshot.Find("s", "empty"), "");
    EXPECT_EQ(snapshot.Find("s", "missing"), std::nullopt);
    EXPECT_EQ(snapshot.Find("missing", "empty"), std::nullopt);
    EXPECT_EQ(snapshot.Value("s", "missing"), "");
    EXPECT_TRUE(snapshot.HasSection(" S\t"));
    EXPECT_TRUE(snapshot.HasSection("no keys"));
    EXPECT_FALSE(snapshot.HasSection("empty"));
    EXPECT_FALSE(TProfileSnapshot().HasSection(""));
}

// The result merges [Forms] and [forms], and keeps the first spelling of a name with its outer
// blanks removed. Here riff repeats RIFF, the CMNT line is a comment, and lost stands under a
// broken header, which leaves four names.
TEST(KsProfileParse, KeysAsWrittenInFileOrder) {
    const TProfileSnapshot snapshot =
        TProfileSnapshot::Parse("[Forms]\nRIFF=a\n  MThd =b\n;CMNT=c\nriff=again\nCAT "
                                "=d\n[other]\nx=1\n[forms]\nLIST=e\n[broken\nlost=f\n");
    EXPECT_EQ(snapshot.Keys(" FORMS "), (std::vector<std::string>{"RIFF", "MThd", "CAT", "LIST"}));
    EXPECT_EQ(snapshot.Keys("other"), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(snapshot.Keys("missing").empty());
}

TEST(KsProfileParse, LongNamesMatch) {
    // Past the small-string size, where the lookup buffer has to grow.
    const std::string section(300, 'S');
    const std::string key(200, 'k');
    const TProfileSnapshot snapshot = TProfileSnapshot::Parse("[" + section + "]\n" + key + "=v\n");
    EXPECT_EQ(snapshot.Find(std::string(300, 's'), std::string(200, 'K')), "v");
    // One-character prefixes of the long names must not match them.
    EXPECT_EQ(snapshot.Find("s", "k"), std::nullopt);
}

// ---- Reading one value ----

struct TGetCase {
    const char* Section;
    const char* Key;
    // Counts room for a terminating null, as the Windows function of this name does, so at most
    // Size - 1 characters come back: 7 holds the whole of abcdef and 6 cuts it to abcde. Both 1
    // and 0 give an empty string, so 0 must not wrap round to a huge length.
    std::size_t Size;
    const char* Expected;
};

// The cut applies to the default as well: dflt with size 3 gives df. A key that is present but
// empty returns its empty value, not the default.
TEST(KsProfileGet, DefaultAndCut) {
    TTempDir dir;
    const std::string path = dir.WriteText("p.ini", "[s]\nk=abcdef\nempty=\n");
    const TGetCase cases[] = {
        {"s", "k", 100, "abcdef"},   {"s", "k", 7, "abcdef"},   {"s", "k", 6, "abcde"},
        {"s", "k", 2, "a"},          {"s", "k", 1, ""},         {"s", "k", 0, ""},
        {"S ", " K", 100, "abcdef"}, {"s", "empty", 100, ""},   {"s", "missing", 100, "dflt"},
        {"t", "k", 100, "dflt"},     {"s", "missing", 3, "df"}, {"s", "missing", 0, ""},
    };
    for (const TGetCase& c : cases)
        EXPECT_EQ(GetPrivateProfileString(c.Section, c.Key, "dflt", c.Size, path), c.Expected)
            << c.Section << "/" << c.Key << " size " << c.Size;
}

TEST(KsProfileGet, MissingFileOrDirectoryGivesDefault) {
    TTempDir dir;
    EXPECT_EQ(GetPrivateProfileString("s", "k", "dflt", 100, dir.File("missing.ini")), "dflt");
    // The path of the directory itself exists but holds no profile text, so it is treated like a
    // missing file.
    EXPECT_EQ(GetPrivateProfileString("s", "k", "dflt", 100, dir.Path()), "dflt");
}

// ---- Writing ----

struct TProfileWriteCase {
    const char* Name;
    const char* Before;
    const char* Section;
    const char* Key;
    const char* Value;
    // The entire file after the write, so a changed comment, blank line or line break elsewhere
    // fails the case too.
    const char* After;
    // Differs from Value where reading strips something: a value written with quotes around blanks
    // comes back without the quotes, and a leading blank is lost.
    const char* ReadBack;
};

// A replacement keeps the indentation and the blanks after the '=' but drops those behind the old
// value, so "  y = old  " becomes "  y = new". A key is looked for in each occurrence of its
// section before it is appended, and then it goes below the last entry of the first occurrence,
// ahead of blank lines and comments leading to the next header. A new section is set off by one
// blank line unless one is already there or the file is empty.
TEST(KsProfileWrite, Layout) {
    const TProfileWriteCase cases[] = {
        {"replace in place keeping the rest",
         "; top\n[a]\nx=1\n; about y\n  y = old  \nz=3\n\n[b]\ny=other\n", "a", "Y", "new",
         "; top\n[a]\nx=1\n; about y\n  y = new\nz=3\n\n[b]\ny=other\n", "new"},
        {"names match like lookups", "[fmt ]\nCAT = old\n", "FMT", "cat ", "new", "[fmt ]\nCAT = new\n",
         "new"},
        {"first of two equal keys", "[a]\nk=1\nk=2\n", "a", "k", "9", "[a]\nk=9\nk=2\n", "9"},
        {"key in the second occurrence", "[a]\nx=1\n[b]\n[A]\ny=2\n", "a", "y", "9",
         "[a]\nx=1\n[b]\n[A]\ny=9\n", "9"},
        {"key before any section untouched", "x=0\n[a]\nx=1\n", "a", "x", "2", "x=0\n[a]\nx=2\n", "2"},
        {"append before the next section's comment", "[a]\nx=1\n\n; about b\n[b]\ny=2\n", "a", "new", "v",
         "[a]\nx=1\nnew=v\n\n; about b\n[b]\ny=2\n", "v"},
        {"append to a section with no keys", "[a]\n[b]\n", "a", "k", "v", "[a]\nk=v\n[b]\n", "v"},
        {"append into the first occurrence", "[a]\nx=1\n[b]\n[a]\ny=2\n", "a", "z", "3",
         "[a]\nx=1\nz=3\n[b]\n[a]\ny=2\n", "3"},
        {"append after an unbroken last line", "[a]\nx=1", "a", "y", "2", "[a]\nx=1\ny=2\n", "2"},
        // x's value ends in a carriage return ("1\r"), and keeps it.
        {"append after a last line ending in carriage returns", "[a]\nx=1\r\r", "a", "y", "2",
         "[a]\nx=1\r\r\ny=2\n", "2"},
        {"new section after a last line ending in carriage returns", "[a]\nx=1\r\r", "b", "k", "v",
         "[a]\nx=1\r\r\n\n[b]\nk=v\n", "v"},
        {"new section", "[a]\nx=1\n", "b", "k", "v", "[a]\nx=1\n\n[b]\nk=v\n", "v"},
        {"new section after an unbroken last line", "[a]\nx=1", "b", "k", "v", "[a]\nx=1\n\n[b]\nk=v\n", "v"},
        {"new section after a blank line", "[a]\nx=1\n\n", "b", "k", "v", "[a]\nx=1\n\n[b]\nk=v\n", "v"},
        {"new section written as given", "[a]\n", "fmt ", "CAT ", "v", "[a]\n\n[fmt ]\nCAT =v\n", "v"},
        {"empty file", "", "s", "k", "v", "[s]\nk=v\n", "v"},
        {"byte order mark kept", "\xEF\xBB\xBF[a]\nx=1\n", "a", "x", "2", "\xEF\xBB\xBF[a]\nx=2\n", "2"},
        {"value verbatim", "[a]\n", "a", "k", "\" q \"", "[a]\nk=\" q \"\n", " q "},
        {"value with equals and tabs", "[a]\nk=1\n", "a", "k", "2\t11\tx=%s", "[a]\nk=2\t11\tx=%s\n",
         "2\t11\tx=%s"},
        // The value's own blanks take the place of the blanks after the '='.
        {"leading blank", "[a]\nk=1\n", "a", "k", " v", "[a]\nk= v\n", "v"},
        {"leading tab after a blank", "[a]\nk = 1\n", "a", "k", "\tv", "[a]\nk =\tv\n", "v"},
        {"leading blanks of a new key", "[a]\n", "a", "k", "  v", "[a]\nk=  v\n", "v"},
        {"blank only", "[a]\nk =  1\n", "a", "k", " ", "[a]\nk = \n", ""},
    };
    for (const TProfileWriteCase& c : cases) {
        TTempDir dir;
        const std::string path = dir.WriteText("p.ini", c.Before);
        ASSERT_TRUE(WritePrivateProfileString(c.Section, c.Key, c.Value, path)) << c.Name;
        EXPECT_EQ(ReadAllText(path), c.After) << c.Name;
        EXPECT_EQ(GetPrivateProfileString(c.Section, c.Key, "<none>", 256, path), c.ReadBack) << c.Name;
        // The name p.ini.lock would show up here as well, so the lock file has to be gone once the
        // write returns.
        EXPECT_EQ(EntriesIn(dir.Path()), (std::set<std::string>{"p.ini"}))
            << c.Name << ": temporary file left behind";
        // A second identical write must not even replace the file.
        const ino_t written = LinkStatOf(path).st_ino;
        ASSERT_TRUE(WritePrivateProfileString(c.Section, c.Key, c.Value, path)) << c.Name;
        EXPECT_EQ(ReadAllText(path), c.After) << c.Name << ", written twice";
        EXPECT_EQ(LinkStatOf(path).st_ino, written) << c.Name << ", written twice";
    }
}

// The three writes replace a line, append a key and add a section. Each line they produce, the
// blank separator included, has to take the CRLF ending the file already uses.
TEST(KsProfileWrite, KeepsCrlf) {
    TTempDir dir;
    const std::string path = dir.WriteText("p.ini", "[a]\r\nx=1\r\n[b]\r\ny=2\r\n");
    ASSERT_TRUE(WritePrivateProfileString("a", "x", "9", path));
    ASSERT_TRUE(WritePrivateProfileString("a", "new", "v", path));
    ASSERT_TRUE(WritePrivateProfileString("c", "k", "v", path));
    EXPECT_EQ(ReadAllText(path), "[a]\r\nx=9\r\nnew=v\r\n[b]\r\ny=2\r\n\r\n[c]\r\nk=v\r\n");
}

TEST(KsProfileWrite, CreatesMissingFile) {
    TTempDir dir;
    const std::string path = dir.File("new.ini");
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "v", path));
    EXPECT_EQ(ReadAllText(path), "[s]\nk=v\n");
    // As an ordinary created file would be, not with the owner-only bits of the temporary file.
    EXPECT_EQ(LinkStatOf(path).st_mode & 07777, 0666 & ~CurrentUmask());
}

TEST(KsProfileWrite, MissingDirectoryFailsAndLeavesNothing) {
    TTempDir dir;
    // The missing directory is not created for the caller, and the listing below shows that
    // nothing was left in its parent either.
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", dir.File("missing/p.ini")));
    EXPECT_TRUE(EntriesIn(dir.Path()).empty());
}

TEST(KsProfileWrite, DirectoryInPlaceOfFileFails) {
    TTempDir dir;
    const std::string path = dir.File("p.ini");
    ASSERT_TRUE(std::filesystem::create_directory(path));
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", path));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(EntriesIn(dir.Path()), std::set<std::string>{"p.ini"}) << "no lock file beside a directory";
}

// Mode 0600 would pass even if the temporary file's own bits survived the replacement. The other
// three modes show that the old file's bits are carried over.
TEST(KsProfileWrite, KeepsPermissionBits) {
    // Only the bits are compared, never tried, so this holds for root as well.
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0604}, mode_t{0755}}) {
        TTempDir dir;
        const std::string path = dir.WriteText("p.ini", "[s]\nk=1\n");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(WritePrivateProfileString("s", "k", "2", path));
        // The mask 07777 drops the file type from st_mode and leaves the permission, set-ID and
        // sticky bits.
        EXPECT_EQ(LinkStatOf(path).st_mode & 07777, mode) << std::oct << mode;
        EXPECT_EQ(ReadAllText(path), "[s]\nk=2\n");
    }
}

// A file an administrator gave to another owner or group keeps them through a write where this process
// may give them; where it may not, the write is still made, and the file becomes the writer's.
TEST(KsProfileWrite, KeepsOwnerAndGroupWherePermitted) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    // These ids need no entry in the user database, since chown and setuid work on bare numbers.
    constexpr uid_t Owner = 4242;
    constexpr gid_t Group = 4343;
    constexpr uid_t Nobody = 65534;
    TTempDir dir;
    const std::string path = dir.WriteText("p.ini", "[s]\nk=1\n");
    ASSERT_EQ(chown(path.c_str(), Owner, Group), 0);
    // Set-group-ID on a file its group may run, which a chown clears: set after the chown here, and a
    // write that gave the owner after the bits would clear it again.
    ASSERT_EQ(chmod(path.c_str(), 02770), 0);
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "2", path));
    EXPECT_EQ(LinkStatOf(path).st_uid, Owner);
    EXPECT_EQ(LinkStatOf(path).st_gid, Group);
    EXPECT_EQ(LinkStatOf(path).st_mode & 07777, 02770u);

    // A user in the file's group but not its owner keeps the group and takes the file over.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    // Giving up root cannot be undone within the process, so it happens in a child. The directory
    // was opened to everyone just before, because replacing a file takes write permission on its
    // directory rather than on the file.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const gid_t groups[] = {Group};
        // The order matters: setgroups and setgid need root, so they come before setuid gives it
        // up. The file's group is a supplementary one here, which is what lets an ordinary user
        // hand the new file to that group.
        const bool user = setgroups(1, groups) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0;
        // Leaves without running destructors or flushing buffers copied from the parent. The
        // result travels in the exit status, because a failed expectation in the child would not
        // be counted by the parent.
        _exit(user && WritePrivateProfileString("s", "k", "3", path) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(ReadAllText(path), "[s]\nk=3\n");
    EXPECT_EQ(LinkStatOf(path).st_uid, Nobody);
    EXPECT_EQ(LinkStatOf(path).st_gid, Group);
}

// A link planted under the name, in a folder others may write to, must not have the settings read from
// or written into the file it names: it reads as no file, and a write replaces the link itself.
TEST(KsProfileWrite, ASymbolicLinkIsReplacedNeverFollowed) {
    enum class TLinkTo { File, MissingFile, Directory };
    const std::pair<const char*, TLinkTo> cases[] = {
        {"to a file", TLinkTo::File},
        {"to a missing file", TLinkTo::MissingFile},
        {"to a directory", TLinkTo::Directory},
    };
    const std::string victim = "[s]\nk=1\n";
    for (const auto& [name, linkTo] : cases) {
        TTempDir dir;
        const std::string target = dir.File("target");
        if (linkTo == TLinkTo::File) {
            dir.WriteText("target", victim);
        } else if (linkTo == TLinkTo::Directory) {
            ASSERT_TRUE(std::filesystem::create_directory(target));
        }
        const std::string link = dir.File("p.ini");
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        // In the first case the target holds k=1, so following the link would return 1 instead of
        // the default.
        EXPECT_EQ(GetPrivateProfileString("s", "k", "dflt", 100, link), "dflt") << name;
        ASSERT_TRUE(WritePrivateProfileString("s", "k", "2", link)) << name;
        // A write through the link would leave the same text to be read under p.ini. The file type
        // here and the look at the target below tell the two outcomes apart.
        EXPECT_TRUE(S_ISREG(LinkStatOf(link).st_mode)) << name;
        EXPECT_EQ(ReadAllText(link), "[s]\nk=2\n") << name;
        if (linkTo == TLinkTo::File) {
            EXPECT_EQ(ReadAllText(target), victim) << name;
        } else if (linkTo == TLinkTo::MissingFile) {
            EXPECT_FALSE(std::filesystem::exists(target)) << name << ": a file was created through the link";
        } else {
            // An empty directory shows that no temporary or lock file was placed at the far end of
            // the link.
            EXPECT_TRUE(std::filesystem::is_empty(target)) << name;
        }
    }
}

TEST(KsProfileWrite, SameValueLeavesFileAlone) {
    TTempDir dir;
    const std::string path = dir.WriteText("p.ini", "[s]\nk=1\n");
    // Replacing the file by a rename would give the name a new inode, so an unchanged number shows
    // that no replacement took place. Comparing the text could not show that.
    const ino_t before = LinkStatOf(path).st_ino;
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "1", path));
    EXPECT_EQ(LinkStatOf(path).st_ino, before);
}

// Two windows closing together: each process sets keys of its own in one file, over and over at once.
TEST(KsProfileWrite, ConcurrentWritersKeepEveryKey) {
    constexpr int Writers = 2;
    constexpr int KeysEach = 50;
    // Built by appending: gcc 12 warns, wrongly, of an overflow in "w" + std::string at -O2.
    const auto keyOf = [](int writer, int key) {
        std::string name = "w";
        name += std::to_string(writer);
        name += 'k';
        name += std::to_string(key);
        return name;
    };
    TTempDir dir;
    const std::string path = dir.WriteText("p.ini", "[s]\n");
    // This pipe is a starting gate and carries no data. A read on it ends when the last copy of
    // the write end is closed, so each child closes its inherited copy, and the parent closes its
    // own after the forks. A child that kept its copy would wait for itself forever.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int writer = 0; writer < Writers; ++writer) {
        const pid_t pid = fork();
        // Breaking out rather than returning lets the children already started be released and
        // waited for below.
        if (pid < 0) {
            ADD_FAILURE() << "fork: " << errno;
            break;
        }
        if (pid == 0) {
            // Starts when the parent closes its end of the pipe, so that the writers overlap.
            close(start[1]);
            char none;
            // End of file makes read return 0, which ends the loop; a wait interrupted by a signal
            // is taken up again.
            while (read(start[0], &none, 1) < 0 && errno == EINTR) {
            }
            bool ok = true;
            // The call stands before "&& ok", so the remaining keys are still written after one
            // write has failed.
            for (int key = 0; key < KeysEach; ++key)
                ok = WritePrivateProfileString("s", keyOf(writer, key), std::to_string(key), path) && ok;
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    close(start[0]);
    close(start[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    const TProfileSnapshot snapshot = TProfileSnapshot::Parse(ReadAllText(path));
    // Setting one key rewrites the whole file, so a writer working from text read before the
    // other's last write would drop the key just added. With 2 writers and 50 keys each, all 100
    // must be found with their own values.
    std::vector<std::string> lost;
    for (int writer = 0; writer < Writers; ++writer)
        for (int key = 0; key < KeysEach; ++key)
            if (snapshot.Find("s", keyOf(writer, key)) != std::to_string(key))
                lost.push_back(keyOf(writer, key));
    // The streamed operands are evaluated on failure alone, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(lost.empty()) << lost.size() << " keys lost, the first " << lost.front();
    EXPECT_EQ(EntriesIn(dir.Path()), (std::set<std::string>{"p.ini"}));
}

// The lock is on "<file>.lock", and a flock() one: another thread of the same process is kept out too.
TEST(KsProfileWrite, WaitsForTheLockBesideTheFile) {
    TTempDir dir;
    const std::string path = dir.WriteText("p.ini", "[s]\nk=1\n");
    // An flock lock belongs to the open file description, so the writer's separate open of the
    // same file has to wait for this one.
    const int held = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // Read while the writer thread is still running, hence atomic. The plain flag beside it is
    // read after the join, which orders the two accesses.
    std::atomic<bool> done = false;
    bool written = false;
    std::thread writer([&] {
        written = WritePrivateProfileString("s", "k", "2", path);
        done = true;
    });
    // Time enough for an unhindered write to finish many times over.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // This must not be a fatal assertion: returning here would destroy a thread that has not been
    // joined, which ends the program.
    EXPECT_FALSE(done);
    EXPECT_EQ(ReadAllText(path), "[s]\nk=1\n");
    // Closing the one descriptor that holds the lock releases it. This has to precede the join,
    // which would otherwise wait for a writer that cannot go on.
    close(held);
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(ReadAllText(path), "[s]\nk=2\n");
}

TEST(KsProfileWrite, LeavesATooLargeFileAlone) {
    TTempDir dir;
    const std::string path = dir.WriteText("p.ini", "[s]\nk=1\n");
    // Growing the file keeps its entries at the front, so the key is still there to be changed and
    // the size is the reason for the refusal.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(ProfileSizeLimit + 1)), 0);
    const ino_t before = LinkStatOf(path).st_ino;
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "2", path));
    EXPECT_EQ(LinkStatOf(path).st_ino, before);
    EXPECT_EQ(static_cast<std::uint64_t>(LinkStatOf(path).st_size), ProfileSizeLimit + 1);
}

// Each row would read back as something else. A line break splits the entry, and a carriage return
// at the end would be taken for part of the line ending. A key a=b with value v reads as key a
// with value b=v, a key starting with a semicolon turns into a comment, and [t] into a header.
TEST(KsProfileWrite, RefusesWhatWouldBreakTheLayout) {
    struct TRefused {
        const char* Section;
        const char* Key;
        const char* Value;
    };
    const TRefused cases[] = {
        {"s", "k", "two\nlines"}, {"s", "k", "cr\r"},      {"s\n", "k", "v"}, {"s", "k\r\n", "v"},
        {"s", "a=b", "v"},        {"s", " ;comment", "v"}, {"s", "[t]", "v"},
    };
    TTempDir dir;
    const std::string before = "[s]\nk=1\n";
    const std::string path = dir.WriteText("p.ini", before);
    // One file serves all the rows, since a refused write must leave it exactly as it was.
    for (const TRefused& c : cases) {
        EXPECT_FALSE(WritePrivateProfileString(c.Section, c.Key, c.Value, path)) << c.Key << "=" << c.Value;
        EXPECT_EQ(ReadAllText(path), before);
    }
}

// ---- The file and its snapshots ----

TEST(KsProfileFile, EmptySnapshotBeforeRefresh) {
    TTempDir dir;
    const TProfileFile file(dir.WriteText("p.ini", "[s]\nk=v\n"));
    // The constructor does not load the file, yet the pointer is already valid, so a caller may
    // use the snapshot without a null check.
    ASSERT_NE(file.Snapshot(), nullptr);
    EXPECT_FALSE(file.Snapshot()->HasSection("s"));
}

TEST(KsProfileFile, RereadsOnlyWhenChanged) {
    TTempDir dir;
    const std::string path = dir.WriteText("p.ini", "[s]\nk=old\n");
    TProfileFile file(path);
    EXPECT_TRUE(file.Refresh());
    EXPECT_EQ(file.Snapshot()->Value("s", "k"), "old");
    const std::shared_ptr<const TProfileSnapshot> held = file.Snapshot();
    EXPECT_FALSE(file.Refresh());
    // Compares pointers, not content: an unchanged file must keep the same snapshot object instead
    // of parsing an equal one.
    EXPECT_EQ(file.Snapshot(), held);

    ASSERT_TRUE(WritePrivateProfileString("s", "k", "new", path));
    EXPECT_TRUE(file.Refresh());
    EXPECT_EQ(file.Snapshot()->Value("s", "k"), "new");
    // A refresh puts a new snapshot in place and leaves the old one unaltered, so a reader holding
    // the earlier pointer keeps a consistent view.
    EXPECT_EQ(held->Value("s", "k"), "old");
    EXPECT_FALSE(file.Refresh());
}

TEST(KsProfileFile, MissingFileComesAndGoes) {
    TTempDir dir;
    const std::string path = dir.File("p.ini");
    TProfileFile file(path);
    // The first call reports a change even though there is no file, since nothing had been looked
    // at yet. The absence is then remembered, and the next call returns false.
    EXPECT_TRUE(file.Refresh());
    EXPECT_FALSE(file.Snapshot()->HasSection("s"));
    EXPECT_FALSE(file.Refresh());

    dir.WriteText("p.ini", "[s]\nk=v\n");
    EXPECT_TRUE(file.Refresh());
    EXPECT_EQ(file.Snapshot()->Find("s", "k"), "v");

    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_TRUE(file.Refresh());
    EXPECT_FALSE(file.Snapshot()->HasSection("s"));
}

TEST(KsProfileFile, DirectoryGivesEmptySnapshot) {
    TTempDir dir;
    TProfileFile file(dir.Path());
    // The result of this first call is left open. What counts is that the snapshot is empty but
    // not null, and that the second call finds nothing new.
    file.Refresh();
    ASSERT_NE(file.Snapshot(), nullptr);
    EXPECT_FALSE(file.Snapshot()->HasSection(""));
    EXPECT_FALSE(file.Refresh());
}

struct TSizeCase {
    const char* Name;
    std::uint64_t Size;
    bool TooLarge;
    std::optional<std::string> Found;
    const char* Got; // by GetPrivateProfileString with the default "dflt"
};

// The entries first, then sparse zeros up to the size, so that the files cost nothing to make.
TEST(KsProfileFile, SizeLimit) {
    // The limit is inclusive. The zeros that fill the file come after the line break behind k=v,
    // so they form a line of their own and leave the value intact.
    const TSizeCase cases[] = {
        {"at the limit", ProfileSizeLimit, false, "v", "v"},
        {"one byte over", ProfileSizeLimit + 1, true, std::nullopt, "dflt"},
    };
    for (const TSizeCase& c : cases) {
        TTempDir dir;
        const std::string path = dir.WriteText("p.ini", "[s]\nk=v\n");
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.Size)), 0);
        TProfileFile file(path);
        // Reports a change for the oversized file too, although its snapshot stays empty; TooLarge
        // is what separates it from a missing file.
        EXPECT_TRUE(file.Refresh()) << c.Name;
        EXPECT_EQ(file.TooLarge(), c.TooLarge) << c.Name;
        EXPECT_EQ(file.Snapshot()->Find("s", "k"), c.Found) << c.Name;
        EXPECT_EQ(GetPrivateProfileString("s", "k", "dflt", 100, path), c.Got) << c.Name;
    }
}

TEST(KsProfileFile, TooLargeFollowsTheFile) {
    TTempDir dir;
    const std::string text = "[s]\nk=v\n";
    const std::string path = dir.WriteText("p.ini", text);
    TProfileFile file(path);
    ASSERT_TRUE(file.Refresh());
    EXPECT_FALSE(file.TooLarge());

    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(ProfileSizeLimit + 1)), 0);
    EXPECT_TRUE(file.Refresh());
    EXPECT_TRUE(file.TooLarge());
    // The entries read earlier are dropped once the file is too large, rather than kept as stale
    // values.
    EXPECT_FALSE(file.Snapshot()->HasSection("s"));
    EXPECT_FALSE(file.Refresh());
    EXPECT_TRUE(file.TooLarge());

    // Growing added zeros behind the text and left its 8 bytes alone, so cutting back to that
    // length restores the original file.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(text.size())), 0);
    EXPECT_TRUE(file.Refresh());
    EXPECT_FALSE(file.TooLarge());
    EXPECT_EQ(file.Snapshot()->Find("s", "k"), "v");
}

// Each change keeps everything else of the stamp as it was, so each part of it is seen on its own;
// the modification time is set explicitly, since real rewrites can land within one clock tick.
struct TStampCase {
    const char* Name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. They
    // return void, as the fatal assertions inside them require.
    void (*Change)(const TTempDir& dir, const std::string& path);
    bool Reread;
    const char* Expected;
};

// A fixed time in the past, far from the current clock, so a file whose time was not set
// explicitly cannot match it by chance.
constexpr std::int64_t StampSeconds = 1'000'000'000;
constexpr std::int64_t StampNanoseconds = 100;

TEST(KsProfileFile, StampParts) {
    const TStampCase cases[] = {
        {"size",
         [](const TTempDir&, const std::string& path) {
             // The new text is longer than the old one, while the inode stays and the time is put
             // back, which leaves the size as the difference.
             OverwriteInPlace(path, "[s]\nk=longer\n");
             SetModified(path, StampSeconds, StampNanoseconds);
         },
         true, "longer"},
        {"nanoseconds of the modification time",
         [](const TTempDir&, const std::string& path) {
             // Has the same length as k=old and goes through the same inode, so a single
             // nanosecond is what gives the change away.
             OverwriteInPlace(path, "[s]\nk=new\n");
             SetModified(path, StampSeconds, StampNanoseconds + 1);
         },
         true, "new"},
        {"inode",
         [](const TTempDir& dir, const std::string& path) {
             // The second file is made while p.ini still exists, so the two inodes must differ.
             // Size and time are equal, and the rename carries both over.
             const std::string other = dir.WriteText("other.ini", "[s]\nk=new\n");
             SetModified(other, StampSeconds, StampNanoseconds);
             ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
         },
         true, "new"},
        {"nothing",
         [](const TTempDir&, const std::string& path) {
             // The content changes but size, inode and modification time do not, so the old value
             // is expected to stay. The rewrite does move the inode's change time, so this row
             // also fixes that this time is not part of the comparison.
             OverwriteInPlace(path, "[s]\nk=new\n");
             SetModified(path, StampSeconds, StampNanoseconds);
         },
         false, "old"},
    };
    for (const TStampCase& c : cases) {
        TTempDir dir;
        const std::string path = dir.WriteText("p.ini", "[s]\nk=old\n");
        // Has to come before the first Refresh, which records the stamp that the later one is
        // compared with.
        SetModified(path, StampSeconds, StampNanoseconds);
        // Where times are stored more coarsely, a step of one nanosecond would be lost and the
        // second row could not work.
        if (LinkStatOf(path).st_mtim.tv_nsec != StampNanoseconds)
            GTEST_SKIP() << "the file system keeps no nanoseconds";
        TProfileFile file(path);
        ASSERT_TRUE(file.Refresh());
        c.Change(dir, path);
        EXPECT_EQ(file.Refresh(), c.Reread) << c.Name;
        EXPECT_EQ(file.Snapshot()->Value("s", "k"), c.Expected) << c.Name;
    }
}

} // namespace
