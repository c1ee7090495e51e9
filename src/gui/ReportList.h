// The lists the dialogs show report rows in (src/app/ReportRows.h): one row a line, one column a value.
#pragma once

#include "ReportRows.h"

#include <QStringList>
#include <QTreeWidget>

#include <vector>

// A list named Name with the column Titles and the Rows, each column as wide as its values; the columns
// from FirstNumberColumn on hold numbers, right-aligned under right-aligned titles.
QTreeWidget* NewReportList(QWidget* parent, const QString& name, const QStringList& titles,
                           const std::vector<TReportRow>& rows, int firstNumberColumn);
