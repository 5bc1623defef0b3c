#include "reminders/uTX.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "orders/ReportPrint.h"
#include "orders/Suggestions.h"
#include "reminders/Reminders.h"
#include "reminders/uCLLS.h"
#include "ui/Controls.h"
#include "ui/GridFooter.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"
#include "ui/RightsUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

namespace
{

// One entry ties a query field to its heading and grid width. The grid, listHtml and exportTo all
// walk the same table, so a column added here appears in all three, provided the query returns
// that field.
struct ListColumn {
    const char* field;
    // UTF-8 text, which is why it is read with fromUtf8. The field names are plain ASCII and go
    // through fromLatin1, which would garble these Chinese headings.
    const char* caption;
    // In pixels, for the grid only. The printed table and the CSV take no notice of it.
    int width;
};

// The columns shown, printed and exported, in this order.
const ListColumn kColumns[] = {
    { "KHMC", "客户名称", 110 },
    { "DH", "电话", 110 },
    { "CPHM", "车牌号码", 90 },
    { "QCXH", "汽车型号", 100 },
    { "DQXM", "到期项目", 110 },
    { "DQRQ", "到期日期", 90 },
    { "XCBY", "下次保养", 90 },
    { "XCBYLC", "保养里程", 75 },
    { "NJSJ", "年检时间", 90 },
    { "CXDQ", "车险到期", 90 },
    { "XSLC", "行驶里程", 75 },
    { "SCJC", "最近到店", 90 },
    { "LXZT", "联系状态", 70 },
    { "LXSJ", "联系时间", 140 },
    { "LXJG", "联系结果", 70 },
    { "LXBZ", "联系备注", 160 },
};

// A customer's phone is shown, printed and exported only to whoever may see it.
bool shown(const ListColumn& c)
{
    return qstrcmp(c.field, "DH") != 0 || Rights::can(Rights::Action::SeeContacts);
}

// Shows the wait cursor for as long as the object lives, so every way out of the scope restores
// the old one. Qt keeps override cursors on a stack, so each set needs exactly one restore; a
// copied object would restore twice, hence no copying.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Turns one value into one CSV cell. The apostrophe is added before the quoting, so it ends up
// inside the quotes: =A1,B1 becomes "'=A1,B1". A value that starts with a minus sign gets it too,
// so -5 is written as '-5. Empty text stays empty.
QString csvField(QString text)
{
    // A cell a spreadsheet would take for a formula is kept as text.
    if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.at(0)))
        text.prepend(QLatin1Char('\''));
    // A comma, a quote or a line break would otherwise end the cell or the row early. Inner quotes
    // are doubled, so 5"x7 is written as "5""x7".
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r')))
        return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return text;
}

int kindMaskOf(int comboIndex)
{
    switch (comboIndex) {
    case 1:
        return Reminders::Service;
    case 2:
        return Reminders::Inspection;
    case 3:
        return Reminders::Insurance;
    case 4:
        return 0; // suggested work only
    default:
        return Reminders::AllKinds;
    }
}

} // namespace

