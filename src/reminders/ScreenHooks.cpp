#include "reminders/ScreenHooks.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "ui/GridSupport.h"
#include "ui/RightsUi.h"
#include "masterdata/uCL.h"
#include "orders/uWX.h"
#include "reminders/Reminders.h"
#include "reminders/uCLLS.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace Reminders
{

void installScreenHooks()
{
    TfrmWX::Reminders editor;
    editor.dueDays = [] { return readPreferences().days; };
    editor.notice = [](const QString& clbh, int dueDays, double intakeKm) {
        return vehicleNotice(clbh, Clock::today(), dueDays, intakeKm);
    };
    editor.nextService = [](const QStringList& itemNames, const QVariant& orderDate, double intakeKm) {
        TfrmWX::NextService proposed;
        if (std::none_of(itemNames.begin(), itemNames.end(), isServiceItem))
            return proposed;
        QDate day = storedDate(orderDate);
        if (!day.isValid())
            day = Clock::today();
        const NextService next = nextService(day, intakeKm, readPreferences());
        proposed.date = next.date;
        proposed.km = next.km;
        return proposed;
    };
    editor.odometerReplaced = markOdometerReplaced;
    editor.history = [](QWidget* parent, const QString& khbh, const QString& clbh, bool readOnly) {
        TfrmCLLS history(khbh, clbh, parent, !readOnly);
        history.exec();
    };
    TfrmWX::setReminders(editor);

    TfrmCL::setHistoryOpener([](QWidget* parent, const QString& khbh, const QString& clbh) {
        TfrmCLLS history(khbh, clbh, parent);
        history.exec();
    });

    // The work suggested on the vehicle: declined, taken by a later order, or dropped.
    TfrmCLLS::addTab(QStringLiteral("suggestions"),
        [](TfrmCLLS& history, const QString&, const QString& clbh, QString* caption) -> QWidget* {
            auto* set = new DataSet(&history);
            set->setObjectName(QStringLiteral("qryJY"));
            for (const char* f : { "DJ", "JE" })
                set->setFieldKind(QString::fromLatin1(f), Store::Kind::Money);
            set->setFieldKind(QStringLiteral("SL"), Store::Kind::Quantity);
            if (!set->open(QStringLiteral("SELECT J.ID AS ID, J.JYRQ AS JYRQ, COALESCE(X.XMMC, J.XMBH) AS XMMC, J.SL AS SL, "
                                          "J.DJ AS DJ, J.JE AS JE, J.ZDBH AS ZDBH, CASE J.ZT WHEN '1' THEN '待做' "
                                          "WHEN '2' THEN '已加入 ' || COALESCE(J.JRDH,'') ELSE '不再建议' END AS ZTC "
                                          "FROM JYXM J LEFT JOIN XM X ON X.XMBH=J.XMBH WHERE J.CLBH=? "
                                          "ORDER BY J.JYRQ DESC, J.ID DESC"),
                    { clbh }))
                return nullptr;
            const QList<QPair<const char*, const char*>> captions = { { "JYRQ", "建议日期" }, { "XMMC", "项目名称" },
                { "SL", "数量" }, { "DJ", "单价" }, { "JE", "金额" }, { "ZDBH", "原维修单" }, { "ZTC", "状态" } };
            for (const auto& [field, text] : captions)
                set->model()->setCaption(QString::fromLatin1(field), QString::fromUtf8(text));
            auto* grid = new QTableView(&history);
            grid->setObjectName(QStringLiteral("cxGridJY"));
            setUpReadOnlyGrid(grid, set->model());
            grid->setColumnHidden(set->fieldIndex(QStringLiteral("ID")), true);
            grid->horizontalHeader()->setStretchLastSection(true);
            hideMoneyColumns(grid, set);
            int open = 0;
            for (int r = 0; r < set->rowCount(); ++r)
                open += set->value(r, QStringLiteral("ZTC")).toString() == QLatin1String("待做");
            *caption = QStringLiteral("建议项目（%1）").arg(open);
            return grid;
        });
}

} // namespace Reminders
