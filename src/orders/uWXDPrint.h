#pragma once

#include <QString>
#include <functional>

class QWidget;

// Prints ("1"), previews ("2") or designs ("3") the repair order `strZDBH` through Rep/WX.fr3.
// Every caller (order editor, receivables browser, after a collection) goes through here.
void PrintOrder(const QString& strZDBH, const QString& strMode, QWidget* parent = nullptr);

// Tests replace the printing with a recorder; an empty handler restores it.
using PrintHandler = std::function<void(const QString& strZDBH, const QString& strMode)>;
void SetPrintHandler(PrintHandler handler);
