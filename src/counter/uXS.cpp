/*
 * Runs a counter sale from the first scan to the receipt. Scanned or typed items become lines of
 * qryWXL, and the data set's signals fill in each line's name, price and amount and refresh the
 * total. The header row in qryWX is made only on collecting: btnSKClick() checks the lines,
 * numbers and saves the sale, then opens the payment dialog, which receives the order and its
 * total through the global hand-over variables. startSale() then empties the window for the next
 * customer, whether or not the money was taken.
 */
#include "counter/uXS.h"

#include "core/DataSet.h"
#include "core/Clock.h"
#include "core/Codes.h"
#include "core/Messages.h"
#include "core/Money.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "masterdata/ItemSave.h"
#include "orders/OrderLinesGrid.h"
#include "orders/OrderLogic.h"
#include "orders/uWXDPrint.h"
#include "receivables/Receivables.h"
#include "receivables/uSF.h"
#include "store/Database.h"
#include "ui/KeyFilter.h"
#include "ui/RightsUi.h"
#include "ui/ScanInput.h"
#include "ui/uDataM.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

// What a line shows of its item, following its code.
const char* const ItemColumns[] = { "XMMC", "GG", "DWMC" };

// The left join keeps a line whose item is no longer in XM, with name and specification null.
// Ordering by ID gives the lines a fixed order. XMMC, GG and DWMC are not columns of WXL, so
// lineFieldChanged() fills them for a line being typed.
QString linesSql()
{
    return QStringLiteral("SELECT L.ID AS ID, L.ZDBH AS ZDBH, L.XMBH AS XMBH, X.XMMC AS XMMC, X.GG AS GG, "
                          "(SELECT DWMC FROM DW WHERE DWBH=X.DWBH) AS DWMC, L.SL AS SL, L.DJ AS DJ, L.JE AS JE, "
                          "L.ZKL AS ZKL, L.CBJ AS CBJ FROM WXL AS L LEFT JOIN XM AS X ON X.XMBH=L.XMBH "
                          "WHERE L.ZDBH=? ORDER BY L.ID");
}

} // namespace

