#pragma once

#include <QString>

class QWidget;

namespace ScreenLayout
{

// Each screen's size and place and the widths of its grids' columns (by field) are kept in Layout.ini
// beside KVSet.ini: put back when the screen is first shown and after a grid's columns are set again,
// written when it is hidden. A screen never shown before keeps the layout it gives itself.
void track(QWidget* window);
// Where the layouts are kept.
QString filePath();

} // namespace ScreenLayout
