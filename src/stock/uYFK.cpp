/*
 * Shows suppliers with their money totals, and for the current supplier its documents and
 * payments; a second dialog takes one new payment. Control runs from the supplier grid to the
 * supplier query and from there to followSupplier, which refills both lower lists. The pay button
 * hands the current supplier's code, name and balance to the payment dialog, which passes the
 * amount to Stock::paySupplier. Once that dialog is accepted, refresh runs the supplier statement
 * again, so totals, documents and payments are read anew together.
 */
#include "stock/uYFK.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "stock/StockLogic.h"
#include "store/Database.h"
#include "ui/Controls.h"
#include "ui/GridExport.h"
#include "ui/GridSupport.h"
#include "ui/RightsUi.h"
#include "ui/KeyFilter.h"
#include "ui/MoneyEdit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
// Money columns of the supplier statement; the constructor marks them before refresh() opens the
// query for the first time.
const char* const kMoney[] = { "CGJE", "THJE", "FKJE", "YFJE" };
}

TfrmYFK::TfrmYFK(QWidget* parent)
    : QDialog(parent,
        Controls::ListWindowFlags)
    , qryYFK(new DataSet(this))
    , qryFK(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmYFK"));
    setWindowTitle(QStringLiteral("应付账款"));
    qryYFK->setObjectName(QStringLiteral("qryYFK"));
    qryYFK->setFetchMode(DataSet::FetchMode::All); // a few suppliers with their grouped totals
    qryFK->setObjectName(QStringLiteral("qryFK"));
    for (const char* f : kMoney)
        qryYFK->setFieldKind(QString::fromLatin1(f), Store::Kind::Money);
    // Field kinds are set per DataSet, so the FKJE of the payments needs its own setting although
    // the supplier query has a field of that name too.
    qryFK->setFieldKind(QStringLiteral("FKJE"), Store::Kind::Money);
    grdYFK = new QTableView(this);
    grdYFK->setObjectName(QStringLiteral("grdYFK"));
    setUpReadOnlyGrid(grdYFK, qryYFK->model());
    grdFK = new QTableView(this);
    grdFK->setObjectName(QStringLiteral("grdFK"));
    setUpReadOnlyGrid(grdFK, qryFK->model());
    btnFK = new QPushButton(QStringLiteral("付款"), this);
    btnFK->setObjectName(QStringLiteral("btnFK"));
    btnTC = new QPushButton(QStringLiteral("退出"), this);
    btnTC->setObjectName(QStringLiteral("btnTC"));
    // Without autoDefault, Enter in the dialog does not press one of these buttons, and without
    // focus a click leaves the keyboard in the grid.
    for (QPushButton* b : { btnFK, btnTC }) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnFK);
    buttons->addStretch(1);
    buttons->addWidget(btnTC);
    grdDJ = new QTableWidget(0, 6, this);
    grdDJ->setObjectName(QStringLiteral("grdDJ"));
    grdDJ->setHorizontalHeaderLabels({ QStringLiteral("单据编号"), QStringLiteral("日期"), QStringLiteral("类型"),
        QStringLiteral("金额"), QStringLiteral("已付"), QStringLiteral("未付") });
    grdDJ->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDJ->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDJ->verticalHeader()->hide();
    grdDJ->horizontalHeader()->setStretchLastSection(true);
    GridExport::install(grdDJ);
    auto* root = new QVBoxLayout(this);
    // The stretch factors 3, 2 and 2 share out the height: of 700 spare pixels the suppliers get
    // about 300 and each lower list about 200.
    root->addWidget(grdYFK, 3);
    auto* docsCaption = new QLabel(QStringLiteral("采购和退货单据（付款和退货先冲抵最早的采购）"), this);
    docsCaption->setObjectName(QStringLiteral("lblDJ"));
    root->addWidget(docsCaption);
    root->addWidget(grdDJ, 2);
    auto* paymentsCaption = new QLabel(QStringLiteral("付款记录"), this);
    paymentsCaption->setObjectName(QStringLiteral("lblFK"));
    root->addWidget(paymentsCaption);
    root->addWidget(grdFK, 2);
    root->addLayout(buttons);
    connect(btnFK, &QPushButton::clicked, this, &TfrmYFK::btnFKClick);
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    // The grid does not refill the lower lists itself. It moves the query to the chosen row, and
    // the query's change signal leads to followSupplier.
    connect(qryYFK, &DataSet::currentChanged, this, &TfrmYFK::followSupplier);
    connect(grdYFK->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) {
            // An invalid index means the view has no current row; the query then stays where it
            // is.
            if (current.isValid())
                qryYFK->moveTo(current.row());
        });
    refresh();
    resize(1000, 600);
}