// Builds the window, then starts the first sale. All connections are made before startSale(),
// because opening the line query must already reach the column layout and the total.
TfrmXS::TfrmXS(QWidget* parent)
    : QDialog(parent)
    , qryWX(new DataSet(this))
    , qryWXL(new DataSet(this))
    , qryXM(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmXS"));
    setWindowTitle(QStringLiteral("销售单"));
    qryWX->setObjectName(QStringLiteral("qryWX"));
    qryWX->setTable(QStringLiteral("WX"));
    // A sale is no job in the workshop and no estimate: those columns stay as the store sets them.
    qryWX->setUnwrittenFields({ QStringLiteral("GZZT"), QStringLiteral("DLBZ"), QStringLiteral("JCSJ"),
        QStringLiteral("BJBB"), QStringLiteral("QRBB"), QStringLiteral("QRR"), QStringLiteral("QRSJ") });
    qryWXL->setObjectName(QStringLiteral("qryWXL"));
    qryWXL->setTable(QStringLiteral("WXL"));
    // Lines are held back from the database while the sale is typed: they get their order number
    // only in btnSKClick(), and SaveOrder() then receives them together with the header.
    qryWXL->setCachedUpdates(true);
    qryXM->setObjectName(QStringLiteral("qryXM"));
    qryXM->setTable(QStringLiteral("XM"));
    // The item list is opened once for the life of the window. It serves the item drop-down, the
    // code lookup in addBarcode() and the names and prices in lineFieldChanged(), and startSale()
    // does not reopen it.
    OpenQuery(*qryXM, TfrmDataM::itemSql());
    for (const auto& [field, caption] : { std::pair { "XMBH", "项目编号" }, { "XMMC", "项目名称" }, { "GG", "规格" },
             { "DWMC", "单位" }, { "SJ", "售价" }, { "PYJM", "拼音简码" } })
        qryXM->model()->setCaption(QString::fromLatin1(field), QString::fromUtf8(caption));
    m_items = new ItemFilterModel(qryXM, this);
    m_items->setObjectName(QStringLiteral("itemFilter"));

    auto* lblTM = new QLabel(QStringLiteral("条码(&T)："), this);
    edtTM = new QLineEdit(this);
    edtTM->setObjectName(QStringLiteral("edtTM"));
    edtTM->setPlaceholderText(QStringLiteral("扫描商品条码；或在下面明细的项目编号里输入编号、名称或拼音"));
    lblTM->setBuddy(edtTM);
    lblZDBH = new QLabel(this);
    lblZDBH->setObjectName(QStringLiteral("lblZDBH"));

    cxGrid1 = new LinesGrid(qryWXL, this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    DataSetModel* m = qryWXL->model();
    m->setAppendRow(true);
    for (const auto& [field, caption] : { std::pair { "XMBH", "项目编号" }, { "XMMC", "项目名称" }, { "GG", "规格" },
             { "DWMC", "单位" }, { "SL", "数量" }, { "DJ", "单价" }, { "JE", "金额" } })
        m->setCaption(QString::fromLatin1(field), QString::fromUtf8(caption));
    // These fields come from the item, so they follow the code and are not typed.
    for (const char* f : ItemColumns)
        m->setReadOnlyField(QString::fromLatin1(f));
    for (const char* f : { "SL", "DJ", "JE" })
        m->setAlignment(QString::fromLatin1(f), Qt::AlignRight | Qt::AlignVCenter);
    cxGrid1->setLineEditors(nullptr, m_items);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    cxGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
        | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    cxGrid1->setTabKeyNavigation(true);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->horizontalHeader()->setSectionsMovable(false);
    cxGrid1->verticalHeader()->setFixedWidth(22);
    // Hides the technical columns and sets the widths after each model reset, since startSale()
    // reopens the query for every sale. A closed data set has no fields and is skipped. JE has no
    // width here because the last visible column stretches over the rest.
    auto arrange = [this] {
        if (qryWXL->fieldCount() == 0)
            return;
        for (const char* f : { "ID", "ZDBH", "ZKL", "CBJ" })
            cxGrid1->setColumnHidden(qryWXL->fieldIndex(QString::fromLatin1(f)), true);
        const QList<QPair<const char*, int>> widths
            = { { "XMBH", 130 }, { "XMMC", 240 }, { "GG", 100 }, { "DWMC", 60 }, { "SL", 80 }, { "DJ", 100 } };
        for (const auto& [f, w] : widths)
            cxGrid1->horizontalHeader()->resizeSection(qryWXL->fieldIndex(QString::fromLatin1(f)), w);
        hideMoneyColumns(cxGrid1, qryWXL);
    };
    connect(m, &QAbstractItemModel::modelReset, this, arrange);
    auto* actDelete = new QAction(QStringLiteral("删除明细"), cxGrid1);
    actDelete->setObjectName(QStringLiteral("actDeleteLine"));
    actDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The shortcut also works while a cell editor inside the grid has the focus, but not from the
    // barcode field.
    actDelete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    cxGrid1->addAction(actDelete);
    connect(actDelete, &QAction::triggered, this, [this] {
        const int row = cxGrid1->currentIndex().row();
        // The grid's append row lies past the rows of the data set and has nothing to delete.
        if (row < 0 || row >= qryWXL->rowCount())
            return;
        if (qryWXL->isEditing())
            qryWXL->cancel();
        // The row is tested again because cancelling a new line can remove it. With two posted
        // lines and a new one at row 2, the cancel leaves two rows, 2 < 2 fails, and no other line
        // is deleted in its place.
        if (row < qryWXL->rowCount() && qryWXL->moveTo(row))
            qryWXL->remove();
        showTotal();
    });

    lblHJJE = new QLabel(this);
    lblHJJE->setObjectName(QStringLiteral("lblHJJE"));
    QFont big = lblHJJE->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblHJJE->setFont(big);
    lblHJJE->setVisible(showsMoney());
    btnSK = new QPushButton(QStringLiteral("收款(F9)"), this);
    btnSK->setObjectName(QStringLiteral("btnSK"));
    btnSK->setAutoDefault(false);
    btnQX = new QPushButton(QStringLiteral("关闭"), this);
    btnQX->setObjectName(QStringLiteral("btnQX"));
    btnQX->setAutoDefault(false);
    applyRight(btnSK, Rights::Action::Collect);

    auto* top = new QHBoxLayout;
    top->addWidget(lblTM);
    top->addWidget(edtTM, 1);
    top->addWidget(lblZDBH);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Ctrl+Delete 删除明细"), this));
    bottom->addStretch(1);
    bottom->addWidget(lblHJJE);
    bottom->addSpacing(16);
    bottom->addWidget(btnSK);
    bottom->addWidget(btnQX);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(cxGrid1, 1);
    root->addLayout(bottom);
    setTabOrder(edtTM, cxGrid1);

    connect(qryWXL, &DataSet::fieldChanged, this, &TfrmXS::lineFieldChanged);
    connect(qryWXL, &DataSet::stateChanged, this, &TfrmXS::lineStateChanged);
    connect(qryWXL, &DataSet::dataChanged, this, &TfrmXS::showTotal);
    connect(btnSK, &QPushButton::clicked, this, [this] { btnSKClick(); });
    // F9 collects, as in 收款管理, wherever the focus is in the window.
    auto* f9 = new QShortcut(QKeySequence(Qt::Key_F9), this);
    f9->setContext(Qt::WindowShortcut);
    connect(f9, &QShortcut::activated, this, [this] {
        if (btnSK->isEnabled())
            btnSK->click();
    });
    connect(btnQX, &QPushButton::clicked, this, &TfrmXS::reject);
    KeyFilter::install(this);
    // Tab or Enter from 条码 goes to a new line (the grid would open its first), a code typed by hand
    // taken as a scan's; installed before the scanner's filter, which sees its keys first.
    edtTM->installEventFilter(this);
    KeyFilter::setOwnKeys(edtTM, true);
    // A scanner's burst in 条码 puts one of its item on the sale; in a line's item cell it names the item.
    connect(ScanInput::install(edtTM), &ScanInput::scanned, this, [this](const QString& code) { addBarcode(code); });
    startSale();
    resize(1000, 600);
}

// Resets the window to an empty sale. It runs at the end of the constructor and after each saved
// sale. The write id is cleared so that the next sale gets its own instead of being taken for a
// repeat of this one.
void TfrmXS::startSale()
{
    m_writeId.clear();
    m_collectId.clear();
    // The condition matches nothing, so the header opens with its columns and no row. It is then
    // not in insert state, which tells btnSKClick() to create a new number.
    OpenQuery(*qryWX, QStringLiteral("SELECT * FROM WX WHERE 1=0"));
    // The order number is bound as null, and a comparison with null matches no row, so the grid
    // starts empty with all its columns.
    OpenQuery(*qryWXL, linesSql(), { QVariant(QMetaType::fromType<QString>()) });
    qryWXL->model()->setEditable(true);
    m_lineWasEditing = false;
    showTotal();
    edtTM->clear();
    edtTM->setFocus();
}

// Opens the item cell of the append row, which is the model's last row, so the user can type a
// code, a name or pinyin at once.
void TfrmXS::typeNewLine()
{
    cxGrid1->setFocus(Qt::OtherFocusReason);
    const QModelIndex cell = qryWXL->model()->index(qryWXL->model()->rowCount() - 1, qryWXL->fieldIndex(QStringLiteral("XMBH")));
    cxGrid1->setCurrentIndex(cell);
    static_cast<QAbstractItemView*>(cxGrid1)->edit(cell);
}

// Handles Enter and Tab in the barcode field. Enter with text adds the item, and the text is
// cleared only on success, so a mistyped code can be corrected. Enter in the empty field, or Tab,
// moves to a new line in the grid. The key is consumed, so the dialog does not also act on it.
bool TfrmXS::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtTM && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if ((key->key() == Qt::Key_Tab || enter) && key->modifiers() == Qt::NoModifier) {
            const QString typed = edtTM->text().trimmed();
            if (enter && !typed.isEmpty()) {
                if (addBarcode(typed))
                    edtTM->clear();
            } else {
                typeNewLine();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A line counts only when it names an item, so a blank line does not make a sale that can be
// collected or that needs a question on closing.
bool TfrmXS::hasLines() const
{
    for (int r = 0; r < qryWXL->rowCount(); ++r)
        if (!qryWXL->value(r, QStringLiteral("XMBH")).toString().trimmed().isEmpty())
            return true;
    return false;
}

// Puts one unit of an item on the sale, for scans and for typed codes alike. A failed lookup ends
// here, while a lookup that worked but found nothing falls back to the item code and then reports
// the code as unknown. Returns true only when the line was posted.
bool TfrmXS::addBarcode(const QString& code)
{
    bool ok = false;
    QString xmbh = MasterData::itemOfBarcode(code, &ok);
    if (!ok)
        return false;
    // Typed by hand, the item's own code is taken as well.
    if (xmbh.isEmpty() && qryXM->locate(QStringLiteral("XMBH"), code) >= 0)
        xmbh = code;
    if (xmbh.isEmpty()) {
        Messages::show(QStringLiteral("未知条码：%1").arg(code));
        return false;
    }
    // The text in an open cell is first written to its line and that line posted, because the
    // steps below move to another row. If the line is refused, the scan is dropped and the line
    // stays for correction.
    cxGrid1->commitOpenCell();
    if (qryWXL->isEditing() && !qryWXL->post())
        return false;
    const int row = qryWXL->locate(QStringLiteral("XMBH"), xmbh);
    // A second scan of an item raises the quantity of its existing line instead of adding another,
    // and leaves a price changed by hand alone.
    if (row >= 0) {
        if (!qryWXL->moveTo(row) || !qryWXL->edit())
            return false;
        const Quantity had = Quantity::fromVariant(qryWXL->value(QStringLiteral("SL")));
        // Scale is one whole unit in raw form, so adding it turns 2 into 3 and 1.5 into 2.5
        // without rounding. Setting SL makes lineFieldChanged() work out the amount again.
        qryWXL->setValue(QStringLiteral("SL"), Quantity::fromRaw(had.raw() + Quantity::Scale).toVariant());
    } else {
        if (!qryWXL->append())
            return false;
        // Setting the code is enough: lineFieldChanged() adds the name, price and amount, and
        // lineStateChanged() has given the new line its quantity of 1.
        qryWXL->setValue(QStringLiteral("XMBH"), xmbh);
    }
    const bool posted = qryWXL->post();
    showTotal();
    edtTM->setFocus();
    return posted;
}

// Gives a new line its first quantity. m_lineWasEditing holds the state from the previous call, so
// the 1 is set only on entering the insert, and a quantity the user clears later is not filled in
// again.
void TfrmXS::lineStateChanged()
{
    const bool editing = qryWXL->isEditing();
    // A new line counts one of its item until told otherwise.
    if (qryWXL->state() == DataSet::State::Insert && !m_lineWasEditing && qryWXL->value(QStringLiteral("SL")).isNull())
        qryWXL->setValue(QStringLiteral("SL"), Quantity::fromUnits(1).toVariant());
    m_lineWasEditing = editing;
    if (!editing)
        showTotal();
}

// Completes the line being edited after a field has changed. A new code sets the item's fields and
// price; a new code, quantity or price sets the amount. A change to JE itself reaches only the
// total, so an amount typed by hand stands until one of those three changes.
void TfrmXS::lineFieldChanged(const QString& field)
{
    if (m_calculating || !qryWXL->isEditing())
        return;
    if (field == QLatin1String("XMBH")) {
        const QString code = qryWXL->text(field).trimmed();
        const int row = code.isEmpty() ? -1 : qryXM->locate(QStringLiteral("XMBH"), code);
        // For an empty or unknown code the fields are set to null, so the name of the previous
        // item does not stay beside the new code.
        for (const char* f : ItemColumns)
            qryWXL->setValue(QString::fromLatin1(f),
                row < 0 ? QVariant(QMetaType::fromType<QString>()) : qryXM->value(row, QString::fromLatin1(f)));
        if (row < 0 && !code.isEmpty()) {
            const QString why = Orders::CheckLineItem(code, *qryXM);
            // The text is worked out now, but the box opens from the event loop, after the data
            // set has finished reporting this change. A modal box here would run events in the
            // middle of it.
            QTimer::singleShot(0, this, [why] { Messages::show(why); });
        } else if (row >= 0) {
            const QVariant price = Orders::ItemPrice(code, *qryXM);
            // Setting DJ calls this method again, and that inner call already computes the amount.
            // An item without a price leaves DJ as it was.
            if (!price.isNull())
                qryWXL->setValue(QStringLiteral("DJ"), price);
        }
    }
    if (field == QLatin1String("XMBH") || field == QLatin1String("SL") || field == QLatin1String("DJ")) {
        const Orders::Amount a
            = Orders::CalcLineAmount(qryWXL->value(QStringLiteral("SL")), qryWXL->value(QStringLiteral("DJ")));
        if (a.status == Orders::Amount::Overflow) {
            QTimer::singleShot(0, this, [] { Messages::show(Orders::Amount::overflowMessage()); });
        } else if (a.status == Orders::Amount::Set) {
            // The flag makes the nested call for JE return at once. On overflow JE is not touched,
            // and the user gets a message instead.
            m_calculating = true;
            qryWXL->setValue(QStringLiteral("JE"), a.value.toVariant());
            m_calculating = false;
        }
    }
    showTotal();
}

// Shows a dash when the lines give no total. btnSKClick() stops on the same condition.
void TfrmXS::showTotal()
{
    const auto total = Orders::CalcOrderTotal(*qryWXL);
    lblHJJE->setText(QStringLiteral("合计：%1").arg(total ? moneyText(*total) : QStringLiteral("—")));
}

// Saves the sale and collects it. False means nothing was handed to the payment dialog and the
// lines are still on the screen. True means the sale is stored, even if the payment was abandoned.
bool TfrmXS::btnSKClick()
{
    cxGrid1->commitOpenCell();
    if (qryWXL->isEditing() && !qryWXL->post())
        return false;
    // The empty line the grid appends as the user moves past the last is no item sold.
    for (int r = qryWXL->rowCount() - 1; r >= 0; --r)
        if (qryWXL->value(r, QStringLiteral("XMBH")).toString().trimmed().isEmpty() && qryWXL->moveTo(r))
            qryWXL->remove();
    if (!hasLines()) {
        Messages::show(QStringLiteral("请先扫描或输入要销售的项目"));
        edtTM->setFocus();
        return false;
    }
    // Both rights are needed, since the button writes an order as well as taking money.
    if (!Rights::check(Rights::Action::ChangeData) || !Rights::check(Rights::Action::Collect))
        return false;
    if (const auto problem = Orders::CheckLines(*qryWXL)) {
        Messages::show(problem->message);
        // A negative row means the problem belongs to no single line, so there is no cell to go
        // to.
        if (problem->row >= 0)
            cxGrid1->goToCell(problem->row, qryWXL->fieldIndex(problem->field));
        return false;
    }
    const auto total = Orders::CalcOrderTotal(*qryWXL);
    if (!total)
        return false;
    // After a failed save the header is still in insert state. A second press then keeps its
    // number and date instead of drawing a new number.
    if (qryWX->state() != DataSet::State::Insert) {
        // A number of the sale's own kind: the orders' WX_ numbers go on undisturbed.
        const QString number = CreateOrderNum(
            QStringLiteral("ZDBH"), QStringLiteral("WX"), QStringLiteral("ZDRQ"), QString::fromLatin1(Orders::CounterSalePrefix));
        if (number.isEmpty() || !qryWX->append())
            return false;
        qryWX->setValue(QStringLiteral("ZDBH"), number);
        qryWX->setValue(QStringLiteral("ZDRQ"), DateText(Clock::today()));
        qryWX->setValue(QStringLiteral("ZDSJ"), DateTimeText(Clock::now()));
        qryWX->setValue(QStringLiteral("SKZT"), OrderStatus::Uncollected);
    }
    // Set on every attempt, because lines may have been changed or added since a failed one.
    qryWX->setValue(QStringLiteral("HJJE"), total->toVariant());
    qryWXL->setAll(QStringLiteral("ZDBH"), qryWX->value(QStringLiteral("ZDBH")));
    // The id is made once for a sale and kept through retries, so SaveOrder() can recognise a sale
    // that an earlier attempt did store. In that case the number it was saved under is used and no
    // second order is written.
    if (m_writeId.isEmpty())
        m_writeId = Store::newWriteId();
    const Orders::SaveResult saved = Orders::SaveOrder(*qryWX, *qryWXL, m_writeId);
    QString zdbh;
    if (saved.alreadySaved) {
        zdbh = saved.savedNumber;
    } else if (!saved) {
        if (saved.error != Orders::SaveResult::Error::Told)
            Messages::show(saved.message);
        return false;
    } else {
        // Read after the save, because SaveOrder() may have had to move the sale to the next
        // number.
        zdbh = qryWX->text(QStringLiteral("ZDBH"));
        if (!saved.message.isEmpty()) // saved under the next number
            Messages::show(saved.message);
    }
    m_last = zdbh;

    // Collected at once; a sale has nobody to owe it, so it is paid in full.
    gZDBH = zdbh;
    gHJJE = *total;
    // Must be cleared before the dialog opens: it is read afterwards as the sign that the money
    // was taken, and a true left by an earlier dialog would count as payment.
    gOK = false;
    bool slip = false;
    QString receiptNo;
    // Made outside the commit function, so repeated confirmations in this dialog carry the same id
    // and stand for one collection.
    const QString collectId = Store::newWriteId();
    {
        TfrmSF dialog(this);
        // Replaces the dialog's own commit to add the rule for sales: a remaining debt of even
        // 0.01 is refused, and zero passes. receiptNo is captured by reference and is declared
        // outside the block, so it outlives the dialog.
        dialog.commit = [&](const Receivables::Collection& typed) {
            if (Receivables::debtAfter(typed) > Money()) {
                Messages::show(QStringLiteral("销售单须当场收清，不能欠款"));
                return false;
            }
            Receivables::Collection c = typed;
            c.writeId = collectId;
            return Receivables::collect(c, &receiptNo, gHYKH);
        };
        dialog.exec();
        slip = dialog.printReceipt();
    }
    // The sale is in the database by now, paid or not, so the window is emptied in both cases.
    // Leaving the lines would let the same goods be saved again.
    startSale();
    // Without a payment the order keeps the status Uncollected set above, and the message tells
    // the user where to collect it later.
    if (!gOK) {
        lblZDBH->setText(QStringLiteral("%1 未收款").arg(zdbh));
        Messages::show(QStringLiteral("销售单 %1 已保存，尚未收款：可在“财务管理”中收款").arg(zdbh));
        return true;
    }
    lblZDBH->setText(QStringLiteral("%1 已收款").arg(zdbh));
    if (gPrint)
        PrintOrder(zdbh, PrintMode::Print, this);
    AfterPayment(receiptNo, slip, this);
    edtTM->setFocus();
    return true;
}

// The close button and Escape both end here. A line still being typed is posted first, so that it
// counts when asking whether to give the sale up. A sale already saved raises no question, because
// startSale() has emptied the lines.
void TfrmXS::reject()
{
    cxGrid1->commitOpenCell();
    if (qryWXL->isEditing())
        qryWXL->post();
    if (hasLines() && !Messages::confirmTitled(windowTitle(), QStringLiteral("这张销售单还没有收款，放弃它吗？")))
        return;
    QDialog::reject();
}
