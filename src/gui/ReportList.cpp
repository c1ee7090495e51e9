/*
 * Builds a filled list for report rows; the parent given owns it.
 */
#include "ReportList.h"

#include <QHeaderView>

QTreeWidget* NewReportList(QWidget* parent, const QString& name, const QStringList& titles,
                           const std::vector<TReportRow>& rows, int firstNumberColumn) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setHeaderLabels(titles);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    // A stretched last column would push its numbers away from those beside them.
    list->header()->setStretchLastSection(false);
    // A first number column equal to the column count leaves every column left-aligned.
    for (int column = firstNumberColumn; column < list->columnCount(); ++column)
        list->headerItem()->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    for (const TReportRow& row : rows) {
        QStringList columns;
        for (const std::string& column : row.Columns)
            columns << QString::fromUtf8(column);
        // Made with the list as parent, the item is appended at once, so items keep the order of
        // the rows.
        auto* item = new QTreeWidgetItem(list, columns);
        for (int column = firstNumberColumn; column < columns.size(); ++column)
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Done after the rows are in, because the widths are measured from the contents.
    for (int column = 0; column < list->columnCount(); ++column)
        list->resizeColumnToContents(column);
    return list;
}
