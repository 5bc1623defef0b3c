/*
 * Takes stock: loads parts with their book quantity, accepts a count for each by typing or
 * scanning, shows the difference and books the counts together. Every count, typed or scanned,
 * passes through cellChanged, which checks it and writes the difference; updateSummary and
 * btnBookClick rely on that text and do not check again. m_loading silences cellChanged while code
 * fills or clears cells. Counts live in the grid until they are booked, so btnLoadClick and reject
 * ask before discarding them.
 */
#include "stock/uPD.h"
#include "masterdata/ItemSave.h"
#include "ui/ScanInput.h"

#include "core/Messages.h"
#include "core/uSys.h"
#include "stock/StockLogic.h"
#include "store/Database.h"
#include "ui/Controls.h"
#include "ui/KeyFilter.h"
#include "ui/RightsUi.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
// Columns 0 to 4 follow the order of the SELECT in btnLoadClick, 5 is the public CountedColumn and
// 6 the difference. Moving one means changing the query, the headings and these numbers together.
constexpr int kBookColumn = 4;
constexpr int kDiffColumn = 6;
// The book quantity's cell keeps it in hundredths, and whether the part is counted whole.
constexpr int kHundredthsRole = Qt::UserRole;
constexpr int kWholeRole = Qt::UserRole + 1;
} // namespace

TfrmPD::TfrmPD(QWidget* parent)
    : QDialog(parent,
        Controls::ListWindowFlags)
{
    setObjectName(QStringLiteral("TfrmPD"));
    setWindowTitle(QStringLiteral("库存盘点"));
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    edtFilter = named(new QLineEdit(this), "edtFilter");
    edtFilter->setPlaceholderText(QStringLiteral("编号、名称或货位，空为全部配件"));
    btnLoad = named(new QPushButton(QStringLiteral("载入"), this), "btnLoad");
    grdPD = named(new QTableWidget(0, 7, this), "grdPD");
    grdPD->setHorizontalHeaderLabels({ QStringLiteral("项目编号"), QStringLiteral("项目名称"), QStringLiteral("规格"),
        QStringLiteral("货位"), QStringLiteral("账面数量"), QStringLiteral("实盘数量"), QStringLiteral("差异") });
    grdPD->setSelectionMode(QAbstractItemView::SingleSelection);
    // Typing on a cell starts the entry at once, so counts can be keyed without opening each cell
    // first. Cells other than the count are made read-only one by one when loaded.
    grdPD->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grdPD->horizontalHeader()->setDefaultSectionSize(110);
    // The name takes what the window leaves: 差异, the last column, keeps its width and is never cut.
    grdPD->horizontalHeader()->setStretchLastSection(false);
    grdPD->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdPD->horizontalHeader()->setMinimumSectionSize(90);
    grdPD->setColumnWidth(2, 170);
    lblSummary = named(new QLabel(this), "lblSummary");
    edtBZ = named(new QLineEdit(this), "edtBZ");
    btnBook = named(new QPushButton(QStringLiteral("盘点入账"), this), "btnBook");
    btnTC = named(new QPushButton(QStringLiteral("退出"), this), "btnTC");
    for (QPushButton* b : { btnLoad, btnBook, btnTC }) {
        // Enter in the filter box loads through returnPressed; an automatic default button would
        // be pressed by the same key.
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("盘点范围"), this));
    top->addWidget(edtFilter, 1);
    top->addWidget(btnLoad);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblSummary, 1);
    bottom->addWidget(new QLabel(QStringLiteral("备注"), this));
    bottom->addWidget(edtBZ, 1);
    bottom->addWidget(btnBook);
    bottom->addWidget(btnTC);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(grdPD, 1);
    root->addLayout(bottom);

    connect(btnLoad, &QPushButton::clicked, this, &TfrmPD::btnLoadClick);
    connect(edtFilter, &QLineEdit::returnPressed, this, &TfrmPD::btnLoadClick);
    connect(btnBook, &QPushButton::clicked, this, &TfrmPD::btnBookClick);
    applyRight(btnBook, Rights::Action::StockMove);
    connect(btnTC, &QPushButton::clicked, this, &TfrmPD::reject);
    // The one place where a count is checked, whether it was typed or set by countScanned.
    connect(grdPD, &QTableWidget::cellChanged, this, &TfrmPD::cellChanged);
    KeyFilter::install(this);
    // A scanner's burst in the filter box counts one of that part; typing there still filters.
    connect(ScanInput::install(edtFilter), &ScanInput::scanned, this, &TfrmPD::countScanned);
    // Loads every part at the start, since the filter is still blank. There are no counts yet, so
    // no question is asked.
    btnLoadClick();
    resize(1000, 640);
}

