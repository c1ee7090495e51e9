// The dialogs of the commands that recover a broken file (TRecoveryCommands): the plan of a rebuild from
// a good file, and the list of the forms found inside a file.
#pragma once

#include "WindowServices.h"

#include <cstddef>
#include <string>
#include <vector>

class IRebuildPlanDialog {
public:
    virtual ~IRebuildPlanDialog() = default;
    // Shows the plan's lines for FileName rebuilt from Good; true when the user goes on to write the copy.
    virtual bool ConfirmRebuild(const std::string& fileName, const std::string& good,
                                const std::vector<std::string>& lines) = 0;
};

enum class TFoundFormAction {
    Cancel,
    View,    // the form's tree alone, read-only
    Extract, // the form copied to a file of its own, its sizes mended
};
struct TFoundFormChoice {
    TFoundFormAction Action = TFoundFormAction::Cancel;
    std::size_t Row = 0;
};

class IFoundFormsDialog {
public:
    virtual ~IFoundFormsDialog() = default;
    // Lists the forms found in FileName (offset, form, size, chunks), a note above them, and asks what to do
    // with one.
    virtual TFoundFormChoice ChooseForm(const std::string& fileName, const std::string& note,
                                        const std::vector<TReportRow>& rows) = 0;
};

struct TRecoveryDialogs {
    IRebuildPlanDialog& RebuildPlan;
    IFoundFormsDialog& FoundForms;
};
