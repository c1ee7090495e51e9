#include "KsIni.h"

#include "RenameCounter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// ---- Writing texts ----

struct TQuotingCase {
    const char* Value;
    const char* Stored; // the text after "Key=" in the file
};

// Each value must land in the file as Stored and read back exactly as given.
TEST(KsIniWriteString, QuotesSoThatValuesReadBack) {
    const TQuotingCase cases[] = {
        {"plain", "plain"},
        {"two words", "two words"},
        {"", ""},
        {"x", "x"},
        {"\"quoted\"", "\"\"quoted\"\""},
        {"'single'", "''single''"},
        {"\"\"", "\"\"\"\""},
        {"''", "''''"},
        {" leading", "\" leading\""},
        {"trailing ", "\"trailing \""},
        {"\ttabs\t", "\"\ttabs\t\""},
        {"  ", "\"  \""},
        // A lone blank or tab, which would be trimmed away if it stood bare.
        {" ", "\" \""},
        {"\t", "\"\t\""},
        // Quotes at one end only, or two different ones, need nothing.
        {"\"", "\""},
        {"'", "'"},
        {"\"'", "\"'"},
        {"'mixed\"", "'mixed\""},
        {"\"open", "\"open"},
        {"\"Courier New\" 10", "\"Courier New\" 10"},
        // A quote at one end and a blank at the other.
        {"\"open ", "\"\"open \""},
        {" \"x\"", "\" \"x\"\""},
        {"a=b", "a=b"},
    };
    for (const TQuotingCase& c : cases) {
        TTempDir dir;
        const std::string path = dir.File("config.ini");
        {
            TKsIni ini(path);
            EXPECT_TRUE(ini.WriteString("General", "Key", c.Value)) << '[' << c.Value << ']';
        }
        // After the object is gone, as the settings code reads the file at the next start.
        EXPECT_EQ(ReadAllText(path), std::string("[General]\nKey=") + c.Stored + "\n")
            << '[' << c.Value << ']';
        EXPECT_EQ(TKsIni(path).ReadString("General", "Key", "default"), c.Value) << '[' << c.Value << ']';
        EXPECT_TRUE(TKsIni(path).WriteString("General", "Key", c.Value)) << '[' << c.Value << ']';
        EXPECT_EQ(ReadAllText(path), std::string("[General]\nKey=") + c.Stored + "\n")
            << '[' << c.Value << "] written twice";
    }
}

TEST(KsIniWriteString, ReplacesAnExistingValue) {
    TTempDir dir;
    const std::string path = dir.WriteText("config.ini", "[General]\nKey=old\nOther=kept\n");
    TKsIni ini(path);
    EXPECT_TRUE(ini.WriteString("general", "KEY", " new"));
    EXPECT_EQ(ReadAllText(path), "[General]\nKey=\" new\"\nOther=kept\n");
}

TEST(KsIniWriteString, FailureIsReportedByEveryWrite) {
    TTempDir dir;
    const std::string missingDirectory = dir.File("no such directory/config.ini");
    const std::string directoryInPlace = dir.File("config.ini");
    std::filesystem::create_directory(directoryInPlace);
    for (const std::string& path : {missingDirectory, directoryInPlace}) {
        TKsIni ini(path);
        EXPECT_FALSE(ini.WriteString("General", "Key", "value")) << path;
        EXPECT_FALSE(ini.WriteInteger("Window", "Width", 960)) << path;
        EXPECT_FALSE(ini.WriteBool("ScanOptions", "BigEndian", true)) << path;
        EXPECT_EQ(ini.ReadString("General", "Key", "default"), "default") << path;
    }
    EXPECT_FALSE(std::filesystem::exists(missingDirectory));
}

