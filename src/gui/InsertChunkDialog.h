// Insert Chunk...'s question: where the chunk goes (Before, After, Into a container) and what it is (a
// chunk from a file, or a new one of an ID and a size).
#pragma once

#include "InsertChoice.h"

class QWidget;

class TQtInsertChunkDialog : public IInsertChunkDialog {
public:
    explicit TQtInsertChunkDialog(QWidget& owner) : FOwner(owner) {}
    std::optional<TInsertChoice> Ask(const std::string& chunk, bool intoAllowed) override;

private:
    QWidget& FOwner;
};
