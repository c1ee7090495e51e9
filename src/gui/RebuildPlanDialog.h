// The plan of Rebuild from a Good File...: the lines chunkwell-edit --rebuild-from prints, with Write a
// Copy... and Cancel.
#pragma once

#include "RecoveryDialogs.h"

class QWidget;

class TQtRebuildPlanDialog : public IRebuildPlanDialog {
public:
    explicit TQtRebuildPlanDialog(QWidget& owner) : FOwner(owner) {}
    bool ConfirmRebuild(const std::string& fileName, const std::string& good,
                        const std::vector<std::string>& lines) override;

private:
    QWidget& FOwner;
};
