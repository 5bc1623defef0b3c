/*
 * Shows what the technicians earn in commission for a month, and lets an order line be divided
 * among up to three of them. btnSSClick reads the month's parts once into m_parts and sums them
 * for the left grid; showStatement takes the chosen technician's statement from the same parts, so
 * moving between rows needs no new query. The rules and TfrmJSFP, the dialog that divides lines,
 * can change the figures, so the month is queried again when either closes. In TfrmJSFP the
 * selected row decides which line showLine loads and btnSaveClick stores.
 */
#include "reports/uTCBB.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "orders/OrderLogic.h"
#include "reports/Commission.h"
#include "reports/ReportModel.h"
#include "reports/uTCGZ.h"
#include "ui/RightsUi.h"
#include "ui/Controls.h"
#include "ui/GridExport.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QSignalBlocker>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>

namespace
{

// "50" -> 0.5; empty or no percentage: false.
bool percentToRate(const QString& text, Rate* out)
{
    // Parsing as Money keeps the arithmetic in whole numbers. "50" gives 50 × Money::Scale; the
    // factor Rate::Scale / Money::Scale makes that 50 × Rate::Scale, and dividing by 100 leaves
    // half of Rate::Scale. The factor is itself a whole-number division, so Rate::Scale has to be
    // a multiple of Money::Scale.
    Money pct;
    // A typed percent sign is dropped, so "50%" reads like "50". Zero and negative shares are
    // refused; the sum of several shares is not looked at here.
    if (!Money::parse(text.trimmed().remove(QLatin1Char('%')), &pct) || pct.raw() <= 0)
        return false;
    *out = Rate::fromRaw(pct.raw() * (Rate::Scale / Money::Scale) / 100);
    return true;
}

} // namespace

TfrmTCBB::TfrmTCBB(QWidget* parent)
    : QDialog(parent,
        Controls::ListWindowFlags)
    , m_summary(new Reports::TableModel(this))
    , m_statement(new Reports::TableModel(this))
{
    setObjectName(QStringLiteral("TfrmTCBB"));
    setWindowTitle(QStringLiteral("技师提成"));

    auto* lblYF = new QLabel(QStringLiteral("月份"), this);
    lblYF->setObjectName(QStringLiteral("lblYF"));
    dtYF = new QDateEdit(this);
    dtYF->setObjectName(QStringLiteral("dtYF"));
    dtYF->setDisplayFormat(QStringLiteral("yyyy-MM"));
    dtYF->setDate(Clock::today());
    cbbTCJS = new QComboBox(this);
    cbbTCJS->setObjectName(QStringLiteral("cbbTCJS"));
    cbbTCJS->addItem(QStringLiteral("按") + Commission::basisText(Commission::Basis::AllOrders), int(Commission::Basis::AllOrders));
    cbbTCJS->addItem(QStringLiteral("按") + Commission::basisText(Commission::Basis::Collected), int(Commission::Basis::Collected));
    // Found by the data of the entry, not by its position, so the entries can be reordered. The
    // box starts on the setting in force for the whole shop.
    cbbTCJS->setCurrentIndex(cbbTCJS->findData(int(Commission::basis())));
    cbbTCJS->setToolTip(QStringLiteral("提成基数：全店统一的设置，修改会记入操作日志"));
    btnSS = Controls::button(this, "btnSS", QStringLiteral("查询"));
    btnSS->setDefault(true);
    btnTCGZ = Controls::button(this, "btnTCGZ", QStringLiteral("提成规则"));
    btnJSFP = Controls::button(this, "btnJSFP", QStringLiteral("分配技师"));
    btnPrint = Controls::button(this, "btnPrint", QStringLiteral("打印提成单"));
    btnDC = Controls::button(this, "btnDC", QStringLiteral("导出"));
    btnTC = Controls::button(this, "btnTC", QStringLiteral("退出"));

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    setUpReadOnlyGrid(cxGrid1, m_summary);
    cxGrid2 = new QTableView(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    setUpReadOnlyGrid(cxGrid2, m_statement);
    for (QTableView* v : { cxGrid1, cxGrid2 }) {
        v->horizontalHeader()->setMinimumSectionSize(70);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(lblYF);
    top->addWidget(dtYF);
    top->addWidget(cbbTCJS);
    top->addSpacing(12);
    for (QPushButton* b : { btnSS, btnTCGZ, btnJSFP, btnPrint, btnDC, btnTC })
        top->addWidget(b);
    top->addStretch(1);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(cxGrid1);
    split->addWidget(cxGrid2);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 5);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(split, 1);

    connect(btnSS, &QPushButton::clicked, this, &TfrmTCBB::btnSSClick);
    applyRight(cbbTCJS, Rights::Action::ChangeData);
    // activated comes from a choice by the user and not from setCurrentIndex, so setting the box
    // in code does not store a basis.
    connect(cbbTCJS, &QComboBox::activated, this, [this] {
        const auto chosen = Commission::Basis(cbbTCJS->currentData().toInt());
        // Choosing the basis already in force skips storing and simply queries again. If the new
        // one cannot be stored, the box goes back to the one in force, and the figures on screen,
        // which were worked out with it, stay.
        if (chosen != Commission::basis() && !Commission::setBasis(chosen)) {
            const QSignalBlocker quiet(cbbTCJS);
            cbbTCJS->setCurrentIndex(cbbTCJS->findData(int(Commission::basis())));
            return;
        }
        btnSSClick();
    });
    connect(btnTCGZ, &QPushButton::clicked, this, &TfrmTCBB::btnTCGZClick);
    connect(btnJSFP, &QPushButton::clicked, this, &TfrmTCBB::btnJSFPClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmTCBB::btnPrintClick);
    applyRight(btnDC, Rights::Action::Export);
    connect(btnDC, &QPushButton::clicked, this, [this] {
        GridExport::run(cxGrid2->hasFocus() ? cxGrid2 : cxGrid1);
    });
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    // The selection model belongs to the model set on the grid, so this must follow
    // setUpReadOnlyGrid; setting another model later would cut the connection.
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmTCBB::showStatement);
    KeyFilter::install(this);

    resize(1100, 640);
    setWindowState(windowState() | Qt::WindowMaximized);
    btnSSClick();
}

