// The forms found inside a file (Found Forms...): offset, form, size and chunks of each, with Show Alone,
// Extract... and Cancel.
#pragma once

#include "RecoveryDialogs.h"

class QWidget;

class TQtFoundFormsDialog : public IFoundFormsDialog {
public:
    explicit TQtFoundFormsDialog(QWidget& owner) : FOwner(owner) {}
    TFoundFormChoice ChooseForm(const std::string& fileName, const std::string& note,
                                const std::vector<TReportRow>& rows) override;

private:
    QWidget& FOwner;
};
