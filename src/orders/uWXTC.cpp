// The order editor's service packages: 套餐 picks one, and a package's code or name typed in a line's
// item cell adds all of its lines, each as if its item had been typed, priced as the package says.
#include "orders/uWX.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "masterdata/Packages.h"
#include "orders/OrderLinesGrid.h"
#include "orders/OrderLogic.h"

#include <QInputDialog>
#include <QPushButton>
#include <QTimer>

void TfrmWX::setUpPackages()
{
    // Beside 新增项目 under the lines, where the lines are added to; the tool bar is full.
    btnFWTC = new QPushButton(QStringLiteral("套餐(&T)"), this);
    btnFWTC->setObjectName(QStringLiteral("btnFWTC"));
    btnFWTC->setAutoDefault(false);
    btnFWTC->setToolTip(QStringLiteral("添加服务套餐的全部项目；在项目编号里输入套餐编号或名称也可以"));
    connect(btnFWTC, &QPushButton::clicked, this, &TfrmWX::btnFWTCClick);
}

void TfrmWX::btnFWTCClick()
{
    if (!qryWX->isEditing()) {
        Messages::show(QStringLiteral("请先点“新增”或“修改”，再添加套餐"));
        return;
    }
    DataSet packages;
    if (!OpenQuery(packages, QStringLiteral("SELECT TCBH, TCMC, SYCX FROM TC ORDER BY TCBH")))
        return;
    if (packages.rowCount() == 0) {
        Messages::show(QStringLiteral("还没有服务套餐：请先在主窗口“服务套餐”里添加"));
        return;
    }
    QStringList choices;
    for (int r = 0; r < packages.rowCount(); ++r) {
        const QString models = packages.value(r, 2).toString().trimmed();
        choices << QStringLiteral("%1  %2%3").arg(packages.value(r, 0).toString(), packages.value(r, 1).toString(),
                       models.isEmpty() ? QString() : QStringLiteral("（%1）").arg(models));
    }
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("dlgFWTC"));
    ask.setWindowTitle(QStringLiteral("服务套餐"));
    ask.setLabelText(QStringLiteral("添加哪个套餐？"));
    ask.setComboBoxItems(choices);
    ask.setComboBoxEditable(false);
    if (ask.exec() != QDialog::Accepted)
        return;
    const int at = int(choices.indexOf(ask.textValue()));
    if (at < 0)
        return;
    MasterData::Package package;
    QString error;
    if (!MasterData::readPackage(packages.value(at, 0).toString(), &package, &error)) {
        Messages::show(error);
        return;
    }
    lines->commitOpenCell();
    // On the line being typed when it has no item yet, else after the lines.
    const int row = lines->currentIndex().row();
    const bool onLine = row >= 0 && row < qryWXL->rowCount()
        && qryWXL->value(row, QStringLiteral("XMBH")).toString().trimmed().isEmpty();
    addPackage(package, onLine ? row : -1);
}

bool TfrmWX::expandTypedPackage(const QString& code)
{
    // An item's code always wins; a package is looked up only for what no item answers to.
    if (qryXM->locate(QStringLiteral("XMBH"), code) >= 0)
        return false;
    MasterData::Package package;
    QString error;
    if (!MasterData::findPackage(code, &package, &error) || !package.exists)
        return false;
    // After the cell's commit is over: the grid is still inside its editor.
    QTimer::singleShot(0, this, [this, package, code] {
        if (!qryWX->isEditing())
            return;
        const int row = qryWXL->locate(QStringLiteral("XMBH"), code);
        if (row < 0)
            return;
        if (addPackage(package, row))
            return;
        const bool onRow = qryWXL->isEditing() ? qryWXL->currentRow() == row : qryWXL->moveTo(row) && qryWXL->edit();
        if (onRow) {
            // The typed code is no item: the line is left empty for another one.
            qryWXL->setValue(QStringLiteral("XMBH"), QVariant(QMetaType::fromType<QString>()));
        }
    });
    return true;
}