TfrmTX::TfrmTX(QWidget* parent)
    : QDialog(parent,
        Controls::ListWindowFlags)
    , m_days(30)
{
    setObjectName(QStringLiteral("TfrmTX"));
    setWindowTitle(QStringLiteral("客户提醒"));
    KeyFilter::install(this, KeyFilter::Mode::List); // Esc keeps the list and its filters

    qryTX = new DataSet(this);
    qryTX->setObjectName(QStringLiteral("qryTX"));
    for (const char* f : { "XCBY", "NJSJ", "CXDQ", "DQRQ", "SCJC" })
        qryTX->setFieldKind(QString::fromLatin1(f), Store::Kind::Date);
    for (const char* f : { "XSLC", "XCBYLC" })
        qryTX->setFieldKind(QString::fromLatin1(f), Store::Kind::Real);
    qryTX->setFieldKind(QStringLiteral("LXSJ"), Store::Kind::DateTime);

    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    lblLX = named(new QLabel(QStringLiteral("提醒类型"), this), "lblLX");
    cbbLX = named(new QComboBox(this), "cbbLX");
    cbbLX->addItems({ QStringLiteral("全部"), QStringLiteral("保养"), QStringLiteral("年检"), QStringLiteral("车险"),
        Reminders::suggestionKindName() });
    lblTS = named(new QLabel(QStringLiteral("到期天数"), this), "lblTS");
    spnTS = named(new QSpinBox(this), "spnTS");
    spnTS->setRange(0, 3650);
    spnTS->setSuffix(QStringLiteral(" 天内"));
    spnTS->setToolTip(QStringLiteral("这么多天内到期的和已经过期的都列出来"));
    chkDLX = named(new QCheckBox(QStringLiteral("只看待联系"), this), "chkDLX");
    lblSS = named(new QLabel(QStringLiteral("车牌/客户/电话"), this), "lblSS");
    edtSS = named(new QLineEdit(this), "edtSS");
    edtSS->setMinimumWidth(130);
    btnSS = named(new QPushButton(QStringLiteral("查询&F"), this), "btnSS");
    btnSZ = named(new QPushButton(QStringLiteral("提醒设置"), this), "btnSZ");
    btnTC = named(new QPushButton(QStringLiteral("退出"), this), "btnTC");

    cxGridTX = named(new QTableView(this), "cxGridTX");
    setUpReadOnlyGrid(cxGridTX, qryTX->model());
    setEmptyHint(cxGridTX, QStringLiteral("没有要提醒的车辆。\n可加大“到期天数”，或不选“只看待联系”。\n"
                                          "下次保养、年检时间和车险到期，\n在“客户资料”的车辆管理中填写。"));
    for (const ListColumn& c : kColumns)
        qryTX->model()->setCaption(QString::fromLatin1(c.field), QString::fromUtf8(c.caption));
    cxGridTXFooter = named(new GridFooter(cxGridTX, this), "cxGridTXFooter");

    btnYLX = named(new QPushButton(QStringLiteral("已联系"), this), "btnYLX");
    btnDX = named(new QPushButton(QStringLiteral("提醒短信"), this), "btnDX");
    btnLS = named(new QPushButton(QStringLiteral("车辆历史"), this), "btnLS");
    btnPrint = named(new QPushButton(QStringLiteral("打印"), this), "btnPrint");
    btnDC = named(new QPushButton(QStringLiteral("导出"), this), "btnDC");
    for (QPushButton* b : { btnYLX, btnDX, btnLS, btnPrint, btnDC })
        b->setMinimumSize(110, 34);
    btnYLX->setToolTip(QStringLiteral("记下这次联系的结果和备注"));
    btnDX->setToolTip(QStringLiteral("按模板生成提醒文字，可复制到微信或短信"));
    btnDC->setToolTip(QStringLiteral("导出为 CSV 文件，可用 Excel 或 WPS 打开"));
    applyRight(btnSZ, Rights::Action::ChangeData);

    // Enter in the search box searches; no other button takes Enter.
    btnSS->setDefault(true);
    for (QPushButton* b : { btnSZ, btnTC, btnYLX, btnDX, btnLS, btnPrint, btnDC })
        b->setAutoDefault(false);

    auto* filters = new QHBoxLayout;
    filters->addWidget(lblLX);
    filters->addWidget(cbbLX);
    filters->addSpacing(12);
    filters->addWidget(lblTS);
    filters->addWidget(spnTS);
    filters->addSpacing(12);
    filters->addWidget(chkDLX);
    filters->addSpacing(12);
    filters->addWidget(lblSS);
    filters->addWidget(edtSS);
    filters->addSpacing(12);
    filters->addWidget(btnSS);
    filters->addWidget(btnSZ);
    filters->addWidget(btnTC);
    filters->addStretch(1);

    auto* list = new QVBoxLayout;
    list->setSpacing(0);
    list->addWidget(cxGridTX, 1);
    list->addWidget(cxGridTXFooter);
    auto* actions = new QVBoxLayout;
    for (QPushButton* b : { btnYLX, btnDX, btnLS, btnPrint, btnDC })
        actions->addWidget(b);
    actions->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addLayout(list, 1);
    body->addLayout(actions);
    auto* root = new QVBoxLayout(this);
    root->addLayout(filters);
    root->addLayout(body, 1);

    connect(btnSS, &QPushButton::clicked, this, &TfrmTX::btnSSClick);
    connect(btnSZ, &QPushButton::clicked, this, &TfrmTX::btnSZClick);
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnYLX, &QPushButton::clicked, this, &TfrmTX::btnYLXClick);
    connect(btnDX, &QPushButton::clicked, this, &TfrmTX::btnDXClick);
    connect(btnLS, &QPushButton::clicked, this, &TfrmTX::btnLSClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmTX::btnPrintClick);
    connect(btnDC, &QPushButton::clicked, this, &TfrmTX::btnDCClick);
    connect(cbbLX, &QComboBox::currentIndexChanged, this, &TfrmTX::btnSSClick);
    connect(chkDLX, &QCheckBox::toggled, this, &TfrmTX::btnSSClick);
    connect(cxGridTX, &QTableView::doubleClicked, this, &TfrmTX::btnLSClick);
    connect(qryTX, &DataSet::dataChanged, this, &TfrmTX::dsTXDataChange);
    connect(qryTX, &DataSet::currentChanged, this, &TfrmTX::syncGrid);
    connect(
        cxGridTX->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
            if (current.isValid() && current.row() != qryTX->currentRow())
                qryTX->moveTo(current.row());
        });

    resize(1200, 680);
    setWindowState(windowState() | Qt::WindowMaximized);
    FormCreate();
}

