/*
 * Lets the user type a purchase order by hand, a new one when ddbh is empty, otherwise the
 * existing one loaded for changing. The constructor fills the fields and only then keeps a
 * snapshot() in m_loaded; changed() compares the present state with it, so reject() asks only when
 * something would be lost. btnSaveClick creates or updates the order, depending on whether m_ddbh
 * is empty, and closes the window with accept() once that has worked.
 */
#include "stock/uCGDDBJ.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "stock/PurchaseLinesEntry.h"
#include "stock/PurchaseOrders.h"
#include "stock/StockLogic.h"
#include "ui/Controls.h"
#include "ui/KeyFilter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{

// What the window holds, to tell whether leaving loses anything.
QString snapshot(const QComboBox* supplier, const QLineEdit* remark, const PurchaseLinesEntry* entry)
{
    // The supplier counts by number, not by shown name. The lines follow in their order, so the
    // same lines in another order also count as a change.
    QStringList parts { supplier->currentData().toString(), remark->text() };
    for (const PurchaseLinesEntry::Line& l : entry->lines())
        parts << l.xmbh + QLatin1Char(' ') + QString::number(l.quantity) + QLatin1Char(' ') + l.unitCost.toPlain();
    // An item number still in the entry row counts too, so leaving with nothing but that typed
    // also asks. Blanks around it do not count.
    parts << entry->edtXMBH->text().trimmed();
    return parts.join(QLatin1Char('|'));
}

} // namespace

TfrmCGDDBJ::TfrmCGDDBJ(QWidget* parent, const QString& ddbh)
    : QDialog(parent, Controls::ListWindowFlags)
    , m_ddbh(ddbh)
{
    setObjectName(QStringLiteral("TfrmCGDDBJ"));
    setWindowTitle(ddbh.isEmpty() ? QStringLiteral("新采购订单") : QStringLiteral("修改采购订单 %1").arg(ddbh));

    lblDDBH = new QLabel(ddbh.isEmpty() ? QStringLiteral("（保存时生成）") : ddbh, this);
    lblDDBH->setObjectName(QStringLiteral("lblDDBH"));
    cbbGYSBH = new QComboBox(this);
    cbbGYSBH->setObjectName(QStringLiteral("cbbGYSBH"));
    cbbGYSBH->setMinimumWidth(200);
    {
        DataSet suppliers;
        // The loop below runs up to rowCount(), so all suppliers have to be fetched for the list
        // to be complete.
        suppliers.setFetchMode(DataSet::FetchMode::All);
        OpenQuery(suppliers, QStringLiteral("SELECT GYSBH, GYSMC FROM GYS ORDER BY ID"));
        for (int r = 0; r < suppliers.rowCount(); ++r)
            cbbGYSBH->addItem(suppliers.value(r, 1).toString(), suppliers.value(r, 0));
        // Undoes the automatic choice of the first supplier, so that a new order cannot be saved
        // until one is picked.
        cbbGYSBH->setCurrentIndex(-1);
    }
    edtBZ = new QLineEdit(this);
    edtBZ->setObjectName(QStringLiteral("edtBZ"));
    entry = new PurchaseLinesEntry(this);
    btnSave = Controls::button(this, "btnSave", QStringLiteral("保存"));
    btnTC = Controls::button(this, "btnTC", QStringLiteral("退出"));
    for (QPushButton* b : { btnSave, btnTC })
        b->setFocusPolicy(Qt::NoFocus);

    auto caption = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto* head = new QGridLayout;
    head->addWidget(caption(QStringLiteral("订单编号"), lblDDBH), 0, 0);
    head->addWidget(lblDDBH, 0, 1);
    head->addWidget(caption(QStringLiteral("*供应商"), cbbGYSBH), 0, 2);
    head->addWidget(cbbGYSBH, 0, 3);
    head->addWidget(caption(QStringLiteral("备注"), edtBZ), 1, 0);
    head->addWidget(edtBZ, 1, 1, 1, 3);
    head->setColumnStretch(3, 1);
    auto* foot = new QHBoxLayout;
    foot->addWidget(entry->lblHJJE);
    foot->addStretch(1);
    foot->addWidget(btnSave);
    foot->addWidget(btnTC);
    auto* root = new QVBoxLayout(this);
    root->addLayout(head);
    root->addWidget(entry, 1);
    root->addLayout(foot);
    setTabOrder(cbbGYSBH, edtBZ);
    setTabOrder(edtBZ, entry->edtXMBH);

    connect(btnSave, &QPushButton::clicked, this, &TfrmCGDDBJ::btnSaveClick);
    connect(btnTC, &QPushButton::clicked, this, &TfrmCGDDBJ::reject);
    KeyFilter::install(this);
    KeyFilter::setSaveButton(this, btnSave);

    if (!ddbh.isEmpty()) {
        DataSet head;
        OpenQuery(head, QStringLiteral("SELECT GYSBH, BZ FROM CGDD WHERE DDBH=?"), { ddbh });
        // Works only after the list above is filled, as it looks the number up among the items.
        setSupplier(head.text(QStringLiteral("GYSBH")));
        edtBZ->setText(head.text(QStringLiteral("BZ")));
        QVector<PurchaseOrders::Outstanding> lines;
        PurchaseOrders::outstanding(ddbh, &lines);
        // The lines take the ordered quantity, not what is still to come, because saving passes
        // the lines on as those of the whole order.
        for (const auto& l : lines)
            entry->appendLine({ l.xmbh, l.xmmc, l.gg, l.ordered, l.unitCost });
    }
    // Must follow the loading; taken earlier, an existing order would count as changed the moment
    // it is opened.
    m_loaded = snapshot(cbbGYSBH, edtBZ, entry);
    resize(1000, 620);
    (ddbh.isEmpty() ? static_cast<QWidget*>(cbbGYSBH) : entry->edtXMBH)->setFocus();
}

