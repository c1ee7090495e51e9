#include "ProblemsPanel.h"

#include <QHeaderView>

namespace {

constexpr int COLUMN_OFFSET = 0;
constexpr int COLUMN_ID = 1;
constexpr int COLUMN_PROBLEM = 2;
constexpr int COLUMN_SHOULD_BE = 3;
constexpr int COLUMN_COUNT = 4;

} // namespace

TProblemsPanel::TProblemsPanel(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("Problems"));
    setColumnCount(COLUMN_COUNT);
    setHeaderLabels({QStringLiteral("Offset"), QStringLiteral("ID"), QStringLiteral("Problem"),
                     QStringLiteral("Should be")});
    headerItem()->setTextAlignment(COLUMN_SHOULD_BE, Qt::AlignRight | Qt::AlignVCenter);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    // The problem's words take the room; the value beside them is short.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(COLUMN_PROBLEM, QHeaderView::Stretch);
    connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const int row = indexOfTopLevelItem(item);
        if (row >= 0)
            emit ProblemChosen(static_cast<std::size_t>(row));
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        const int row = indexOfTopLevelItem(itemAt(position));
        if (row >= 0)
            emit PopupRequested(static_cast<std::size_t>(row), viewport()->mapToGlobal(position));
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
        auto* item = new QTreeWidgetItem(columns);
        item->setTextAlignment(COLUMN_SHOULD_BE, Qt::AlignRight | Qt::AlignVCenter);
        if (!row.Tip.empty()) {
            const QString tip = QString::fromUtf8(row.Tip);
            for (int column = 0; column < COLUMN_COUNT; ++column)
                item->setToolTip(column, tip);
        }
        items << item;
    }
    addTopLevelItems(items);
    resizeColumnToContents(COLUMN_OFFSET);
    resizeColumnToContents(COLUMN_ID);
    resizeColumnToContents(COLUMN_SHOULD_BE);
    setVisible(!rows.empty());
}
