// The window's commands that recover a broken file: Rebuild from a Good File... (a recording whose first
// bytes are gone, rebuilt as a new file from a good one of the same recorder and settings) and Found
// Forms... (the forms that start inside a file, as in a card image or files joined end to end: one
// shown alone and read-only, or copied out with its sizes mended). Opening a file that starts with no
// form offers the one that fits.
#pragma once

#include "FormChunkwell.h"
#include "FormSearch.h"
#include "RecoveryDialogs.h"
#include "WindowServices.h"

#include <functional>
#include <string>
#include <vector>

inline constexpr char REBUILD_CAPTION[] = "Rebuild from a Good File";
inline constexpr char FOUND_FORMS_CAPTION[] = "Found Forms";

// The rows the Found Forms list shows for Forms: offset, form ID and sub-type, size, chunks.
[[nodiscard]] std::vector<TReportRow> FoundFormRows(const std::vector<TFoundForm>& forms);

class TRecoveryCommands {
public:
    struct TDialogs {
        IOpenDialog& Open;
        ISaveDialog& Save;
        TRecoveryDialogs Recovery;
    };
    // OpenFile opens a file anew (the copy written); ViewForm shows one form of the open file alone.
    TRecoveryCommands(TFormChunkwell& form, TDialogs dialogs,
                      std::function<void(const std::string&)> openFile,
                      std::function<void(const TFoundForm&)> viewForm);

    // Asks for the good file, shows the plan, asks where to write the copy (never the open file), writes
    // it through the proven write chunkwell-edit --rebuild-from uses, and opens it.
    void RebuildFromGoodFile_Click();
    // Lists the forms that start anywhere in the open file, to show one alone or copy it out.
    void FoundForms_Click();
    // A file was opened anew: one that starts with no form of [Forms] lists the forms found in it (in as
    // many bytes as the check searches), or when it holds none offers a rebuild from a good file.
    void FileOpened();

private:
    void ChooseFoundForm(const std::vector<TFoundForm>& forms, const std::string& note);
    void ExtractFoundForm(const TFoundForm& form);
    // Tells the user and returns false when Target names the open file.
    [[nodiscard]] bool KeepsOpenFile(const std::string& target, const std::string& caption) const;

    TFormChunkwell& Form;
    TDialogs FDialogs;
    std::function<void(const std::string&)> FOpenFile;
    std::function<void(const TFoundForm&)> FViewForm;
};