// Loads the stored day span into the filter and runs the first search. Nothing is connected to
// changes of spnTS, so setting it starts no search and the explicit call is needed.
void TfrmTX::FormCreate()
{
    const Reminders::Preferences prefs = Reminders::readPreferences();
    m_days = prefs.days;
    const QSignalBlocker blockKinds(cbbLX);
    const QSignalBlocker blockPending(chkDLX);
    spnTS->setValue(prefs.days);
    btnSSClick();
}

void TfrmTX::btnSSClick()
{
    Reminders::DueFilter f;
    f.kinds = kindMaskOf(cbbLX->currentIndex());
    f.days = spnTS->value();
    f.pendingOnly = chkDLX->isChecked();
    f.suggestions = cbbLX->currentIndex() == 0 || cbbLX->currentIndex() == 4;
    f.suggestionDays = Orders::suggestionDueDays();
    f.text = edtSS->text();
    m_days = f.days;

    // The vehicle that was current stays current when it is still listed.
    const QVariant id = qryTX->isActive() && qryTX->currentRow() >= 0 ? qryTX->value(QStringLiteral("ID")) : QVariant();
    const int column = cxGridTX->currentIndex().isValid() ? cxGridTX->currentIndex().column() : -1;
    BusyCursor busy;
    const Reminders::Statement st = Reminders::dueListStatement(f, Clock::today());
    if (OpenQuery(*qryTX, st.sql, st.params)) {
        for (int c = 0; c < qryTX->fieldCount(); ++c)
            cxGridTX->setColumnHidden(c, true);
        for (const ListColumn& c : kColumns) {
            const int col = qryTX->fieldIndex(QString::fromLatin1(c.field));
            if (col < 0 || !shown(c))
                continue;
            cxGridTX->setColumnHidden(col, false);
            cxGridTX->setColumnWidth(col, c.width);
        }
        const int row = id.isValid() ? qryTX->locate(QStringLiteral("ID"), id) : -1;
        if (row > 0)
            qryTX->moveTo(row);
        if (qryTX->rowCount() > 0) {
            const int col = column >= 0 ? column : qryTX->fieldIndex(QStringLiteral("CPHM"));
            cxGridTX->setCurrentIndex(qryTX->model()->index(qryTX->currentRow(), col));
        }
    }
    cxGridTXFooter->clear();
    if (qryTX->isActive())
        cxGridTXFooter->setText(qryTX->fieldIndex(QStringLiteral("CPHM")), QStringLiteral("共%1辆").arg(qryTX->rowCount()));
    dsTXDataChange();
}

