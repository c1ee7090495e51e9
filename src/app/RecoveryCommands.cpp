/*
 * Recovers what it can from a damaged recording into a new file, under a name that KeepsOpenFile
 * has passed. A rebuild plans first, shows the plan, asks for the name, and writes last. Forms
 * inside a file are found by two routes, the command's search of the whole file and the shorter
 * check after an open; both end in ChooseFoundForm, which hands the chosen form to the view
 * callback or to ExtractFoundForm. A finished copy is opened through FOpenFile, after an
 * extraction only if the user agrees. A dialog dismissed on the way ends the command.
 */
#include "RecoveryCommands.h"

#include "ErrorReport.h"
#include "FileForms.h"
#include "FormExtraction.h"
#include "FormPlaceProblems.h"
#include "GoodFileRebuild.h"
#include "KsDescriptor.h"
#include "KsFile.h"
#include "KsFileDialog.h"
#include "KsFormat.h"
#include "KsMsgBox.h"
#include "ProgressRun.h"
#include "RebuildPlanText.h"
#include "RebuildWrite.h"

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <optional>

namespace {

constexpr char EXTRACT_CAPTION[] = "Extract Form";
// Descriptions and patterns alternate between the bars, and semicolons separate the patterns of
// one entry. The dialog for the good file and the one for the copy share this filter.
constexpr char REBUILD_FILES_FILTER[] = "Recordings "
                                        "(*.wav;*.rf64;*.bw64;*.aif;*.aiff;*.aifc;*.avi)|*.wav;*.rf64;*.bw64;"
                                        "*.aif;*.aiff;*.aifc;*.avi|All files (*.*)|*.*|";
constexpr char FORM_COPY_FILTER[] = "All files (*.*)|*.*|";

std::string QuotedFile(const std::string& path) {
    return "\"" + path + "\"";
}

// Gives an empty string for a name that has no folder part.
std::string FolderOfFile(const std::string& fileName) {
    return std::filesystem::path(fileName).parent_path().string();
}

// "take-rebuilt.wav" beside "take.wav": the name the Save dialog proposes.
std::string CopyNameBeside(const std::string& fileName, const std::string& suffix,
                           const std::string& extension) {
    std::filesystem::path name(fileName);
    // The stem loses the last extension only: "take.old.wav" with "-rebuilt" and ".wav" becomes
    // "take.old-rebuilt.wav".
    name.replace_filename(std::filesystem::path(fileName).stem().string() + suffix + extension);
    return name.string();
}

// The extension a form's copy gets, by what players open it as.
std::string FormExtension(const TFoundForm& form) {
    if (form.SubType == "WAVE")
        return ".wav";
    // The trailing space belongs to the four-character sub-type; "AVI" without it would not match.
    if (form.SubType == "AVI ")
        return ".avi";
    if (form.SubType == "AIFF" || form.SubType == "AIFC")
        return ".aiff";
    // Any other sub-type, such as one from the definitions that has no common extension here, is
    // named after its container.
    return ".riff";
}

// Splits at line feeds for a dialog that takes separate lines. Empty lines in the middle are kept,
// but a line feed at the very end adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> PlanLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    // What follows the last line feed is a line too, when there is anything.
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The forms that start in FileName before Limit (none: anywhere); nothing when it cannot be read.
std::optional<std::vector<TFoundForm>> SearchForms(const std::string& fileName,
                                                   const TProfileSnapshot& definitions,
                                                   std::optional<std::uint64_t> limit) {
    // O_NONBLOCK keeps the open from hanging on a named pipe that nobody writes to, O_NOCTTY keeps
    // a terminal from becoming the controlling one, and an open broken off by a signal (EINTR) is
    // tried again.
    int handle;
    do
        handle = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return std::nullopt;
    const TDescriptor file(handle);
    // The test is whether a limit was given, not its value: a limit of 0 still takes the bounded
    // search.
    return limit ? FindFormsBetween(handle, definitions, 0, *limit) : FindForms(handle, definitions);
}

} // namespace

