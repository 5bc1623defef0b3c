/*
 * Brings intakes into two other screens: a button and a link in the order editor, and a tab in the
 * vehicle history. installScreenHooks registers one function for each screen, which builds its
 * widgets inside the window it is given. Both sides open TfrmYJ as a modal dialog; the order side
 * refreshes the order afterwards, since the intake may have been linked to it meanwhile.
 */
#include "intake/IntakeScreens.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "intake/Intake.h"
#include "intake/uYJ.h"
#include "orders/uWX.h"
#include "reminders/uCLLS.h"
#include "ui/GridSupport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QToolButton>

namespace Intake
{

namespace
{

// 预检 on an order: its intake, or a new one of its vehicle that the order then shows.
void openIntake(TfrmWX& w)
{
    if (w.qryWX->isEditing()) {
        Messages::show(QStringLiteral("请先保存维修单，再做预检"));
        return;
    }
    // Without a current order the arguments all stay empty, and TfrmYJ then lists the latest
    // intakes. With an order that has a vehicle but no intake, its constructor begins a new intake
    // of that vehicle at once.
    const bool onOrder = w.qryWX->currentRow() >= 0;
    const QString zdbh = onOrder ? w.qryWX->text(QStringLiteral("ZDBH")) : QString();
    const QString yjbh = intakeOfOrder(zdbh);
    if (!yjbh.isEmpty()) {
        TfrmYJ intake(yjbh, {}, {}, {}, &w);
        intake.exec();
    } else {
        TfrmYJ intake({}, onOrder ? w.qryWX->text(QStringLiteral("KHBH")) : QString(),
            onOrder ? w.qryWX->text(QStringLiteral("CLBH")) : QString(), zdbh, &w);
        intake.exec();
    }
    w.refreshOrder();
}

void extend(TfrmWX& w)
{
    QToolButton* yj = w.addCommand(QStringLiteral("btnYJ"), QStringLiteral("预检&J"));
    yj->setToolTip(QStringLiteral("本单的预检单：车况、检查项目、损伤标记和照片 (Alt+J)"));
    QObject::connect(yj, &QToolButton::clicked, &w, [&w] { openIntake(w); });
    // The order's intake beside where the car is.
    auto* shown = new QLabel(&w);
    shown->setObjectName(QStringLiteral("lblYJ"));
    shown->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    if (auto* row = w.lblGZZT->parentWidget() ? qobject_cast<QHBoxLayout*>(w.lblGZZT->parentWidget()->layout()) : nullptr)
        row->addWidget(shown);
    QObject::connect(shown, &QLabel::linkActivated, &w, [&w] { openIntake(w); });
    // Runs on each change of row or state, and once below for the order already shown. An order
    // still being inserted counts as having no intake, so nothing is looked up for it.
    auto follow = [&w, yj, shown] {
        const bool onOrder = w.qryWX->currentRow() >= 0 && w.qryWX->state() != DataSet::State::Insert;
        const QString yjbh = onOrder ? intakeOfOrder(w.qryWX->text(QStringLiteral("ZDBH"))) : QString();
        shown->setText(yjbh.isEmpty() ? QString() : QStringLiteral("<a href=\"yj\">预检单 %1</a>").arg(yjbh));
        yj->setEnabled(!w.qryWX->isEditing());
    };
    QObject::connect(w.qryWX, &DataSet::currentChanged, shown, follow);
    QObject::connect(w.qryWX, &DataSet::stateChanged, shown, follow);
    follow();
}

QWidget* intakesTab(TfrmCLLS& history, const QString&, const QString& clbh, QString* caption)
{
    // The data set and the grid both belong to the history window, so the double-click handler can
    // go on using `set` after this function returns. When the read fails, null is returned before
    // a grid is made.
    auto* set = new DataSet(&history);
    set->setObjectName(QStringLiteral("qryYJLS"));
    if (!vehicleIntakes(clbh, set))
        return nullptr;
    const QList<QPair<const char*, const char*>> captions = { { "YJBH", "预检单号" }, { "YJRQ", "预检日期" },
        { "JCLC", "进厂里程" }, { "YL", "油量" }, { "GZMS", "客户描述" }, { "ZDBH", "维修编号" }, { "QZSJ", "签字时间" } };
    for (const auto& [field, text] : captions)
        set->model()->setCaption(QString::fromLatin1(field), QString::fromUtf8(text));
    auto* grid = new QTableView(&history);
    grid->setObjectName(QStringLiteral("cxGridYJ"));
    setUpReadOnlyGrid(grid, set->model());
    grid->setColumnHidden(set->fieldIndex(QStringLiteral("ID")), true);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setToolTip(QStringLiteral("双击打开预检单"));
    // Passing the number alone makes TfrmYJ open that single intake, not the recent list.
    QObject::connect(grid, &QTableView::doubleClicked, &history, [set, &history](const QModelIndex& index) {
        if (!index.isValid())
            return;
        TfrmYJ intake(set->value(index.row(), QStringLiteral("YJBH")).toString(), {}, {}, {}, &history);
        intake.exec();
    });
    *caption = QStringLiteral("预检单（%1）").arg(set->rowCount());
    return grid;
}

} // namespace

void installScreenHooks()
{
    TfrmWX::addExtension(QStringLiteral("intake"), extend);
    TfrmCLLS::addTab(QStringLiteral("intake"), intakesTab);
}

} // namespace Intake