// Moves the grid to the row that qryTX reports. A row outside the result, such as -1 for an empty
// list, is ignored.
void TfrmTX::syncGrid(int row)
{
    if (row < 0 || row >= qryTX->rowCount())
        return;
    const QModelIndex current = cxGridTX->currentIndex();
    // The grid is already there, usually because the user's own click started the change.
    // Returning keeps the chosen cell and ends the exchange of signals.
    if (current.isValid() && current.row() == row)
        return;
    const int col = current.isValid() ? current.column() : qMax(0, qryTX->fieldIndex(QStringLiteral("CPHM")));
    cxGridTX->setCurrentIndex(qryTX->model()->index(row, col));
}

void TfrmTX::dsTXDataChange()
{
    const bool any = qryTX->isActive() && qryTX->rowCount() > 0;
    const bool current = any && qryTX->currentRow() >= 0;
    applyRight(btnYLX, Rights::Action::ChangeData, current);
    applyRight(btnDX, Rights::Action::SeeContacts, current); // the message is for sending to the customer
    btnLS->setEnabled(current);
    btnPrint->setEnabled(any);
    applyRight(btnDC, Rights::Action::Export, any);
}

namespace
{

// Works out what is due for the current row from its three dates, counted from today. The caller
// must have checked that there is a current row, as btnYLXClick and messageText do.
QList<Reminders::DueItem> currentItems(const DataSet* set, int days)
{
    return Reminders::dueItems(Reminders::storedDate(set->value(QStringLiteral("XCBY"))),
        Reminders::storedDate(set->value(QStringLiteral("NJSJ"))),
        Reminders::storedDate(set->value(QStringLiteral("CXDQ"))), Clock::today(), days);
}

} // namespace

