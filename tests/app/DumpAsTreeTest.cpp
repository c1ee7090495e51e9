// The text dump writes from the document alone, the window from its tree: on files made by real tools,
// and on broken ones, both show the same lines.
#include "ChunkBuilder.h"
#include "DumpWriter.h"
#include "FormChunkwell.h"
#include "KsMsgBox.h"
#include "PlainWindowParts.h"
#include "TempDir.h"
#include "TreeText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string DumpText(const TChunkDocument& document, const TDigitGrouping& grouping) {
    char* bytes = nullptr;
    std::size_t length = 0;
    std::FILE* memory = open_memstream(&bytes, &length);
    EXPECT_NE(memory, nullptr);
    {
        TOutputSink out(memory);
        WriteTreeText(out, document, grouping);
    }
    std::fclose(memory);
    std::string text(bytes, length);
    std::free(bytes);
    return text;
}

struct TTreeCase {
    std::string Name;
    std::string Path;
    bool Lenient = true;
};

void PrintTo(const TTreeCase& value, std::ostream* out) {
    *out << value.Path;
}

class DumpAsTree : public ::testing::TestWithParam<TTreeCase> {
protected:
    void SetUp() override {
        FPrevious = SetMsgBoxHandler([](const TMessage&) { return IDOK; });
    }
    void TearDown() override { SetMsgBoxHandler(FPrevious); }

    TMsgBoxHandler FPrevious;
};

TEST_P(DumpAsTree, ShowsTheLinesTheTreeShows) {
    const TTreeCase& param = GetParam();
    TTreeStore tree;
    TStatusTexts status;
    TMenuState menu;
    menu.SetChecked(TMenuItem::LenientSizes1, param.Lenient);
    menu.SetChecked(TMenuItem::DetectByteOrder1, true);
    TFormChunkwell form(tree, status, menu, CHUNKWELL_DATA_DIR "/");
    const TDigitGrouping grouping{",", "\3"};
    form.SetDigitGrouping(grouping);
    form.DetectByteOrder(param.Path);
    ASSERT_TRUE(form.OpenRiffFile(param.Path));
    EXPECT_EQ(DumpText(form.Document(), grouping), TreeAsDumpText(tree, status, MAX_INDENTED_LEVEL));
}

std::vector<TTreeCase> RealToolFiles() {
    std::vector<TTreeCase> cases;
    for (const auto& entry : std::filesystem::directory_iterator(CHUNKWELL_TEST_DATA_DIR)) {
        if (!entry.is_regular_file())
            continue;
        std::string name = entry.path().filename().string();
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        cases.push_back({name + "_lenient", entry.path().string(), true});
        cases.push_back({name + "_strict", entry.path().string(), false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RealTools, DumpAsTree, ::testing::ValuesIn(RealToolFiles()),
                         [](const ::testing::TestParamInfo<TTreeCase>& info) { return info.param.Name; });

} // namespace
