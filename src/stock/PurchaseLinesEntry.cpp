/*
 * Lets the user type bought parts one at a time and keeps them as checked lines with a running
 * total. Typed text goes through itemEntered, which turns it into a part code and shows the name,
 * then through addLine, which checks everything again and hands a finished Line to appendLine. The
 * lines live twice, in m_lines and as rows of grdLines, and a row's index is its index in m_lines,
 * so both must change together. Each change of m_lines is followed by updateTotal, which refreshes
 * the label and emits linesChanged.
 */
#include "stock/PurchaseLinesEntry.h"
#include "masterdata/ItemSave.h"

#include "core/Messages.h"
#include "stock/StockLogic.h"
#include "store/Database.h"
#include "ui/KeyFilter.h"

#include <QCompleter>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Cuts at the first double space, so "A01  Filter  10mm" gives "A01", while a code typed alone
// comes back whole. The separator must stay the same as in the completer entries built by the
// constructor.
QString codeOf(const QString& typed)
{
    // A completion reads "code  name  规格".
    return typed.section(QStringLiteral("  "), 0, 0).trimmed();
}

} // namespace

PurchaseLinesEntry::PurchaseLinesEntry(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PurchaseLinesEntry"));
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    edtXMBH = named(new QLineEdit(this), "edtXMBH");
    edtXMBH->setPlaceholderText(QStringLiteral("编号、名称或拼音"));
    {
        // Parts offered while typing, matched anywhere.
        QStringList entries;
        // The list is read once, when the widget is built. A part stored later is not offered here
        // but can still be typed, because itemEntered and addLine query XM themselves.
        QSqlQuery q(Store::connection());
        q.prepare(QStringLiteral("SELECT XMBH, XMMC, GG FROM XM WHERE XMLX=? ORDER BY ID"));
        q.addBindValue(Stock::partType());
        q.exec();
        while (q.next())
            entries << QStringLiteral("%1  %2  %3").arg(q.value(0).toString(), q.value(1).toString(),
                           q.value(2).toString())
                           .trimmed();
        auto* completer = new QCompleter(entries, edtXMBH);
        completer->setFilterMode(Qt::MatchContains);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        edtXMBH->setCompleter(completer);
        // The completion carries name and 规格 as well, and only the code belongs in the field.
        // itemEntered and addLine cut the text with codeOf again, so a full completion left in the
        // field is accepted too.
        connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& text) { edtXMBH->setText(codeOf(text)); });
    }
    lblXMMC = named(new QLabel(this), "lblXMMC");
    lblXMMC->setMinimumWidth(160);
    edtSL = named(new QLineEdit(this), "edtSL");
    edtDJ = named(new QLineEdit(this), "edtDJ");
    btnAddLine = named(new QPushButton(QStringLiteral("添加"), this), "btnAddLine");
    btnDelLine = named(new QPushButton(QStringLiteral("删除行"), this), "btnDelLine");
    // Without focus the buttons leave the cursor in the field being typed, and without autoDefault
    // a dialog does not press them when Enter is hit in a field.
    for (QPushButton* b : { btnAddLine, btnDelLine }) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    grdLines = named(new QTableWidget(0, 6, this), "grdLines");
    grdLines->setHorizontalHeaderLabels({ QStringLiteral("项目编号"), QStringLiteral("项目名称"), QStringLiteral("规格"),
        QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额") });
    // Cells are only a view of m_lines. An edit in the grid would not reach the stored line or the
    // total.
    grdLines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLines->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLines->setSelectionMode(QAbstractItemView::SingleSelection);
    grdLines->setFocusPolicy(Qt::NoFocus);
    grdLines->horizontalHeader()->setStretchLastSection(true);
    grdLines->horizontalHeader()->setDefaultSectionSize(120);
    grdLines->setColumnWidth(1, 220);
    lblHJJE = named(new QLabel(this), "lblHJJE");

    auto* entry = new QHBoxLayout;
    entry->addWidget(caption(QStringLiteral("配件"), edtXMBH, this));
    entry->addWidget(edtXMBH, 2);
    entry->addWidget(lblXMMC, 2);
    entry->addWidget(caption(QStringLiteral("数量"), edtSL, this));
    entry->addWidget(edtSL, 1);
    entry->addWidget(caption(QStringLiteral("单价"), edtDJ, this));
    entry->addWidget(edtDJ, 1);
    entry->addWidget(btnAddLine);
    entry->addWidget(btnDelLine);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addLayout(entry);
    root->addWidget(grdLines, 1);

    setTabOrder(edtXMBH, edtSL);
    setTabOrder(edtSL, edtDJ);
    connect(edtXMBH, &QLineEdit::editingFinished, this, &PurchaseLinesEntry::itemEntered);
    // Enter in the price adds the line and starts the next one.
    connect(edtDJ, &QLineEdit::returnPressed, this, &PurchaseLinesEntry::btnAddLineClick);
    KeyFilter::setOwnKeys(edtDJ, true);
    connect(btnAddLine, &QPushButton::clicked, this, &PurchaseLinesEntry::btnAddLineClick);
    connect(btnDelLine, &QPushButton::clicked, this, &PurchaseLinesEntry::btnDelLineClick);
    updateTotal();
}

// Runs when the part field is left or Enter is pressed in it. It only helps the typist: an unknown
// code clears the name and shows no message, since the refusal belongs to addLine.
void PurchaseLinesEntry::itemEntered()
{
    QString code = codeOf(edtXMBH->text());
    // A scanned barcode stands for its part.
    bool ok = false;
    if (const QString byBarcode = MasterData::itemOfBarcode(code, &ok); ok && !byBarcode.isEmpty())
        code = byBarcode;
    // setText does not emit editingFinished, so this does not call the method again.
    if (code != edtXMBH->text())
        edtXMBH->setText(code);
    QSqlQuery q(Store::connection());
    q.prepare(QStringLiteral("SELECT XMMC, GG, CBJ, XMLX FROM XM WHERE XMBH=?"));
    q.addBindValue(code);
    if (code.isEmpty() || !q.exec() || !q.next()) {
        lblXMMC->clear();
        return;
    }
    lblXMMC->setText(q.value(0).toString() + (q.value(1).toString().isEmpty() ? QString() : QLatin1Char(' ') + q.value(1).toString()));
    // The last average cost is the likely price; a typed price stays.
    if (edtDJ->text().trimmed().isEmpty() && !q.value(2).isNull())
        edtDJ->setText(Money::fromVariant(q.value(2)).toPlain());
}

// Checks part, quantity and cost in that order and stops at the first refusal; nothing is appended
// until all have passed. xmbh may be a code or a whole completion text, but barcodes are resolved
// in itemEntered, not here.
bool PurchaseLinesEntry::addLine(const QString& xmbh, const QString& quantity, const QString& unitCost)
{
    const QString code = codeOf(xmbh);
    if (code.isEmpty()) {
        Messages::show(QStringLiteral("配件不能为空值"));
        edtXMBH->setFocus();
        return false;
    }
    QSqlQuery q(Store::connection());
    q.prepare(QStringLiteral("SELECT XMMC, GG, XMLX, COALESCE(ZJ,0) FROM XM WHERE XMBH=?"));
    q.addBindValue(code);
    if (!q.exec() || !q.next()) {
        Messages::show(QStringLiteral("项目编号“%1”不存在").arg(code));
        edtXMBH->setFocus();
        return false;
    }
    // itemEntered shows the name of any XM row, a service included, so the kind has to be checked
    // here.
    if (q.value(2).toString() != Stock::partType()) {
        Messages::show(QStringLiteral("“%1”是服务项目，不能采购").arg(code));
        edtXMBH->setFocus();
        return false;
    }
    Line line;
    line.xmbh = code;
    line.name = q.value(0).toString();
    line.gg = q.value(1).toString();
    QString why;
    if (!Stock::parseQuantity(quantity, &line.quantity, &why)) {
        Messages::show(why);
        edtSL->setFocus();
        return false;
    }
    // A non-zero ZJ means the part is sold in whole units only, and a null one counts as 0. The
    // test needs the parsed quantity, which is in hundredths: 1.5 arrives as 150 and is refused
    // for such a part.
    if (q.value(3).toLongLong() != 0 && !Stock::isWholeQuantity(line.quantity)) {
        Messages::show(Stock::wholeUnitsText(code, line.name));
        edtSL->setFocus();
        return false;
    }
    if (!Stock::parseCost(unitCost, &line.unitCost, &why)) {
        Messages::show(why);
        edtDJ->setFocus();
        return false;
    }
    appendLine(line);
    return true;
}

// Checks nothing, so stored lines appear as they were saved. The same part may be appended twice
// and then has two rows.
void PurchaseLinesEntry::appendLine(const Line& line)
{
    m_lines.append(line);
    const int row = grdLines->rowCount();
    grdLines->insertRow(row);
    // The amount is worked out for display and not kept in Line: a quantity of 250 (2.50) at 4.00
    // shows 10.00.
    const QStringList cells = { line.xmbh, line.name, line.gg, Stock::quantityText(line.quantity),
        moneyText(line.unitCost), moneyText(costOf(Quantity::fromRaw(line.quantity), line.unitCost)) };
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells.at(c));
        item->setTextAlignment(c >= 3 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
        grdLines->setItem(row, c, item);
    }
    // The new row becomes the current one, so 删除行 pressed straight afterwards removes the line
    // just added.
    grdLines->setCurrentCell(row, 0);
    updateTotal();
}