// Records one contact for the current vehicle. The text, the numbers and the covered date are all
// taken before the dialog opens, so what is stored is what the user saw there. Cancelling stores
// nothing.
void TfrmTX::btnYLXClick()
{
    if (!qryTX->isActive() || qryTX->currentRow() < 0 || !Rights::check(Rights::Action::ChangeData))
        return;
    const QList<Reminders::DueItem> items = currentItems(qryTX, m_days);
    Reminders::Contact c;
    c.clbh = qryTX->text(QStringLiteral("CLBH"));
    c.khbh = qryTX->text(QStringLiteral("KHBH"));
    // Empty or non-numeric text gives 0 here, not an error.
    const double km = qryTX->text(QStringLiteral("XSLC")).toDouble();
    const double nextKm = qryTX->text(QStringLiteral("XCBYLC")).toDouble();
    c.content = Reminders::noticeText(qryTX->text(QStringLiteral("CPHM")), items, km, nextKm);
    // Finds the latest date among the due items, so one call covers them all: with service due on
    // the 5th and insurance on the 20th, the contact counts up to the 20th. The first item is
    // taken because the date is still invalid then.
    for (const Reminders::DueItem& i : items)
        if (!c.coveredUntil.isValid() || i.date > c.coveredUntil)
            c.coveredUntil = i.date;
    if (!c.coveredUntil.isValid()) // due by mileage only
        c.coveredUntil = Clock::today();
    TfrmYLX dialog(c.content, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog is closed but still exists on the stack, so its widgets can be read.
    c.result = dialog.cbbJG->currentText();
    c.note = dialog.memBZ->toPlainText();
    if (Reminders::recordContact(c))
        btnSSClick();
}

// Fills the template with the current vehicle's values and the company's name and phone. Without a
// current row it returns an empty string. The template is read at each call, so a change in the
// settings applies to the next message.
QString TfrmTX::messageText() const
{
    if (!qryTX->isActive() || qryTX->currentRow() < 0)
        return QString();
    const QStringList due = Reminders::dueTexts(currentItems(qryTX, m_days),
        qryTX->text(QStringLiteral("XSLC")).toDouble(), qryTX->text(QStringLiteral("XCBYLC")).toDouble());
    bool ok = false;
    const QVariant company = QueryValue(QStringLiteral("SELECT GSMC FROM GS WHERE GSBH='00001'"), {}, &ok);
    const QVariant phone = QueryValue(QStringLiteral("SELECT DH FROM GS WHERE GSBH='00001'"), {}, &ok);
    // The keys include the braces, because they are the exact marks looked for in the template. A
    // new field must be added here and to the list that the settings dialog shows.
    const QMap<QString, QString> fields { { QStringLiteral("{客户}"), qryTX->text(QStringLiteral("KHMC")) },
        { QStringLiteral("{车牌}"), qryTX->text(QStringLiteral("CPHM")) },
        { QStringLiteral("{到期}"), due.join(QStringLiteral("，")) },
        { QStringLiteral("{公司}"), company.toString() }, { QStringLiteral("{电话}"), phone.toString() } };
    return Reminders::fillMessage(Reminders::readPreferences().messageTemplate, fields);
}

void TfrmTX::btnDXClick()
{
    if (!qryTX->isActive() || qryTX->currentRow() < 0)
        return;
    TfrmDX dialog(messageText(), this);
    dialog.exec();
}

// Also runs on a double-click in the grid. The history gets the customer and vehicle numbers, not
// the row, so it does not depend on the list.
void TfrmTX::btnLSClick()
{
    if (!qryTX->isActive() || qryTX->currentRow() < 0)
        return;
    TfrmCLLS history(qryTX->text(QStringLiteral("KHBH")), qryTX->text(QStringLiteral("CLBH")), this);
    history.exec();
}

QString TfrmTX::listHtml() const
{
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><style>"
                                  "body { font-size: 9pt; } h2 { text-align: center; } "
                                  "table { border-collapse: collapse; } "
                                  "th, td { border: 1px solid #555; padding: 2px 4px; }"
                                  "</style></head><body>");
    html += QStringLiteral("<h2>客户提醒</h2><p>%1 天内到期及已过期（%2），共 %3 辆</p>")
                .arg(m_days)
                .arg(DateText(Clock::today()))
                .arg(qryTX->rowCount());
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\"><tr>");
    for (const ListColumn& c : kColumns)
        if (shown(c))
            html += QStringLiteral("<th>%1</th>").arg(QString::fromUtf8(c.caption));
    html += QStringLiteral("</tr>");
    for (int r = 0; r < qryTX->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (const ListColumn& c : kColumns) {
            if (!shown(c))
                continue;
            const QString f = QString::fromLatin1(c.field);
            html += QStringLiteral("<td>%1</td>")
                        .arg(DataSetModel::displayText(qryTX->value(r, f), qryTX->fieldKind(f)).toHtmlEscaped());
        }
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table></body></html>");
    return html;
}

bool TfrmTX::exportTo(const QString& path, QString* error) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = file.errorString();
        return false;
    }
    QByteArray out("\xEF\xBB\xBF"); // the mark by which Excel and WPS know UTF-8
    QStringList line;
    for (const ListColumn& c : kColumns)
        if (shown(c))
            line << csvField(QString::fromUtf8(c.caption));
    out += line.join(QLatin1Char(',')).toUtf8() + "\r\n";
    for (int r = 0; r < qryTX->rowCount(); ++r) {
        line.clear();
        for (const ListColumn& c : kColumns) {
            if (!shown(c))
                continue;
            const QString f = QString::fromLatin1(c.field);
            line << csvField(DataSetModel::displayPlain(qryTX->value(r, f), qryTX->fieldKind(f)));
        }
        out += line.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    if (file.write(out) != out.size() || !file.flush()) {
        *error = file.errorString();
        return false;
    }
    file.close();
    return true;
}

