// A main form over plain window parts, with its definitions in a temporary directory and every message
// recorded instead of shown.
#pragma once

#include "ChunkBuilder.h"
#include "ExampleFiles.h"
#include "FormChunkwell.h"
#include "KsMsgBox.h"
#include "PlainWindowParts.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class FormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FDir.WriteText("RiffDef.ini", TEST_DEFINITIONS);
        FPrevious = SetMsgBoxHandler([this](const TMessage& message) {
            FMessages.push_back(message);
            return IDOK;
        });
    }
    void TearDown() override { SetMsgBoxHandler(FPrevious); }

    // Creates the form now, so that menu checks set before take effect in the scanner.
    TFormChunkwell& Form() {
        if (!FForm) {
            FForm = std::make_unique<TFormChunkwell>(FTree, FStatus, FMenu, FDir.Path() + "/");
            FForm->SetDigitGrouping({",", "\3"});
        }
        return *FForm;
    }

    std::string Open(const std::vector<std::uint8_t>& bytes, const std::string& name = "input.wav") {
        const std::string path = FDir.Write(name, bytes);
        Form().OpenRiffFile(path);
        return path;
    }

    // Every node's label, indented by its level, one per line.
    std::string TreeText() const {
        std::string out;
        for (std::uint32_t i = 0; i < FTree.ItemsCount(); ++i) {
            const TNodeId node = FTree.GetNodeFromIndex(i);
            out += std::string(2 * FTree.Level(node), ' ') + FTree.Text(node) + "\n";
        }
        return out;
    }

    std::vector<std::uint32_t> Levels() const {
        std::vector<std::uint32_t> levels;
        for (std::uint32_t i = 0; i < FTree.ItemsCount(); ++i)
            levels.push_back(FTree.Level(FTree.GetNodeFromIndex(i)));
        return levels;
    }

    TTempDir FDir;
    TTreeStore FTree;
    TStatusTexts FStatus;
    TMenuState FMenu;
    std::unique_ptr<TFormChunkwell> FForm;
    std::vector<TMessage> FMessages;
    TMsgBoxHandler FPrevious;
};
