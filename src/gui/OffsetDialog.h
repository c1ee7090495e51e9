// Go to Offset's question: a small dialog with one text field for the offset.
#pragma once

#include "WindowServices.h"

class QWidget;

class TQtOffsetDialog : public IOffsetDialog {
public:
    explicit TQtOffsetDialog(QWidget& owner) : FOwner(owner) {}
    std::optional<std::string> AskOffset(const std::string& text) override;

private:
    QWidget& FOwner;
};