TfrmTCBB::~TfrmTCBB() = default;

QDate TfrmTCBB::first() const
{
    // The editor shows year and month but holds a full date, at first today's, so the day is
    // replaced by 1.
    return QDate(dtYF->date().year(), dtYF->date().month(), 1);
}

QDate TfrmTCBB::last() const
{
    // Going back a day from the next month's first gives the right length without a table: for
    // February 2024, 1 March less a day is 29 February.
    return first().addMonths(1).addDays(-1);
}

QString TfrmTCBB::currentYGBH() const
{
    const QModelIndex i = cxGrid1->currentIndex();
    // Empty means that no technician is chosen. A grid row past the table's own rows, as a total
    // row would be, counts as none, and value() is not asked for it.
    if (!i.isValid() || i.row() >= m_summary->table().rows.size())
        return {};
    return m_summary->table().value(i.row(), QStringLiteral("YGBH")).toString();
}

void TfrmTCBB::btnSSClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Reports::Table t;
    QString error;
    // The month's lines are read once; each technician's statement is taken from them.
    m_parts.clear();
    // The summary is made only if the parts could be read, so error holds the message of the step
    // that failed.
    const bool ok = Commission::parts(first(), last(), &m_parts, &error) && Commission::summaryOf(m_parts, &t, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        Messages::show(error);
        return;
    }
    Reports::showTable(cxGrid1, m_summary, t);
    // Selecting the first row can itself call showStatement through currentRowChanged, so m_parts
    // must be filled by now.
    if (!t.rows.isEmpty())
        cxGrid1->selectRow(0);
    // Called directly as well, because no signal comes when the month is empty or the current row
    // has not changed; the right grid would then keep the old statement.
    showStatement();
}

void TfrmTCBB::showStatement()
{
    // Without a technician the right grid gets an empty table and printing is disabled, which
    // matches the early return in btnPrintClick.
    const QString ygbh = currentYGBH();
    Reports::showTable(cxGrid2, m_statement, ygbh.isEmpty() ? Reports::Table() : Commission::statementOf(m_parts, ygbh));
    btnPrint->setEnabled(!ygbh.isEmpty());
}

void TfrmTCBB::btnTCGZClick()
{
    TfrmTCGZ rules(this);
    rules.exec();
    // Queried again however the dialog was closed, since its result does not tell whether a rule
    // was changed.
    btnSSClick();
}

void TfrmTCBB::btnJSFPClick()
{
    TfrmJSFP dialog(this);
    dialog.exec();
    btnSSClick();
}