// Fills the grid from the parts that match the filter, replacing the rows and any counts in them.
// Refusing the question leaves everything as it was.
void TfrmPD::btnLoadClick()
{
    if (hasCounts()
        && !Messages::confirmTitled(QStringLiteral("载入"), QStringLiteral("已录入的实盘数量尚未入账，重新载入将清除，确定吗？")))
        return;
    QString sql = QStringLiteral("SELECT XMBH, XMMC, GG, HW, COALESCE(KCSL,0), COALESCE(ZJ,0) FROM XM WHERE XMLX=?");
    QVariantList params { Stock::partType() };
    const QString typed = edtFilter->text().trimmed();
    if (!typed.isEmpty()) {
        sql += QStringLiteral(" AND (XMBH LIKE ? ESCAPE '\\' OR XMMC LIKE ? ESCAPE '\\' OR HW LIKE ? ESCAPE '\\')");
        // One value for each of the three LIKE marks, bound after the part type in the same order
        // as in the SQL.
        params << LikeContains(typed) << LikeContains(typed) << LikeContains(typed);
    }
    // In shelf order, as the shelves are walked.
    sql += QStringLiteral(" ORDER BY COALESCE(HW,''), XMBH");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Setting an item emits cellChanged; without the flag each new cell would be handled as an
    // entry while its row is still incomplete.
    m_loading = true;
    grdPD->setRowCount(0);
    QSqlQuery q(Store::connection());
    // The rows are read once from first to last, so the driver need not keep them for going back.
    q.setForwardOnly(true);
    const QString text = Store::dialect(sql); // LIKE ignores case on either engine
    bool ok = q.prepare(text);
    for (const QVariant& p : params)
        q.addBindValue(p);
    ok = ok && q.exec();
    // The old rows are already gone, so after a failure the message is followed by an empty list,
    // not by outdated quantities.
    if (!ok)
        Messages::show(text + QLatin1Char('\n') + q.lastError().text());
    if (ok) {
        while (q.next()) {
            const int row = grdPD->rowCount();
            grdPD->insertRow(row);
            // Five fields become cells. The sixth, ZJ, gets no column and is kept as the
            // whole-units mark on the book cell.
            for (int c = 0; c < 5; ++c) {
                auto* item = new QTableWidgetItem(q.value(c).toString());
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                if (c == kBookColumn) {
                    item->setText(Stock::quantityText(q.value(c).toLongLong()));
                    // The raw number is kept beside the text so that differences are worked out on
                    // exact hundredths and not on formatted text: 250 for 2.5 units.
                    item->setData(kHundredthsRole, q.value(c).toLongLong());
                    item->setData(kWholeRole, q.value(5).toLongLong() != 0);
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                }
                grdPD->setItem(row, c, item);
            }
            // Empty items are created for the count and the difference too, because the other
            // methods use item() without checking for null.
            auto* counted = new QTableWidgetItem();
            counted->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdPD->setItem(row, CountedColumn, counted);
            auto* diff = new QTableWidgetItem();
            diff->setFlags(diff->flags() & ~Qt::ItemIsEditable);
            diff->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdPD->setItem(row, kDiffColumn, diff);
        }
    }
    m_loading = false;
    QApplication::restoreOverrideCursor();
    updateSummary();
}

