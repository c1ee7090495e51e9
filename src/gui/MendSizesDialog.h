// The Mend Sizes confirmation: the size fields about to be written, with Write, Write to a Copy... and
// Cancel.
#pragma once

#include "WindowServices.h"

class QWidget;

class TQtMendSizesDialog : public IMendSizesDialog {
public:
    explicit TQtMendSizesDialog(QWidget& owner) : FOwner(owner) {}
    TMendChoice Confirm(const std::string& fileName, const std::vector<TReportRow>& rows,
                        const std::vector<std::string>& leftOut) override;

private:
    QWidget& FOwner;
};
