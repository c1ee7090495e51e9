#include "FileForms.h"

#include <gtest/gtest.h>

namespace {

TEST(FileForms, ReadsTheFormsSection) {
    const TProfileSnapshot definitions =
        TProfileSnapshot::Parse("[Forms]\nRIFF=little-endian padded\nFORM=big-endian padded\n"
                                "MThd=  big-endian   unpadded \nCAT =big-endian padded\n"
                                "odd1=big-endian\nodd2=big-endian padded now\nodd3=middle-endian padded\n"
                                "odd4=little-endian aligned\nodd5=\n");
    struct TCase {
        const char* Id;
        std::optional<std::pair<bool, bool>> Expected; // big-endian, padded
    };
    const TCase cases[] = {
        {"RIFF", {{false, true}}}, {"FORM", {{true, true}}},  {"MThd", {{true, false}}},
        {"CAT ", {{true, true}}},  {"riff", {{false, true}}}, {"RIFX", std::nullopt},
        {"odd1", std::nullopt},    {"odd2", std::nullopt},    {"odd3", std::nullopt},
        {"odd4", std::nullopt},    {"odd5", std::nullopt},    {"RIF", std::nullopt},
    };
    for (const TCase& c : cases) {
        const std::optional<TFileForm> form = FindFileForm(definitions, c.Id);
        ASSERT_EQ(form.has_value(), c.Expected.has_value()) << c.Id;
        if (form) {
            EXPECT_EQ(form->BigEndian, c.Expected->first) << c.Id;
            EXPECT_EQ(form->OddPadding, c.Expected->second) << c.Id;
            EXPECT_EQ(form->ID, c.Id);
        }
    }
    EXPECT_EQ(FileFormText(*FindFileForm(definitions, "MThd")), "MThd: big-endian, unpadded");
}

TEST(FileForms, ListsTheIdsOfTheFormsItFinds) {
    const TProfileSnapshot definitions =
        TProfileSnapshot::Parse("[Forms]\nRIFF=little-endian padded\nodd1=big-endian\nCAT =big-endian "
                                "padded\nMThd=big-endian unpadded\n");
    EXPECT_EQ(FileFormIds(definitions), (std::vector<std::string>{"RIFF", "CAT ", "MThd"}));
    // Without a [Forms] section, the forms the shipped definitions list.
    EXPECT_EQ(FileFormIds(TProfileSnapshot::Parse("[Chunks]\nabcd=x\n")),
              (std::vector<std::string>{"RIFF", "RF64", "BW64", "RIFX", "FORM", "CAT ", "LIST", "MThd"}));
    EXPECT_TRUE(FileFormIds(TProfileSnapshot::Parse("[Forms]\n")).empty());
}

} // namespace