void TfrmTCBB::btnPrintClick()
{
    const QString ygbh = currentYGBH();
    if (ygbh.isEmpty())
        return;
    // currentYGBH returned a value, so this row is within the summary table.
    const int row = cxGrid1->currentIndex().row();
    const QString name = m_summary->table().value(row, QStringLiteral("YGXM")).toString();
    const QString title = QStringLiteral("技师提成单");
    Report::PageSetup page;
    page.landscape = true;
    // Prints the statement as shown on the right. The file name carries YGBH and the month, so
    // YGBH 12 in March 2024 gives 提成单_12_202403.pdf.
    Reports::preview(title,
        Reports::tableHtml(title,
            QStringLiteral("技师：%1（%2）    月份：%3    提成基数：%4")
                .arg(name, ygbh, first().toString(QStringLiteral("yyyy年M月")), Commission::basisText(Commission::basis())),
            m_statement->table()),
        page, QStringLiteral("提成单_%1_%2.pdf").arg(ygbh, first().toString(QStringLiteral("yyyyMM"))), this);
}

// ---------------------------------------------------------------------------------------------

TfrmJSFP::TfrmJSFP(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_lines(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmJSFP"));
    setWindowTitle(QStringLiteral("分配技师"));
    m_lines->setObjectName(QStringLiteral("qryMX"));
    // Kinds and captions go by the column names that the query in btnCXClick gives with AS; a name
    // changed there must be changed here as well.
    m_lines->setFieldKind(QStringLiteral("JE"), Store::Kind::Money);
    m_lines->setFieldKind(QStringLiteral("SL"), Store::Kind::Quantity);

    edtZDBH = new QLineEdit(this);
    edtZDBH->setObjectName(QStringLiteral("edtZDBH"));
    btnCX = Controls::button(this, "btnCX", QStringLiteral("查找"));
    cxGridMX = new QTableView(this);
    cxGridMX->setObjectName(QStringLiteral("cxGridMX"));
    setUpReadOnlyGrid(cxGridMX, m_lines->model());
    m_lines->model()->setCaption(QStringLiteral("XMMC"), QStringLiteral("项目名称"));
    m_lines->model()->setCaption(QStringLiteral("SL"), QStringLiteral("数量"));
    m_lines->model()->setCaption(QStringLiteral("JE"), QStringLiteral("金额"));
    m_lines->model()->setCaption(QStringLiteral("FWRY"), QStringLiteral("服务人员"));

    DataSet staff;
    OpenQuery(staff, QStringLiteral("SELECT YGBH, YGXM, PYJM FROM YG ORDER BY ID"));
    for (int r = 0; r < staff.rowCount(); ++r)
        m_staff.append({ staff.value(r, 0).toString(), staff.value(r, 1).toString() });
    auto* editors = new QGridLayout;
    editors->addWidget(new QLabel(QStringLiteral("技师"), this), 0, 0);
    editors->addWidget(new QLabel(QStringLiteral("份额(%)"), this), 0, 1);
    // The loop fills the named members through these pointers and puts the same widgets into m_who
    // and m_share, so that loading and saving can run over them. Index i in both lists is one
    // technician with his share.
    QComboBox** combos[] = { &cbbJS1, &cbbJS2, &cbbJS3 };
    QLineEdit** shares[] = { &edtFE1, &edtFE2, &edtFE3 };
    for (int i = 0; i < 3; ++i) {
        auto* c = new QComboBox(this);
        c->setObjectName(QStringLiteral("cbbJS%1").arg(i + 1));
        // Entry 0 has to stay the choice of nobody: showLine falls back to it and btnSaveClick
        // skips boxes that stand on it.
        Controls::fillEmployees(c, &staff, true);
        auto* e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("edtFE%1").arg(i + 1));
        editors->addWidget(c, i + 1, 0);
        editors->addWidget(e, i + 1, 1);
        *combos[i] = c;
        *shares[i] = e;
        m_who << c;
        m_share << e;
    }
    btnSave = Controls::button(this, "btnSave", QStringLiteral("保存"));
    btnClose = Controls::button(this, "btnClose", QStringLiteral("关闭"));

    auto* find = new QHBoxLayout;
    find->addWidget(new QLabel(QStringLiteral("维修编号"), this));
    find->addWidget(edtZDBH, 1);
    find->addWidget(btnCX);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    auto* hint = new QLabel(QStringLiteral("选中一行明细，填写参与的技师及各自份额（合计100%）；都不填则归服务人员。"), this);
    hint->setWordWrap(true);
    auto* root = new QVBoxLayout(this);
    root->addLayout(find);
    root->addWidget(cxGridMX, 1);
    root->addWidget(hint);
    root->addLayout(editors);
    root->addLayout(buttons);

    connect(btnCX, &QPushButton::clicked, this, &TfrmJSFP::btnCXClick);
    connect(edtZDBH, &QLineEdit::returnPressed, this, &TfrmJSFP::btnCXClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmJSFP::btnSaveClick);
    KeyFilter::setSaveButton(this, btnSave);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The data set must move first, because showLine finds the line through the data set's current
    // row, not through the grid.
    connect(cxGridMX->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (i.isValid())
            m_lines->moveTo(i.row());
        showLine();
    });
    resize(640, 520);
    // No order has been looked up yet, so this disables the boxes, the shares and the save button.
    showLine();
}

