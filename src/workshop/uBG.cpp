/*
 * Runs the scanning dialog, in which one text box takes both badges and dispatch sheets. Each
 * Enter sends the box's text to Workshop::scan together with the dialog's scan state, and the
 * answer appears in large coloured type. When a clock was started or stopped, the list of open
 * clocks is queried again.
 */
#include "workshop/uBG.h"

#include "core/DataSet.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

TfrmBG::TfrmBG(QWidget* parent)
    : QDialog(parent)
    , edtSM(new QLineEdit(this))
    , lblTS(new QLabel(this))
    , cxGridBG(new QTableView(this))
    , qryBG(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmBG"));
    setWindowTitle(QStringLiteral("扫码报工"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(760, 520);

    auto* hint = new QLabel(QStringLiteral("先扫工牌，再扫派工单：开始；同一张派工单再扫一次：停止。也可以手工输入后按回车。"), this);
    hint->setObjectName(QStringLiteral("lblSM"));
    hint->setWordWrap(true);
    edtSM->setObjectName(QStringLiteral("edtSM"));
    edtSM->setPlaceholderText(QStringLiteral("扫描工牌或派工单条码"));
    QFont big = edtSM->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    edtSM->setFont(big);
    lblTS->setObjectName(QStringLiteral("lblTS"));
    lblTS->setFont(big);
    // Sized from the enlarged font set just above, so the font has to come first.
    lblTS->setMinimumHeight(lblTS->fontMetrics().height() + 16);
    lblTS->setText(QStringLiteral("请扫描工牌"));

    qryBG->setObjectName(QStringLiteral("qryBG"));
    qryBG->setFetchMode(DataSet::FetchMode::All);
    DataSetModel* m = qryBG->model();
    // ID gets no caption here because refreshOpen hides that column. The captions are UTF-8
    // literals, hence fromUtf8 for them and fromLatin1 for the field names.
    for (const auto& [field, caption] : QList<QPair<const char*, const char*>> {
             { "YGXM", "技师" }, { "CPHM", "车牌号码" }, { "ZDBH", "维修编号" }, { "KSSJ", "开始时间" } })
        m->setCaption(QString::fromLatin1(field), QString::fromUtf8(caption));
    cxGridBG->setObjectName(QStringLiteral("cxGridBG"));
    cxGridBG->setModel(m);
    setUpReadOnlyGrid(cxGridBG, m);
    cxGridBG->setFocusPolicy(Qt::NoFocus); // the scanner's keys always reach the box
    cxGridBG->horizontalHeader()->setStretchLastSection(true);

    auto* root = new QVBoxLayout(this);
    root->addWidget(hint);
    root->addWidget(edtSM);
    root->addWidget(lblTS);
    auto* now = new QLabel(QStringLiteral("正在维修："), this);
    root->addWidget(now);
    root->addWidget(cxGridBG, 1);

    // Enter ends a scan, left to the box; Esc is swallowed as everywhere, F5 leaves.
    KeyFilter::install(this, KeyFilter::Mode::List);
    connect(edtSM, &QLineEdit::returnPressed, this, &TfrmBG::edtSMEnter);
    // Fills the list at once, so clocks already running show before the first scan.
    refreshOpen();
    edtSM->setFocus();
}

void TfrmBG::edtSMEnter()
{
    // The code is copied and the box emptied before it is handled, so the next scan starts in an
    // empty box whatever the answer is.
    const QString code = edtSM->text();
    edtSM->clear();
    // The state is passed by pointer and lives as long as the dialog, which lets a badge scan be
    // remembered until the sheet is scanned.
    const Workshop::ScanAnswer a = Workshop::scan(code, &m_state);
    lblTS->setText(a.text);
    // Red for refused, green for started, grey for stopped. Any other kind, which leaves the
    // clocks as they were, falls through to blue.
    const char* color = a.kind == Workshop::ScanAnswer::Refused ? "#c0392b"
        : a.kind == Workshop::ScanAnswer::Started               ? "#1a7f37"
        : a.kind == Workshop::ScanAnswer::Stopped               ? "#5f6b7a"
                                                                : "#1f5fbf";
    lblTS->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(QLatin1String(color)));
    if (a.kind == Workshop::ScanAnswer::Started || a.kind == Workshop::ScanAnswer::Stopped)
        refreshOpen();
}

void TfrmBG::refreshOpen()
{
    // A clock without an end time (JSSJ) is still running. The left joins keep it listed even when
    // its technician, order or vehicle row is not found, and COALESCE then shows the technician's
    // number in place of the name. The oldest start comes first.
    qryBG->open(QStringLiteral("SELECT B.ID AS ID, COALESCE(Y.YGXM, B.YGBH) AS YGXM, C.CPHM AS CPHM, B.ZDBH AS ZDBH, "
                               "B.KSSJ AS KSSJ FROM BGJL B LEFT JOIN YG Y ON Y.YGBH=B.YGBH "
                               "LEFT JOIN WX W ON W.ZDBH=B.ZDBH LEFT JOIN CL C ON C.CLBH=W.CLBH "
                               "WHERE B.JSSJ IS NULL ORDER BY B.KSSJ"));
    // Looked up after each open, since the column's position comes from the result. The test skips
    // hiding when the result has no such field.
    if (const int id = qryBG->fieldIndex(QStringLiteral("ID")); id >= 0)
        cxGridBG->setColumnHidden(id, true);
}
