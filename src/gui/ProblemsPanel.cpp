#include "ProblemsPanel.h"

#include <QHeaderView>

TProblemsPanel::TProblemsPanel(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("Problems"));
    setColumnCount(3);
    setHeaderLabels({QStringLiteral("Offset"), QStringLiteral("ID"), QStringLiteral("Problems")});
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    header()->setStretchLastSection(true);
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const int row = indexOfTopLevelItem(item);
        if (row >= 0)
            emit ProblemChosen(static_cast<std::size_t>(row));
    });
    hide();
}

void TProblemsPanel::ShowProblems(const std::vector<TReportRow>& rows) {
    clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const TReportRow& row : rows) {
        QStringList columns;
        for (const std::string& column : row.Columns)
            columns << QString::fromUtf8(column);
        items << new QTreeWidgetItem(columns);
    }
    addTopLevelItems(items);
    headerItem()->setText(2, QStringLiteral("Problems (%1)").arg(rows.size()));
    resizeColumnToContents(0);
    resizeColumnToContents(1);
    setVisible(!rows.empty());
}