void TfrmCGDDBJ::setSupplier(const QString& gysbh)
{
    // A number not in the list gives -1, so no supplier is chosen and btnSaveClick asks for one.
    cbbGYSBH->setCurrentIndex(cbbGYSBH->findData(gysbh));
}

bool TfrmCGDDBJ::changed() const
{
    // Compares contents, so a change that is typed back to the old value no longer counts.
    return snapshot(cbbGYSBH, edtBZ, entry) != m_loaded;
}

bool TfrmCGDDBJ::btnSaveClick()
{
    // Comes before the lines are read, and a false here stops the save with the window still open.
    if (!entry->takeTyped())
        return false;
    if (cbbGYSBH->currentIndex() < 0) {
        Messages::show(QStringLiteral("供应商不能为空值"));
        cbbGYSBH->setFocus();
        return false;
    }
    QVector<PurchaseOrders::Line> lines;
    for (const PurchaseLinesEntry::Line& l : entry->lines())
        lines.append({ l.xmbh, l.quantity, l.unitCost });
    const QString gysbh = cbbGYSBH->currentData().toString();
    // An empty m_ddbh marks a new order. If either call fails, the window stays open with
    // everything typed.
    if (m_ddbh.isEmpty()) {
        QString no;
        if (!PurchaseOrders::createOrder(gysbh, lines, edtBZ->text(), &no))
            return false;
        // From here on the window stands for an existing order, so another save would update it,
        // not create a second one.
        m_ddbh = no;
        Messages::info(QStringLiteral("采购订单 %1 已保存").arg(no));
    } else {
        if (!PurchaseOrders::updateOrder(m_ddbh, gysbh, lines, edtBZ->text()))
            return false;
        Messages::info(QStringLiteral("采购订单 %1 已修改").arg(m_ddbh));
    }
    // Closes without passing through reject(), so no question comes although the contents still
    // differ from m_loaded. TfrmCGDD reloads its list on this result.
    accept();
    return true;
}

void TfrmCGDDBJ::reject()
{
    // Without changes the && skips the question; declining it keeps the window open.
    if (changed()
        && !Messages::confirmTitled(QStringLiteral("退出"), QStringLiteral("采购订单尚未保存，确定退出吗？")))
        return;
    QDialog::reject();
}