// Runs the statement again and tries to stay on the same row. The row number has to be taken
// before OpenQuery replaces the result.
void TfrmYFK::refresh()
{
    const int row = qryYFK->currentRow();
    const Stock::Statement st = Stock::payablesStatement();
    OpenQuery(*qryYFK, st.sql, st.params);
    const QList<QPair<const char*, const char*>> captions = { { "GYSBH", "供应商编号" }, { "GYSMC", "供应商名称" },
        { "LXR", "联系人" }, { "DH", "电话" }, { "CGJE", "采购金额" }, { "THJE", "退货金额" }, { "FKJE", "已付金额" },
        { "YFJE", "应付余额" } };
    for (const auto& [f, c] : captions)
        qryYFK->model()->setCaption(QString::fromLatin1(f), QString::fromUtf8(c));
    const int id = qryYFK->fieldIndex(QStringLiteral("ID"));
    if (id >= 0)
        grdYFK->setColumnHidden(id, true);
    grdYFK->resizeColumnsToContents();
    // Only a row after the first that still exists is selected again: with row 4 remembered and 4
    // rows now, 4 < 4 fails and nothing is moved.
    if (row > 0 && row < qryYFK->rowCount()) {
        qryYFK->moveTo(row);
        grdYFK->selectRow(row);
    }
    // Called outright, so the lower lists are read again even if no change of the current record
    // was signalled, as after a payment to the same supplier.
    followSupplier();
}

// Refills the payments and documents of the query's current supplier. Without a supplier the code
// is empty: the payments query still runs, the document table shrinks to no rows, and the pay
// button gets a false condition.
void TfrmYFK::followSupplier()
{
    const QString gysbh = qryYFK->isActive() && !qryYFK->isEmpty() ? qryYFK->text(QStringLiteral("GYSBH")) : QString();
    // The payment method comes from a subquery instead of a join, so a payment whose FKBH is not
    // in FKFS stays in the list with an empty method. The highest ID comes first.
    OpenQuery(*qryFK,
        QStringLiteral("SELECT F.ID AS ID, F.FKDH AS FKDH, F.FKSJ AS FKSJ, F.FKJE AS FKJE, "
                       "(SELECT M.FKMC FROM FKFS AS M WHERE M.FKBH=F.FKBH) AS FKMC, F.BZ AS BZ FROM GYFK AS F "
                       "WHERE F.GYSBH=? ORDER BY F.ID DESC"),
        { gysbh });
    const QList<QPair<const char*, const char*>> captions = { { "FKDH", "付款单号" }, { "FKSJ", "付款时间" },
        { "FKJE", "付款金额" }, { "FKMC", "付款方式" }, { "BZ", "备注" } };
    for (const auto& [f, c] : captions)
        qryFK->model()->setCaption(QString::fromLatin1(f), QString::fromUtf8(c));
    const int id = qryFK->fieldIndex(QStringLiteral("ID"));
    if (id >= 0)
        grdFK->setColumnHidden(id, true);
    grdFK->setColumnWidth(qryFK->fieldIndex(QStringLiteral("FKDH")), 160);
    grdFK->setColumnWidth(qryFK->fieldIndex(QStringLiteral("FKSJ")), 170);
    applyRight(btnFK, Rights::Action::PaySupplier, !gysbh.isEmpty());

    QVector<Stock::SupplierDocument> docs;
    if (!gysbh.isEmpty())
        Stock::supplierDocuments(gysbh, &docs);
    // Surplus rows go together with their items. In the rows that stay, setItem deletes the former
    // item and takes ownership of the new one, so nothing is freed here.
    grdDJ->setRowCount(int(docs.size()));
    for (int r = 0; r < docs.size(); ++r) {
        const Stock::SupplierDocument& d = docs.at(r);
        // A return shows its amount only; the paid and due cells stay blank, and the row still has
        // six cells to match the headers.
        const QStringList cells = { d.cgbh, d.cgrq, d.isReturn ? QStringLiteral("采购退货") : QStringLiteral("采购入库"),
            moneyText(d.amount), d.isReturn ? QString() : moneyText(d.paid), d.isReturn ? QString() : moneyText(d.due()) };
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            // Columns 3 to 5 hold the amounts.
            if (c >= 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdDJ->setItem(r, c, item);
        }
    }
    grdDJ->resizeColumnsToContents();
}

