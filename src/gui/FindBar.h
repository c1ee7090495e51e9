// The Find bar above the tree: the text to find, buttons for the previous and the next match, what the
// last search found ("n of m", or "No match" in red) and a close button. Esc closes it. The bar only
// shows and reports; the window runs the searches.
#pragma once

#include "FindCommands.h"

#include <QWidget>

#include <string>

class QLabel;
class QLineEdit;

class TFindBar : public QWidget {
    Q_OBJECT

public:
    explicit TFindBar(QWidget* parent);

    // Shows the bar with the focus in its text, all of it selected so that typing replaces it.
    void Open();
    void ShowStatus(const TFindStatus& status);
    [[nodiscard]] QLineEdit* TextField() const { return FText; }
    [[nodiscard]] QLabel* StatusLabel() const { return FStatus; }

signals:
    // The text as the tree's labels hold theirs.
    void TextChanged(const std::string& text);
    void NextRequested();
    void PreviousRequested();
    // Hidden with Esc or its close button.
    void Closed();

private:
    void Close();

    QLineEdit* FText = nullptr;
    QLabel* FStatus = nullptr;
};