// A close writes a dozen keys: waiting for Flush must give the file the writes made at once would, with
// one replacement instead of one per key.
TEST(KsIniWriteOnFlush, WritesEveryKeyWithOneReplacement) {
    TTempDir dir;
    const std::string original = "; kept\n[Window]\nWidth=1\n[Other]\nKey=kept\n";
    const std::string atOnce = dir.WriteText("at-once.ini", original);
    const std::string onFlush = dir.WriteText("on-flush.ini", original);
    const auto save = [](TKsIni& ini) {
        EXPECT_TRUE(ini.WriteString("General", "TreeViewFont", "\"Courier New\" 10"));
        EXPECT_TRUE(ini.WriteBool("General", "AnalyseChunkData", true));
        EXPECT_TRUE(ini.WriteInteger("Window", "Width", 960));
        EXPECT_TRUE(ini.WriteInteger("Window", "Height", -5));
        EXPECT_TRUE(ini.WriteString("General", "TreeViewFont", " blanks "));
        // Reads see what was written, waiting or not.
        EXPECT_EQ(ini.ReadString("General", "TreeViewFont", ""), " blanks ");
        EXPECT_EQ(ini.ReadInteger("Window", "Height", 0), -5);
        EXPECT_EQ(ini.ReadString("Other", "Key", ""), "kept");
    };
    {
        TKsIni ini(atOnce);
        save(ini);
    }
    TRenameCounter renames(dir.Path());
    {
        TKsIni ini(onFlush, TIniWrites::OnFlush);
        save(ini);
        EXPECT_EQ(ReadAllText(onFlush), original) << "nothing written before Flush";
        EXPECT_TRUE(ini.Flush());
    }
    EXPECT_EQ(renames.Count(), 1);
    EXPECT_EQ(ReadAllText(onFlush), ReadAllText(atOnce));
}

TEST(KsIniWriteOnFlush, FlushWritesWhatCanStandAndReportsTheRest) {
    TTempDir dir;
    const std::string path = dir.WriteText("config.ini", "[General]\nKey=old\n");
    TKsIni ini(path, TIniWrites::OnFlush);
    ini.WriteString("General", "Key", "two\nlines");
    ini.WriteString("General", "Other", "new");
    EXPECT_FALSE(ini.Flush());
    EXPECT_EQ(ReadAllText(path), "[General]\nKey=old\nOther=new\n");

    TKsIni unwritable(dir.File("no such directory/config.ini"), TIniWrites::OnFlush);
    unwritable.WriteString("General", "Key", "value");
    EXPECT_FALSE(unwritable.Flush());
}

TEST(KsIniWriteString, ValueThatCannotStandOnOneLineIsRefused) {
    TTempDir dir;
    const std::string path = dir.WriteText("config.ini", "[General]\nKey=old\n");
    TKsIni ini(path);
    EXPECT_FALSE(ini.WriteString("General", "Key", "two\nlines"));
    EXPECT_FALSE(ini.WriteString("General", "Key", "cr\r"));
    EXPECT_EQ(ReadAllText(path), "[General]\nKey=old\n");
}

// ---- Reading texts ----

TEST(KsIniReadString, DefaultOnlyWhenTheKeyIsMissing) {
    TTempDir dir;
    const std::string path = dir.WriteText("config.ini", "[General]\nEmpty=\nFull= value \n");
    const TKsIni ini(path);
    EXPECT_EQ(ini.ReadString("General", "Full", "default"), "value");
    EXPECT_EQ(ini.ReadString("General", "Empty", "default"), "");
    EXPECT_EQ(ini.ReadString("General", "Missing", "default"), "default");
    EXPECT_EQ(ini.ReadString("Other", "Full", "default"), "default");
    EXPECT_EQ(ini.ReadString("General", "Missing", ""), "");
}

TEST(KsIniReadString, LongValueIsCutTo4095Characters) {
    TTempDir dir;
    const std::string path = dir.File("config.ini");
    TKsIni ini(path);
    // Made in two steps: gcc 12 warns falsely (-Warray-bounds) of the sum of a temporary once it is inlined
    // in a larger unit.
    std::string longValue(5000, 'a');
    longValue += 'b';
    ASSERT_TRUE(ini.WriteString("General", "Long", longValue));
    EXPECT_EQ(ini.ReadString("General", "Long", ""), std::string(4095, 'a'));
}

