/*
 * Shows the program's messages and questions as modal boxes over the active window, blocks until
 * one is answered, and turns the pressed button into a bool for the two confirming calls.
 */
#include "app/MessageBoxSink.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace
{

// A short text makes a narrow box, and the window manager then cuts its title ("Varne… 理系统"): the
// box is kept wide enough for the whole title beside the title bar's own buttons.
void fitTitle(QMessageBox& box)
{
    // Measured in the box's own font: a title 200 pixels wide asks for 360.
    const int wanted = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + 160;
    // The spacer takes a new last row across every column, so it widens the box without making it
    // taller. With a layout that is not a grid the box keeps its natural width.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
            grid->columnCount());
}

QMessageBox::Icon iconOf(Messages::Kind kind)
{
    switch (kind) {
    case Messages::Kind::Information:
        return QMessageBox::Information;
    case Messages::Kind::Critical:
        return QMessageBox::Critical;
    case Messages::Kind::Warning:
        break;
    }
    // Warning shares this return with a value outside the enumerators, so every path yields an
    // icon.
    return QMessageBox::Warning;
}

} // namespace

void MessageBoxSink::show(const QString& title, const QString& text)
{
    showKind(Messages::Kind::Warning, title, text);
}

void MessageBoxSink::showKind(Messages::Kind kind, const QString& title, const QString& text)
{
    QMessageBox box(iconOf(kind), title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("msgBox"));
    fitTitle(box);
    box.exec();
}

bool MessageBoxSink::confirm(const QString& title, const QString& text)
{
    QMessageBox box(
        QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("msgBox"));
    box.setDefaultButton(QMessageBox::Ok);
    fitTitle(box);
    // Escape or closing the box gives Cancel, hence false.
    return box.exec() == QMessageBox::Ok;
}

bool MessageBoxSink::confirmRisky(const QString& title, const QString& text)
{
    QMessageBox box(
        QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("msgBox"));
    // Enter presses Cancel here, unlike in confirm, so going ahead takes a deliberate choice.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    fitTitle(box);
    return box.exec() == QMessageBox::Ok;
}