// Exactly 2000 vehicles print without a question and 2001 ask first. The count is tested first, so
// a short list never brings up the question.
void TfrmTX::btnPrintClick()
{
    if (!qryTX->isActive() || qryTX->rowCount() == 0)
        return;
    // Every row is laid out before the preview shows: a list of thousands is asked about first.
    if (qryTX->rowCount() > 2000
        && !Messages::confirmTitled(QStringLiteral("打印"),
            QStringLiteral("共 %1 辆车，打印需要较长时间，也会用很多纸。"
                           "可以先用提醒类型、天数或“只看待联系”缩小范围。仍要打印吗？")
                .arg(qryTX->rowCount())))
        return;
    // The one print preview of the program: full screen, 打印 and 另存为PDF first.
    Report::PageSetup page;
    // Sixteen columns have to fit side by side.
    page.landscape = true;
    ReportPrint::preview(listHtml(), page,
        QStringLiteral("客户提醒_%1.pdf").arg(Clock::today().toString(QStringLiteral("yyyyMMdd"))), this,
        QStringLiteral("客户提醒 - 打印预览"));
}

// Suggests a name with today's date in the program's folder. An empty path means that the user
// cancelled, and nothing is written.
void TfrmTX::btnDCClick()
{
    if (!qryTX->isActive() || qryTX->rowCount() == 0)
        return;
    const QString suggested = GetAppPath() + QStringLiteral("客户提醒_%1.csv").arg(Clock::today().toString(QStringLiteral("yyyyMMdd")));
    const QString path
        = QFileDialog::getSaveFileName(this, QStringLiteral("导出客户提醒"), suggested, QStringLiteral("CSV 文件 (*.csv)"));
    if (path.isEmpty())
        return;
    QString error;
    // The failure text fills in path and reason with one two-argument call, so a file name that
    // itself contains %2 is not mistaken for a placeholder.
    if (exportTo(path, &error))
        Messages::info(QStringLiteral("已导出 %1 辆车到 %2").arg(qryTX->rowCount()).arg(path));
    else
        Messages::show(QStringLiteral("导出失败：%1\n%2").arg(path, error));
}

// After saving, the new day span replaces whatever was in spnTS, and the list is fetched again
// with it. The other filters keep their values.
void TfrmTX::btnSZClick()
{
    if (!Rights::check(Rights::Action::ChangeData))
        return;
    TfrmTXSZ settings(this);
    if (settings.exec() != QDialog::Accepted)
        return;
    const QSignalBlocker block(spnTS);
    spnTS->setValue(Reminders::readPreferences().days);
    btnSSClick();
}

// ---------------------------------------------------------------------------------------------

TfrmYLX::TfrmYLX(const QString& about, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmYLX"));
    setWindowTitle(QStringLiteral("已联系"));
    lblNR = new QLabel(about, this);
    lblNR->setObjectName(QStringLiteral("lblNR"));
    lblNR->setWordWrap(true);
    cbbJG = new QComboBox(this);
    cbbJG->setObjectName(QStringLiteral("cbbJG"));
    // The box is not editable, so the result comes from this list, and its first entry is chosen
    // until the user picks another.
    cbbJG->addItems(Reminders::contactResults());
    memBZ = new QPlainTextEdit(this);
    memBZ->setObjectName(QStringLiteral("memBZ"));
    // Tab moves on to the buttons instead of being typed into the note.
    memBZ->setTabChangesFocus(true);
    memBZ->setFixedHeight(80);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("提醒内容"), lblNR);
    form->addRow(QStringLiteral("联系结果"), cbbJG);
    form->addRow(QStringLiteral("备注"), memBZ);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    KeyFilter::installSmallDialog(this, btnOK);
    resize(460, 230);
}