qint64 TfrmJSFP::currentLine() const
{
    // 0 stands for no line, before the first search or when the order has none; showLine and
    // btnSaveClick test for it.
    return m_lines->isActive() && m_lines->currentRow() >= 0 ? m_lines->value(QStringLiteral("ID")).toLongLong() : 0;
}

void TfrmJSFP::btnCXClick()
{
    // The LEFT JOIN keeps a line whose XMBH is not found in XM, with an empty XMMC, so it can
    // still be divided. ID is selected for currentLine and is hidden from the user below.
    OpenQuery(*m_lines,
        QStringLiteral("SELECT L.ID AS ID, X.XMMC AS XMMC, L.SL AS SL, L.JE AS JE, (SELECT YGXM FROM YG WHERE "
                       "YGBH=L.FWRY) AS FWRY FROM WXL AS L LEFT JOIN XM AS X ON X.XMBH=L.XMBH WHERE L.ZDBH=? "
                       "ORDER BY L.ID"),
        { edtZDBH->text().trimmed() });
    cxGridMX->setColumnHidden(0, true);
    if (m_lines->rowCount() == 0)
        Messages::show(QStringLiteral("找不到这张维修单的明细（请先保存维修单）"));
    else
        cxGridMX->selectRow(0);
    // Needed when no row was found, and when the selection did not move and so sent no signal: the
    // editors must not keep the previous order's line.
    showLine();
}

void TfrmJSFP::showLine()
{
    const qint64 id = currentLine();
    QString error;
    // Without a line nothing is looked up, and the empty list clears the three rows of editors.
    const auto who = id ? Orders::lineTechnicians(id, &error) : QVector<QPair<QString, Rate>>();
    for (int i = 0; i < m_who.size(); ++i) {
        m_who[i]->setEnabled(id != 0);
        m_share[i]->setEnabled(id != 0);
        // Stored technicians fill the rows from the top; with two stored, the third row is cleared
        // so that nothing is left over from the line shown before.
        const bool has = i < who.size();
        m_who[i]->setCurrentIndex(has ? std::max(0, m_who[i]->findData(who[i].first)) : 0);
        // The reverse of percentToRate: half of Rate::Scale, divided by the ratio of the scales,
        // is half of Money::Scale, and times 100 it is 50.
        m_share[i]->setText(
            has ? Money::fromRaw(who[i].second.raw() / (Rate::Scale / Money::Scale) * 100).toPlain() : QString());
    }
    btnSave->setEnabled(id != 0);
}

void TfrmJSFP::btnSaveClick()
{
    const qint64 id = currentLine();
    if (!id)
        return;
    QVector<QPair<QString, Rate>> shares;
    // Counted before the shares are read, because whether an empty share is allowed depends on how
    // many technicians are named in total.
    int named = 0;
    for (int i = 0; i < m_who.size(); ++i)
        named += m_who[i]->currentIndex() > 0 ? 1 : 0;
    for (int i = 0; i < m_who.size(); ++i) {
        // A share typed beside an empty box is ignored.
        if (m_who[i]->currentIndex() <= 0)
            continue;
        Rate share;
        // One technician alone takes the whole line when no share is typed.
        if (named == 1 && m_share[i]->text().trimmed().isEmpty())
            share = Rate::fromRaw(Rate::Scale);
        else if (!percentToRate(m_share[i]->text(), &share)) {
            // The first share that cannot be used ends the save. Nothing has been stored by then,
            // since the list is handed over after the loop.
            Messages::show(QStringLiteral("请填写 %1 的份额（百分比，大于0）").arg(m_who[i]->currentText()));
            m_share[i]->setFocus();
            return;
        }
        shares.append({ m_who[i]->currentData().toString(), share });
    }
    QString error;
    // The shares are handed over together as one list. It is empty when nobody is named, the case
    // in which the hint in the dialog gives the line to 服务人员.
    if (!Orders::setLineTechnicians(id, shares, &error)) {
        Messages::show(error);
        return;
    }
    Messages::info(QStringLiteral("已保存"));
    // Loads the line again, so the boxes show what was stored; a single technician saved without a
    // typed share now has a figure beside the name.
    showLine();
}