// Row i describes forms[i]. ChooseFoundForm uses the chosen row as an index into the same list, so
// rows must not be sorted, skipped or added here.
std::vector<TReportRow> FoundFormRows(const std::vector<TFoundForm>& forms) {
    std::vector<TReportRow> rows;
    for (const TFoundForm& form : forms) {
        // A form whose chunks end before or after its size says shows both: the copy takes the chunks.
        std::string size = Format("%u", {form.HeaderSize});
        // With a header size of 1000 and chunks that end after 996 bytes because the data stops,
        // the cell reads "1000 (chunks: 996, cut short)". When both sizes agree, the one number
        // stands alone.
        if (form.ChunksSize != form.HeaderSize)
            size += Format(" (chunks: %u%s)", {form.ChunksSize, form.CutShort ? ", cut short" : ""});
        rows.emplace_back(std::vector<std::string>{Format("0x%.8x", {form.Offset}),
                                                   form.ID + " " + form.SubType, size,
                                                   Format("%u", {form.ChunkCount})});
    }
    return rows;
}

// The form and the dialogs are held by reference and must outlive this object; the two callbacks
// are moved in and belong to it.
TRecoveryCommands::TRecoveryCommands(TFormChunkwell& form, TDialogs dialogs,
                                     std::function<void(const std::string&)> openFile,
                                     std::function<void(const TFoundForm&)> viewForm)
    : Form(form), FDialogs(dialogs), FOpenFile(std::move(openFile)), FViewForm(std::move(viewForm)) {}

// Asks the file system whether both names lead to the same file instead of comparing text, so
// another spelling of the path, a symbolic link or a hard link to the open file is caught as well.
bool TRecoveryCommands::KeepsOpenFile(const std::string& target, const std::string& caption) const {
    std::error_code error;
    // A target that does not exist yet makes the comparison fail with an error and yield false,
    // which is the usual case of a new name and lets the write go on. The error itself is not
    // looked at.
    if (!std::filesystem::equivalent(target, Form.CurrentFileName, error))
        return true;
    MsgBox("The new file cannot take the place of the open file, whose bytes it is made from:\r\n" +
               QuotedFile(target) + "\r\n\r\nNothing was written; choose another name.",
           caption, MB_ICONWARNING);
    return false;
}

