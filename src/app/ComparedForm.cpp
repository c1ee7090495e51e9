/*
 * Opens and closes the compared file in its own form, with option checks that override the menu's
 * for that file alone.
 */
#include "ComparedForm.h"

bool TComparedForm::TOptions::Checked(TMenuItem item) const {
    return FOwn[Index(item)].value_or(FMenu.Checked(item));
}

TComparedForm::TComparedForm(TTreeStore& tree, const IMenu& menu, std::string definitionsDir)
    : FTree(tree), FOptions(menu), FForm(tree, FStatus, FOptions, std::move(definitionsDir)) {}

bool TComparedForm::Open(const std::string& path, IProgress* progress) {
    // Forgotten before the options are read, or checks set for the previous file would still
    // override the menu's.
    FOptions.Forget();
    FForm.CopyScanOptions();
    FForm.DetectByteOrder(path);
    FForm.SetProgress(progress);
    FForm.OpenRiffFile(path, false);
    FForm.SetProgress(nullptr);
    return !FForm.Document().Chunks().empty();
}

void TComparedForm::Close() {
    FForm.Document().Chunks().clear();
    FForm.ChunkInfos.clear();
    FForm.CurrentFileName.clear();
    FTree.Clear();
}