// Offers the text for editing and copying. Nothing is stored or sent from here, and copying does
// not mark the vehicle as contacted; that takes btnYLX on the list.
TfrmDX::TfrmDX(const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmDX"));
    setWindowTitle(QStringLiteral("提醒短信"));
    memDX = new QPlainTextEdit(text, this);
    memDX->setObjectName(QStringLiteral("memDX"));
    btnCopy = new QPushButton(QStringLiteral("复制"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnCopy->setDefault(true);
    auto* hint = new QLabel(QStringLiteral("可以先修改文字，再点“复制”，粘贴到微信或短信里发给客户。"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(hint, 1);
    buttons->addWidget(btnCopy);
    buttons->addWidget(btnClose);
    auto* root = new QVBoxLayout(this);
    root->addWidget(memDX, 1);
    root->addLayout(buttons);
    // Reads the box at the moment of the click, so the user's changes are copied too. The changed
    // caption confirms it and stays until the dialog closes; further clicks copy again.
    connect(btnCopy, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setText(memDX->toPlainText());
        btnCopy->setText(QStringLiteral("已复制"));
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(520, 240);
}

TfrmTXSZ::TfrmTXSZ(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmTXSZ"));
    setWindowTitle(QStringLiteral("提醒设置"));
    const Reminders::Preferences p = Reminders::readPreferences();
    auto spin = [this](const char* name, int low, int high, int value, const QString& suffix) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(low, high);
        s->setValue(value);
        s->setSuffix(suffix);
        return s;
    };
    spnTS = spin("spnTQ", 0, 3650, p.days, QStringLiteral(" 天"));
    spnBYLC = spin("spnBYLC", 0, 1000000, p.serviceKm, QStringLiteral(" 公里"));
    spnBYLC->setSingleStep(500);
    spnBYYS = spin("spnBYYS", 0, 120, p.serviceMonths, QStringLiteral(" 个月"));
    spnJYTS = spin("spnJYTS", 0, 3650, Orders::suggestionDueDays(), QStringLiteral(" 天后"));
    spnJYTS->setToolTip(QStringLiteral("客户暂不做的建议项目，过了这么多天列入提醒"));
    memMB = new QPlainTextEdit(p.messageTemplate, this);
    memMB->setObjectName(QStringLiteral("memMB"));
    KeyFilter::setOwnKeys(memMB, true);
    btnMR = new QPushButton(QStringLiteral("恢复默认模板"), this);
    btnMR->setObjectName(QStringLiteral("btnMR"));
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* b : { btnMR, btnOK, btnCancel })
        b->setAutoDefault(false);

    auto* fieldsHint = new QLabel(
        QStringLiteral("可用字段：") + Reminders::messageFields().join(QStringLiteral(" ")), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("提前提醒"), spnTS);
    form->addRow(QStringLiteral("保养间隔里程"), spnBYLC);
    form->addRow(QStringLiteral("保养间隔时间"), spnBYYS);
    form->addRow(QStringLiteral("建议项目提醒"), spnJYTS);
    form->addRow(QStringLiteral("提醒短信模板"), memMB);
    form->addRow(QString(), fieldsHint);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnMR);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addLayout(buttons);
    connect(btnMR, &QPushButton::clicked, this, [this] { memMB->setPlainText(Reminders::defaultMessageTemplate()); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmTXSZ::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    KeyFilter::installSmallDialog(this, btnOK);
    resize(520, 340);
}

void TfrmTXSZ::btnOKClick()
{
    Reminders::Preferences p;
    p.days = spnTS->value();
    p.serviceKm = spnBYLC->value();
    p.serviceMonths = spnBYYS->value();
    p.messageTemplate = memMB->toPlainText().trimmed().isEmpty() ? Reminders::defaultMessageTemplate()
                                                                 : memMB->toPlainText();
    if (!Reminders::writePreferences(p)) {
        Messages::show(QStringLiteral("设置无法保存：KVSet.ini 不能写入"));
        return;
    }
    // Shared by every PC, as the suggestions are.
    if (spnJYTS->value() != Orders::suggestionDueDays() && !Orders::setSuggestionDueDays(spnJYTS->value()))
        return;
    accept();
}