// Nothing is written before WriteRebuiltCopy, so each return above it leaves the disk as it was.
// FileOpened calls this too, when the user accepts its offer.
void TRecoveryCommands::RebuildFromGoodFile_Click() {
    const std::string fileName = Form.CurrentFileName;
    if (fileName.empty()) {
        MsgBox("Open the file to rebuild first: a recording whose first bytes are gone.", REBUILD_CAPTION,
               MB_ICONINFORMATION);
        return;
    }
    TKsFileDialog good(FDialogs.Open);
    good.FTitle = "Choose a Good File of the Same Recorder and Settings";
    good.SetFilter(REBUILD_FILES_FILTER);
    good.FInitialDir = FolderOfFile(fileName);
    if (!good.Execute())
        return;
    const TGoodFileRebuildResult planned =
        PlanGoodFileRebuild(good.FFileName, fileName, NamedBy(*Form.ChunkReader));
    // Without a plan there is only the error text to show; past this point planned.Planned may be
    // dereferenced.
    if (!planned.Planned) {
        MsgBox(QuotedFile(fileName) + " cannot be rebuilt from " + QuotedFile(good.FFileName) + ":\r\n\r\n" +
                   Sentence(planned.Error) + " Nothing was written.",
               REBUILD_CAPTION, MB_ICONWARNING);
        return;
    }
    const std::string plan = GoodFileRebuildPlanText(*planned.Planned, Format("'%s'", {fileName}),
                                                     Format("'%s'", {good.FFileName}));
    if (!FDialogs.Recovery.RebuildPlan.ConfirmRebuild(fileName, good.FFileName, PlanLines(plan)))
        return;
    TKsFileDialog copy(FDialogs.Save);
    copy.FTitle = "Save the Rebuilt File As";
    copy.SetFilter(REBUILD_FILES_FILTER);
    copy.FInitialDir = FolderOfFile(fileName);
    const std::string extension = std::filesystem::path(fileName).extension().string();
    // The copy keeps the broken file's extension: "take.rf64" is proposed as "take-rebuilt.rf64",
    // and a bare "take" as "take-rebuilt.wav".
    copy.FFileName = CopyNameBeside(fileName, "-rebuilt", extension.empty() ? ".wav" : extension);
    // The name is checked only after the dialog was accepted. A name that is refused ends the
    // command; the dialog does not come up again.
    if (!copy.Execute() || !KeepsOpenFile(copy.FFileName, REBUILD_CAPTION))
        return;
    // Refers into planned, which must stay alive until the write is done.
    const TWaveRebuild& rebuild = planned.Planned->Rebuild;
    // Declared outside the block below because the outcome is needed after the progress run has
    // ended, before any message box comes up.
    TSpliceResult result;
    {
        IProgress* progress = Form.Progress();
        TProgressRun run(progress, "Writing", rebuild.Plan.NewSize());
        TSpliceOptions options;
        // Without a progress display the callback stays unset. Otherwise the answer of Step goes
        // back to the writer, which is how a cancel reaches it; the total is dropped because the
        // run was given it at its start.
        if (progress)
            options.Progress = [progress](std::uint64_t done, std::uint64_t) { return progress->Step(done); };
        result = WriteRebuiltCopy(fileName, rebuild, copy.FFileName, options);
    }
    if (result.Outcome != TSpliceOutcome::Written) {
        // A cancel is the user's own choice, so it gets the information icon and no failure text.
        const bool cancelled = result.Outcome == TSpliceOutcome::Cancelled;
        MsgBox((cancelled ? "The rebuild was cancelled; nothing was written:\r\n"
                          : "The rebuilt file was not written:\r\n") +
                   QuotedFile(copy.FFileName) +
                   (cancelled ? std::string() : "\r\n\r\n" + Sentence(SpliceFailureText(result))) +
                   " The open file is as it was.",
               REBUILD_CAPTION, cancelled ? MB_ICONINFORMATION : MB_ICONWARNING);
        return;
    }
    FOpenFile(copy.FFileName);
}

void TRecoveryCommands::FoundForms_Click() {
    const std::string fileName = Form.CurrentFileName;
    if (fileName.empty())
        return;
    // Comes before Definitions() below, so that the search uses the refreshed set.
    Form.ChunkReader->RefreshDefinitions();
    std::optional<std::vector<TFoundForm>> forms;
    {
        // The total is 0 as no size is given for this search. The block ends the run before a
        // message or the list is shown.
        const TProgressRun run(Form.Progress(), "Looking for forms", 0);
        forms = SearchForms(fileName, *Form.ChunkReader->Definitions(), std::nullopt);
    }
    // No value means the file could not be opened; an empty list means it was searched and held no
    // form. The two get different messages.
    if (!forms) {
        MsgBox(QuotedFile(fileName) + " cannot be read.", FOUND_FORMS_CAPTION, MB_ICONWARNING);
        return;
    }
    if (forms->empty()) {
        MsgBox("No form listed in [Forms] of RiffDef.ini whose chunks chain starts anywhere in\r\n" +
                   QuotedFile(fileName) + ".",
               FOUND_FORMS_CAPTION, MB_ICONINFORMATION);
        return;
    }
    // Noun and verb follow the count: "1 form starts in the file:" but "3 forms start in the
    // file:".
    ChooseFoundForm(*forms, Format("%u form%s start%s in the file:",
                                   {std::uint64_t{forms->size()}, forms->size() == 1 ? "" : "s",
                                    forms->size() == 1 ? "s" : ""}));
}