bool TfrmWX::addPackage(const MasterData::Package& package, int onRow)
{
    if (!qryWX->isEditing()) {
        Messages::show(QStringLiteral("请先点“新增”或“修改”，再添加套餐"));
        return false;
    }
    if (package.lines.isEmpty()) {
        Messages::show(QStringLiteral("套餐“%1”还没有项目").arg(package.tcmc));
        return false;
    }
    const QString clbh = qryWX->text(QStringLiteral("CLBH"));
    if (!MasterData::packageModels(package.sycx).isEmpty()) {
        bool ok = false;
        const QString model = clbh.isEmpty()
            ? QString()
            : QueryValue(QStringLiteral("SELECT QCXH FROM CL WHERE CLBH=?"), { clbh }, &ok).toString();
        if (clbh.isEmpty() || !MasterData::packageFits(package, model)) {
            Messages::show(clbh.isEmpty()
                    ? QStringLiteral("套餐“%1”只适用于车型：%2，请先选择车辆").arg(package.tcmc, package.sycx)
                    : QStringLiteral("套餐“%1”只适用于车型：%2，本车型号为“%3”")
                          .arg(package.tcmc, package.sycx, model.isEmpty() ? QStringLiteral("未填") : model));
            return false;
        }
    }
    ensureItems();
    for (const MasterData::PackageLine& l : package.lines)
        if (qryXM->locate(QStringLiteral("XMBH"), l.xmbh) < 0) {
            Messages::show(QStringLiteral("套餐“%1”中的项目 %2 已不存在，请先修改套餐").arg(package.tcmc, l.xmbh));
            return false;
        }
    if (qryWXL->isEditing() && !qryWXL->post())
        return false;
    // Each item goes on its line as typing it would: its price, hours, next-service proposal.
    QVector<int> rows;
    for (int i = 0; i < package.lines.size(); ++i) {
        const MasterData::PackageLine& l = package.lines.at(i);
        if (i == 0 && onRow >= 0 && onRow < qryWXL->rowCount()) {
            if (!qryWXL->moveTo(onRow) || (!qryWXL->isEditing() && !qryWXL->edit()))
                return false;
        } else if (!qryWXL->append()) {
            return false;
        }
        qryWXL->setValue(QStringLiteral("XMBH"), l.xmbh);
        // A service priced by the hour keeps its hours as its quantity.
        if (l.sl != Quantity::fromUnits(1) || qryWXL->value(QStringLiteral("GS")).isNull())
            qryWXL->setValue(QStringLiteral("SL"), l.sl.toVariant());
        qryWXL->setValue(QStringLiteral("TCBH"), package.tcbh);
        rows << qryWXL->currentRow();
        if (!qryWXL->post())
            return false;
    }
    QVector<MasterData::ListLine> list;
    for (int row : rows)
        list.append({ Quantity::fromVariant(qryWXL->value(row, QStringLiteral("SL"))),
            Money::fromVariant(qryWXL->value(row, QStringLiteral("DJ"))) });
    const QVector<MasterData::PricedLine> priced = MasterData::pricePackage(package, list);
    for (int i = 0; i < rows.size(); ++i) {
        const MasterData::PricedLine& p = priced.at(i);
        if (p.zkl.raw() == Rate::Scale && p.je == lineAmount(list.at(i).sl, list.at(i).dj))
            continue;
        if (!qryWXL->moveTo(rows.at(i)) || !qryWXL->edit())
            return false;
        if (p.zkl.raw() != Rate::Scale)
            qryWXL->setValue(QStringLiteral("ZKL"), p.zkl.toVariant());
        m_calculating = true;
        qryWXL->setValue(QStringLiteral("JE"), p.je.toVariant());
        m_calculating = false;
        if (!qryWXL->post())
            return false;
    }
    Money charged;
    for (const MasterData::PricedLine& p : priced)
        charged += p.je;
    if (package.jgfs == MasterData::PackageByPrice && charged < package.tcj)
        Messages::show(QStringLiteral("套餐价高于项目原价合计，按原价合计 %1 计").arg(charged.toGrouped()));
    CalcOrderTotal();
    lines->setFocus();
    lines->goToCell(rows.last(), qryWXL->fieldIndex(QStringLiteral("SL")));
    return true;
}