TEST(KsIniRead, EmptySectionOrKeyGivesEmptyTextNotDefault) {
    TTempDir dir;
    // Even lines that an empty section or key could be taken to mean are not looked at.
    const std::string path = dir.WriteText("config.ini", "[]\nKey=1\n=1\n[General]\n=1\n");
    const TKsIni ini(path);
    const std::pair<const char*, const char*> names[] = {{"", "Key"}, {"General", ""}, {"", ""}};
    for (const auto& [section, key] : names) {
        EXPECT_EQ(ini.ReadString(section, key, "default"), "") << '[' << section << "] " << key;
        EXPECT_FALSE(ini.ReadBool(section, key, true)) << '[' << section << "] " << key;
        EXPECT_EQ(ini.ReadInteger(section, key, 42), 42) << '[' << section << "] " << key;
    }
}

// ---- Integers ----

struct TReadIntegerCase {
    const char* Stored; // nullptr: no such key
    std::int32_t Expected;
};

TEST(KsIniReadInteger, FollowsTheIntegerRuleElseDefault) {
    constexpr std::int32_t Default = 99;
    const TReadIntegerCase cases[] = {
        {"12", 12},
        {"$1F", 31},
        {"0x1f", 31},
        {"X1F", 31},
        {"-5", -5},
        {"+5", 5},
        {"007", 7},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"$FFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"$00000000FF", 255},
        {"  12  ", 12},
        {"\"12\"", 12},
        {"12abc", Default},
        {"2147483648", Default},
        {"-2147483649", Default},
        {"$100000000", Default},
        {"-$10", Default},
        {"$", Default},
        {"0x", Default},
        {"-", Default},
        {"1.5", Default},
        {"1 2", Default},
        {"abc", Default},
        {"", Default},
        {nullptr, Default},
    };
    for (const TReadIntegerCase& c : cases) {
        TTempDir dir;
        const std::string contents =
            c.Stored ? std::string("[Window]\nWidth=") + c.Stored + "\n" : "[Window]\n";
        const TKsIni ini(dir.WriteText("config.ini", contents));
        EXPECT_EQ(ini.ReadInteger("Window", "Width", Default), c.Expected)
            << (c.Stored ? c.Stored : "(missing)");
    }
}

struct TWriteIntegerCase {
    std::int32_t Value;
    bool AsHex;
    const char* Stored;
};

TEST(KsIniWriteInteger, DecimalOrDollarHexAndReadsBack) {
    const TWriteIntegerCase cases[] = {
        {0, false, "0"},
        {960, false, "960"},
        {-1, false, "-1"},
        {-20, false, "-20"},
        {INT32_MAX, false, "2147483647"},
        {INT32_MIN, false, "-2147483648"},
        {0, true, "$0"},
        {255, true, "$FF"},
        {4096, true, "$1000"},
        {0xABCDEF, true, "$ABCDEF"},
        {-1, true, "$FFFFFFFF"},
        {INT32_MIN, true, "$80000000"},
        {INT32_MAX, true, "$7FFFFFFF"},
    };
    for (const TWriteIntegerCase& c : cases) {
        TTempDir dir;
        const std::string path = dir.File("config.ini");
        TKsIni ini(path);
        EXPECT_TRUE(ini.WriteInteger("Window", "Left", c.Value, c.AsHex));
        EXPECT_EQ(ReadAllText(path), std::string("[Window]\nLeft=") + c.Stored + "\n");
        EXPECT_EQ(ini.ReadInteger("Window", "Left", 12345), c.Value) << c.Stored;
    }
}

// ---- Booleans ----

struct TReadBoolCase {
    const char* Stored; // nullptr: no such key
    bool Expected;
};

TEST(KsIniReadBool, OneOrTrueInAnyCase) {
    const TReadBoolCase cases[] = {
        {"1", true},   {"true", true},     {"TRUE", true}, {"True", true},   {"tRUe", true},
        {" 1 ", true}, {"\"true\"", true}, {"0", false},   {"2", false},     {"yes", false},
        {"on", false}, {"01", false},      {"1.0", false}, {"truex", false}, {"true 1", false},
        {"$1", false}, {"", false},        {"-1", false},  {"t", false},     {"false", false},
    };
    for (const TReadBoolCase& c : cases) {
        TTempDir dir;
        const TKsIni ini(dir.WriteText("config.ini", std::string("[General]\nFlag=") + c.Stored + "\n"));
        // The default must not matter when the key is there.
        EXPECT_EQ(ini.ReadBool("General", "Flag", true), c.Expected) << '[' << c.Stored << ']';
        EXPECT_EQ(ini.ReadBool("General", "Flag", false), c.Expected) << '[' << c.Stored << ']';
    }
}