void TRecoveryCommands::FileOpened() {
    const std::string fileName = Form.CurrentFileName;
    // Four bytes are the length of a form ID, which is all the first test needs.
    const std::optional<std::vector<std::uint8_t>> start = ReadBytesAt(fileName, 0, 4);
    // An empty or unreadable file is told of by the open itself.
    if (!start || start->size() < 4)
        return;
    const TProfileSnapshot& definitions = *Form.ChunkReader->Definitions();
    // A listed form at the start is an ordinary file, and the user is asked nothing.
    if (FindFileForm(definitions, std::string(start->begin(), start->end())))
        return;
    // The bound keeps this check to the first CHECK_SEARCH_BYTES, as it runs with an open and not
    // on request. FoundForms_Click searches without a bound.
    const std::optional<std::vector<TFoundForm>> forms =
        SearchForms(fileName, definitions, CHECK_SEARCH_BYTES);
    if (forms && !forms->empty()) {
        ChooseFoundForm(*forms,
                        "The file starts with no form listed in [Forms] of RiffDef.ini, but holds these "
                        "forms: show one alone (read-only) or extract it to a file of its own.");
        return;
    }
    if (MsgBox(QuotedFile(fileName) +
                   "\r\nstarts with no form listed in [Forms] of RiffDef.ini, and holds none.\r\n\r\n"
                   "If it is a recording whose first bytes are gone, it can be rebuilt from a good file of "
                   "the same recorder and settings. Rebuild from a Good File...?",
               REBUILD_CAPTION, MB_YESNO | MB_ICONWARNING) == IDYES)
        RebuildFromGoodFile_Click();
}

void TRecoveryCommands::ChooseFoundForm(const std::vector<TFoundForm>& forms, const std::string& note) {
    const TFoundFormChoice choice =
        FDialogs.Recovery.FoundForms.ChooseForm(Form.CurrentFileName, note, FoundFormRows(forms));
    // The row comes from a dialog, so it is checked before it is used as an index; one past the
    // end counts as Cancel.
    if (choice.Action == TFoundFormAction::Cancel || choice.Row >= forms.size())
        return;
    if (choice.Action == TFoundFormAction::View)
        FViewForm(forms[choice.Row]);
    else
        ExtractFoundForm(forms[choice.Row]);
}

void TRecoveryCommands::ExtractFoundForm(const TFoundForm& form) {
    const std::string fileName = Form.CurrentFileName;
    TKsFileDialog dialog(FDialogs.Save);
    dialog.FTitle = "Extract the Form As";
    dialog.SetFilter(FORM_COPY_FILTER);
    dialog.FInitialDir = FolderOfFile(fileName);
    // The offset in the name keeps copies of several forms apart: a WAVE form at offset 4096 of
    // "card.img" is proposed as "card-00001000.wav".
    dialog.FFileName = CopyNameBeside(fileName, Format("-%.8x", {form.Offset}), FormExtension(form));
    if (!dialog.Execute() || !KeepsOpenFile(dialog.FFileName, EXTRACT_CAPTION))
        return;
    // Only the form's offset is handed on, not the sizes found by the search; the extraction
    // returns a plan of its own.
    const TFormExtraction extraction =
        ExtractForm(fileName, form.Offset, Form.DefinitionsDir(), dialog.FFileName);
    // An empty error text is the sign of success.
    if (!extraction.Error.empty()) {
        MsgBox(Format("The form at 0x%.8x was not extracted:\r\n\r\n", {form.Offset}) +
                   Sentence(extraction.Error) + " The open file is as it was.",
               EXTRACT_CAPTION, MB_ICONWARNING);
        return;
    }
    // The text follows the count of mends: none gives "its sizes as they were", one "1 size
    // mended", two "2 sizes mended".
    const std::size_t mends = extraction.Plan.Mends.size();
    const std::string mended =
        mends == 0 ? "its sizes as they were"
                   : Format("%u size%s mended", {std::uint64_t{mends}, mends == 1 ? "" : "s"});
    // The copy is already on the disk here; answering No just leaves the present file open.
    if (MsgBox(Format("The form at 0x%.8x was written to\r\n", {form.Offset}) + QuotedFile(dialog.FFileName) +
                   "\r\nwith " + mended + ", and read back.\r\n\r\nOpen it?",
               EXTRACT_CAPTION, MB_YESNO | MB_ICONINFORMATION) == IDYES)
        FOpenFile(dialog.FFileName);
}
