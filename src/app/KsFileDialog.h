// The Open or Save dialog as the commands see it: a filter list in the "description|pattern|" form, the
// entry to preselect, and the chosen path after a confirmed run.
#pragma once

#include <string>
#include <vector>

class IFileDialog;

struct TFileFilter {
    std::string Description;
    std::string Pattern; // patterns separated by ';'
};

class TKsFileDialog {
public:
    explicit TKsFileDialog(IFileDialog& owner) : FOwner(owner) {}

    // Pairs of a description and a pattern, each text followed by '|' (the last '|' may be left out).
    void SetFilter(std::string text) { FFilter = std::move(text); }
    [[nodiscard]] std::vector<TFileFilter> Filters() const;

    // True when the user confirmed a file, now in FFileName; a cancel keeps FFileName.
    bool Execute();

    // The entry preselected when the dialog opens, counted from 1; 0 means the first.
    int FFilterIndex = 0;
    std::string FTitle;
    std::string FFileName; // preselected when the dialog opens
    std::string FDefaultExt;
    std::string FInitialDir;

private:
    IFileDialog& FOwner;
    std::string FFilter;
};