void TfrmYFK::btnFKClick()
{
    // The slot is public, so it checks for a current supplier itself and does not rely on the
    // state of the button.
    if (!qryYFK->isActive() || qryYFK->isEmpty())
        return;
    TfrmFK dialog(qryYFK->text(QStringLiteral("GYSBH")), qryYFK->text(QStringLiteral("GYSMC")),
        Money::fromVariant(qryYFK->value(QStringLiteral("YFJE"))), this);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

// `owed` is the balance as the supplier list showed it. It is kept unchanged, because btnOKClick
// passes it on beside the amount typed.
TfrmFK::TfrmFK(const QString& gysbh, const QString& name, Money owed, QWidget* parent)
    : QDialog(parent)
    , m_gysbh(gysbh)
    , m_owed(owed)
{
    setObjectName(QStringLiteral("TfrmFK"));
    setWindowTitle(QStringLiteral("付款"));
    auto* form = new QFormLayout;
    auto* supplier = new QLabel(name, this);
    supplier->setObjectName(QStringLiteral("lblGYSMC"));
    lblYFJE = new QLabel(moneyText(owed), this);
    lblYFJE->setObjectName(QStringLiteral("lblYFJE"));
    edtFKJE = new MoneyEdit(this);
    edtFKJE->setObjectName(QStringLiteral("edtFKJE"));
    // A positive balance is proposed as the amount. With a balance of zero or below, the field
    // starts from a default Money while the label still shows the real balance.
    edtFKJE->setValue(owed.raw() > 0 ? owed : Money());
    cbbFKBH = new QComboBox(this);
    cbbFKBH->setObjectName(QStringLiteral("cbbFKBH"));
    QSqlQuery q(Store::connection());
    q.exec(QStringLiteral("SELECT FKBH, FKMC FROM FKFS ORDER BY ID"));
    // The name is what the user sees, and FKBH travels as the item's data, which btnOKClick reads
    // back. With no item in the box, that data reads as an empty string.
    while (q.next())
        cbbFKBH->addItem(q.value(1).toString(), q.value(0));
    edtBZ = new QLineEdit(this);
    edtBZ->setObjectName(QStringLiteral("edtBZ"));
    form->addRow(QStringLiteral("供应商"), supplier);
    form->addRow(QStringLiteral("应付余额"), lblYFJE);
    form->addRow(QStringLiteral("*付款金额"), edtFKJE);
    form->addRow(QStringLiteral("付款方式"), cbbFKBH);
    form->addRow(QStringLiteral("备注"), edtBZ);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnTC = new QPushButton(QStringLiteral("退出"), this);
    btnTC->setObjectName(QStringLiteral("btnTC"));
    for (QPushButton* b : { btnOK, btnTC }) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnTC);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmFK::btnOKClick);
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    KeyFilter::installSmallDialog(this, btnOK);
    // The size the layout asks for, but at least 360 wide; the 0 sets no lower limit for the
    // height.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));
}

// True only when the payment was accepted. On false the dialog stays open with the focus in the
// amount, so the user can correct it.
bool TfrmFK::btnOKClick()
{
    // A blank field, zero and negative amounts are refused before anything is sent to
    // Stock::paySupplier.
    if (edtFKJE->isBlank() || edtFKJE->value().raw() <= 0) {
        Messages::show(QStringLiteral("付款金额必须大于0"));
        edtFKJE->setFocus();
        return false;
    }
    QString number;
    if (!Stock::paySupplier(m_gysbh, edtFKJE->value(), m_owed, cbbFKBH->currentData().toString(), edtBZ->text(),
            &number)) {
        edtFKJE->setFocus();
        return false;
    }
    // Ends exec() in TfrmYFK::btnFKClick with Accepted, which is what makes the supplier list
    // reload.
    accept();
    return true;
}