TEST(KsIniReadBool, MissingKeyGivesDefault) {
    TTempDir dir;
    const TKsIni ini(dir.WriteText("config.ini", "[General]\nOther=1\n"));
    EXPECT_TRUE(ini.ReadBool("General", "Flag", true));
    EXPECT_FALSE(ini.ReadBool("General", "Flag", false));
}

TEST(KsIniWriteBool, WritesOneOrZeroAndReadsBack) {
    for (const bool value : {true, false}) {
        TTempDir dir;
        const std::string path = dir.File("config.ini");
        TKsIni ini(path);
        EXPECT_TRUE(ini.WriteBool("ScanOptions", "BigEndian", value));
        EXPECT_EQ(ReadAllText(path), value ? "[ScanOptions]\nBigEndian=1\n" : "[ScanOptions]\nBigEndian=0\n");
        EXPECT_EQ(ini.ReadBool("ScanOptions", "BigEndian", !value), value);
    }
}

// ---- Files that are not what they should be ----

struct TBadFileCase {
    const char* Name;
    std::optional<std::string> Contents; // nothing: no file
};

// Every read gives its default, and writes then leave a file from which each value reads back.
TEST(KsIniBadFile, DefaultsThenASoundFile) {
    const TBadFileCase cases[] = {
        {"missing", std::nullopt},
        {"empty", std::string()},
        {"blank lines", std::string("\n\r\n  \n")},
        {"binary", std::string("\x00\xff\xfe\x01[\x80\x00=\n\x7f", 11)},
        {"broken section", std::string("[General\nTreeViewFont=x\nWidth=500\n")},
        {"keys without section", std::string("TreeViewFont=x\nWidth=500\nBigEndian=1\n")},
        {"no line break", std::string("[Gen")},
        {"text", std::string("This is not an INI file at all.\nJust words; = and [brackets].")},
    };
    for (const TBadFileCase& c : cases) {
        TTempDir dir;
        const std::string path =
            c.Contents ? dir.WriteText("config.ini", *c.Contents) : dir.File("config.ini");
        {
            TKsIni ini(path);
            EXPECT_EQ(ini.ReadString("General", "TreeViewFont", "\"Courier New\" 10"), "\"Courier New\" 10")
                << c.Name;
            EXPECT_TRUE(ini.ReadBool("General", "AnalyseChunkData", true)) << c.Name;
            EXPECT_FALSE(ini.ReadBool("ScanOptions", "BigEndian", false)) << c.Name;
            EXPECT_EQ(ini.ReadInteger("Window", "Width", 960), 960) << c.Name;

            EXPECT_TRUE(ini.WriteString("General", "TreeViewFont", "\"Arial\" 9 bi")) << c.Name;
            EXPECT_TRUE(ini.WriteBool("ScanOptions", "BigEndian", true)) << c.Name;
            EXPECT_TRUE(ini.WriteInteger("Window", "Width", 1001)) << c.Name;
        }
        const TKsIni ini(path);
        EXPECT_EQ(ini.ReadString("General", "TreeViewFont", ""), "\"Arial\" 9 bi") << c.Name;
        EXPECT_TRUE(ini.ReadBool("ScanOptions", "BigEndian", false)) << c.Name;
        EXPECT_EQ(ini.ReadInteger("Window", "Width", 960), 1001) << c.Name;
    }
}

TEST(KsIniBadFile, MissingFileIsCreatedWithTheWritesInOrder) {
    TTempDir dir;
    const std::string path = dir.File("config.ini");
    {
        TKsIni ini(path);
        ini.WriteString("General", "TreeViewFont", "\"Courier New\" 10");
        ini.WriteBool("General", "AnalyseChunkData", true);
        ini.WriteBool("ScanOptions", "BigEndian", false);
        ini.WriteInteger("Window", "Left", -8);
    }
    EXPECT_EQ(ReadAllText(path), "[General]\nTreeViewFont=\"Courier New\" 10\nAnalyseChunkData=1\n\n"
                                 "[ScanOptions]\nBigEndian=0\n\n[Window]\nLeft=-8\n");
}

} // namespace