// Adds one unit to the part a scanned code belongs to. The code is looked up as a barcode first
// and then tried as a part number in the list; the part must be among the loaded rows, otherwise a
// message tells whether the code is unknown or the part is not listed.
void TfrmPD::countScanned(const QString& code)
{
    bool ok = false;
    QString xmbh = MasterData::itemOfBarcode(code, &ok);
    // A lookup that failed is not the same as a code without a part, so the scan is not reported
    // as unknown.
    if (!ok)
        return;
    if (xmbh.isEmpty() && rowOf(code) >= 0)
        xmbh = code; // a label printed with the part's own code
    const int row = xmbh.isEmpty() ? -1 : rowOf(xmbh);
    if (row < 0) {
        Messages::show(xmbh.isEmpty() ? QStringLiteral("未知条码：%1").arg(code)
                                      : QStringLiteral("配件 %1 不在盘点清单中，请清空筛选后重新载入").arg(xmbh));
        return;
    }
    QTableWidgetItem* counted = grdPD->item(row, CountedColumn);
    Quantity now;
    // A blank cell does not give a number and counts as zero, so the first scan makes it one.
    if (!Quantity::parse(counted->text().trimmed(), &now))
        now = Quantity();
    // One unit is 100 hundredths: 250 becomes 350, that is 2.5 becomes 3.5. Setting the text
    // triggers cellChanged, which checks the new count and updates difference and summary as for a
    // typed one.
    counted->setText(Stock::quantityText(now.raw() + 100));
    grdPD->setCurrentCell(row, CountedColumn);
    grdPD->scrollToItem(counted);
}

// Compares the whole part number, case included, against the loaded rows; a part outside the
// filter gives -1 even though it exists.
int TfrmPD::rowOf(const QString& xmbh) const
{
    for (int r = 0; r < grdPD->rowCount(); ++r)
        if (grdPD->item(r, 0)->text() == xmbh)
            return r;
    return -1;
}

// Checks an entered count and shows its difference from the book quantity. A blank takes the count
// back, and the part is then not booked; 0 is a real count, meaning that nothing was found.
void TfrmPD::cellChanged(int row, int column)
{
    if (m_loading || column != CountedColumn)
        return;
    QTableWidgetItem* item = grdPD->item(row, column);
    QTableWidgetItem* diff = grdPD->item(row, kDiffColumn);
    const QString text = item->text().trimmed();
    // Clearing a refused entry below changes this same cell, which would call this method again
    // from within itself.
    m_loading = true;
    if (text.isEmpty()) {
        diff->setText(QString());
    } else {
        Quantity parsed;
        const bool ok = Quantity::parse(text, &parsed);
        const qint64 counted = parsed.raw();
        QTableWidgetItem* bookItem = grdPD->item(row, kBookColumn);
        QString why;
        // Zero and MaxQuantity themselves are accepted. The parsed number is used further on only
        // when parsing succeeded.
        if (!ok || counted < 0 || counted > Stock::MaxQuantity)
            why = QStringLiteral("实盘数量必须是不小于0的数字，最多两位小数");
        else if (bookItem->data(kWholeRole).toBool() && !Stock::isWholeQuantity(counted))
            why = Stock::wholeUnitsText(grdPD->item(row, 0)->text(), grdPD->item(row, 1)->text());
        if (!why.isEmpty()) {
            // The refused text is removed, not left marked, because btnBookClick takes whatever
            // stands in the column as already checked.
            item->setText(QString());
            diff->setText(QString());
            // This branch returns early and so lowers the flag itself; left up, it would keep
            // later entries from being checked.
            m_loading = false;
            Messages::show(why);
            updateSummary();
            return;
        }
        const qint64 book = bookItem->data(kHundredthsRole).toLongLong();
        // The form of this text matters elsewhere: updateSummary reads the leading sign and
        // btnBookClick compares with exactly "0". With 500 on the books, a count of 650 gives a
        // plus and the text for 150, and a count of 300 gives the text for -200, whose minus comes
        // from quantityText.
        diff->setText(counted == book ? QStringLiteral("0")
                                      : (counted > book ? QStringLiteral("+") : QString())
                                          + Stock::quantityText(counted - book));
    }
    m_loading = false;
    updateSummary();
}

