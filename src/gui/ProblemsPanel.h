// The list of what is wrong with the file on show, below the tree; hidden while there is nothing.
#pragma once

#include "WindowServices.h"

#include <QTreeWidget>

class TProblemsPanel : public QTreeWidget, public IProblemsPanel {
    Q_OBJECT
public:
    explicit TProblemsPanel(QWidget* parent);
    void ShowProblems(const std::vector<TReportRow>& rows) override;

signals:
    // A row was double-clicked or chosen with Enter.
    void ProblemChosen(std::size_t row);
    // The popup menu was asked for on a row, at a place on the screen.
    void PopupRequested(std::size_t row, const QPoint& globalPosition);
};
