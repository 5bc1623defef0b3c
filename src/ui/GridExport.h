#pragma once

#include <QString>
#include <functional>

class QTableView;
class QWidget;

// The one export of every grid: "导出Excel" in its right-click menu and Ctrl+E in its window write what
// the grid shows (its shown columns in their order, every row of its list) to an .xlsx file.
namespace GridExport
{

// Gives the grid the export; done by the shared grid set-up, so every grid has it.
void install(QTableView* view);
// Asks where to save and writes the file, with a progress dialog that can cancel a long list; tells
// the outcome through the message service.
void run(QTableView* view);

enum class Result { Done, Cancelled, Failed };
// Writes the grid to `path`. A long list shows progress (and can be cancelled) over `progressParent`.
Result exportTo(QTableView* view, const QString& path, QString* error, QWidget* progressParent = nullptr);

// Where the file goes; empty: cancelled. Tests answer without a file dialog.
using PathAsker = std::function<QString(QWidget* parent, const QString& suggested)>;
void setPathAsker(PathAsker asker); // empty: a file dialog
// The file name offered: the window's title and today's date, "收款管理_20210129.xlsx".
QString suggestedName(QTableView* view);

} // namespace GridExport