void PurchaseLinesEntry::clearEntry()
{
    edtXMBH->clear();
    lblXMMC->clear();
    edtSL->clear();
    edtDJ->clear();
}

void PurchaseLinesEntry::btnAddLineClick()
{
    // A refusal keeps the typed text, so only the wrong field needs correcting.
    if (!addLine(edtXMBH->text(), edtSL->text(), edtDJ->text()))
        return;
    clearEntry();
    edtXMBH->setFocus();
}

// The part field alone decides whether something is typed: with it blank the result is true, even
// if a quantity or price was entered. Unlike btnAddLineClick, success does not move the focus.
bool PurchaseLinesEntry::takeTyped()
{
    if (edtXMBH->text().trimmed().isEmpty())
        return true;
    if (!addLine(edtXMBH->text(), edtSL->text(), edtDJ->text()))
        return false;
    clearEntry();
    return true;
}

void PurchaseLinesEntry::btnDelLineClick()
{
    // currentRow is -1 when no row is current, for instance in an empty grid.
    const int row = grdLines->currentRow();
    if (row < 0 || row >= m_lines.size())
        return;
    m_lines.removeAt(row);
    grdLines->removeRow(row);
    updateTotal();
}

void PurchaseLinesEntry::clear()
{
    m_lines.clear();
    grdLines->setRowCount(0);
    clearEntry();
    updateTotal();
}

// Adds up from m_lines each time instead of adjusting an old total. Call it after m_lines has
// changed, because receivers of linesChanged may read lines() at once.
void PurchaseLinesEntry::updateTotal()
{
    Money total;
    for (const Line& l : m_lines)
        total += costOf(Quantity::fromRaw(l.quantity), l.unitCost);
    lblHJJE->setText(QStringLiteral("共 %1 行    合计金额：%2").arg(m_lines.size()).arg(moneyText(total)));
    emit linesChanged();
}