// Spaces alone do not count as an entry, the same test updateSummary and btnBookClick use.
bool TfrmPD::hasCounts() const
{
    for (int r = 0; r < grdPD->rowCount(); ++r)
        if (!grdPD->item(r, CountedColumn)->text().trimmed().isEmpty())
            return true;
    return false;
}

// Recounts the whole grid after each change. A part counted equal to the books is neither gain nor
// loss: of 5 counted with 1 gain and 2 losses, 2 agreed.
void TfrmPD::updateSummary()
{
    int counted = 0, gains = 0, losses = 0;
    for (int r = 0; r < grdPD->rowCount(); ++r) {
        const QString d = grdPD->item(r, kDiffColumn)->text();
        if (grdPD->item(r, CountedColumn)->text().trimmed().isEmpty())
            continue;
        ++counted;
        if (d.startsWith(QLatin1Char('+')))
            ++gains;
        else if (d.startsWith(QLatin1Char('-')))
            ++losses;
    }
    lblSummary->setText(QStringLiteral("共 %1 种，已盘 %2 种，盘盈 %3 种，盘亏 %4 种")
                            .arg(grdPD->rowCount())
                            .arg(counted)
                            .arg(gains)
                            .arg(losses));
}

// Collects the counted rows, asks, and hands them to bookStocktake in one call. Rows that agree
// with the books are passed along too; the differences are counted here just for the question.
bool TfrmPD::btnBookClick()
{
    QVector<Stock::Count> counts;
    int differences = 0;
    for (int r = 0; r < grdPD->rowCount(); ++r) {
        const QString text = grdPD->item(r, CountedColumn)->text().trimmed();
        if (text.isEmpty())
            continue;
        Quantity counted;
        Quantity::parse(text, &counted); // checked as it was typed
        counts.append({ grdPD->item(r, 0)->text(), counted.raw() });
        if (grdPD->item(r, kDiffColumn)->text() != QLatin1String("0"))
            ++differences;
    }
    if (counts.isEmpty()) {
        Messages::show(QStringLiteral("请先录入实盘数量"));
        return false;
    }
    if (!Messages::confirmTitled(QStringLiteral("盘点入账"), QStringLiteral("已盘 %1 种，其中 %2 种与账面不符。\n差异将作为盘点调整记入库存，确定入账吗？")
                               .arg(counts.size())
                               .arg(differences)))
        return false;
    QString number;
    int booked = 0;
    // When the booking is refused the counts stay in the grid, so they can be corrected or booked
    // again without being retyped.
    if (!Stock::bookStocktake(counts, edtBZ->text(), &number, &booked))
        return false;
    // The number of adjusted parts is the one the booking reports, not the count of differences
    // made above from the grid.
    Messages::info(QStringLiteral("盘点单 %1 已入账，调整 %2 种配件").arg(number).arg(booked));
    edtBZ->clear();
    // The booked counts are cleared before reloading, or btnLoadClick would warn that they are not
    // yet booked. The flag spares a check and a recount of the whole grid for each cleared row.
    m_loading = true;
    for (int r = 0; r < grdPD->rowCount(); ++r)
        grdPD->item(r, CountedColumn)->setText(QString());
    m_loading = false;
    // Reads the quantities again so that the next count is compared with the stock after the
    // adjustment.
    btnLoadClick();
    return true;
}

// The exit button comes here, and so does closing the window, since QDialog turns a close into
// reject(). Answering no returns without calling the base method, and the window stays open with
// its counts.
void TfrmPD::reject()
{
    if (hasCounts()
        && !Messages::confirmTitled(QStringLiteral("退出"), QStringLiteral("已录入的实盘数量尚未入账，确定退出吗？")))
        return;
    QDialog::reject();
}
