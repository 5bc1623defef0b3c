/*
 * Shows the audit log in a read-only grid, filtered by date range, user and kind of action. The
 * constructor fills the filter boxes from the log itself, checks the log's chain once, connects
 * the signals and then runs the first search. Each search goes through btnSSClick(), which builds
 * one query from the current filters and loads it into qryRZ, whose model the grid displays. The
 * order in the constructor matters: the boxes are filled before their signals are connected.
 */
#include "users/uRZ.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "ui/GridSupport.h"
#include "ui/GridExport.h"
#include "ui/KeyFilter.h"
#include "ui/RightsUi.h"
#include "store/AuditChain.h"
#include "store/Database.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmRZ::TfrmRZ(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
            | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmRZ"));
    setWindowTitle(QStringLiteral("操作日志"));
    KeyFilter::install(this, KeyFilter::Mode::List); // Esc keeps the list and its filters
    qryRZ = new DataSet(this);
    qryRZ->setObjectName(QStringLiteral("qryRZ"));

    // Both ends count, so the log opens on 31 calendar days: today and the 30 before it.
    dtBegin = new QDateEdit(Clock::today().addDays(-30), this);
    dtBegin->setObjectName(QStringLiteral("dtBegin"));
    dtEnd = new QDateEdit(Clock::today(), this);
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    for (QDateEdit* d : { dtBegin, dtEnd }) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    cbbYH = new QComboBox(this);
    cbbYH->setObjectName(QStringLiteral("cbbYH"));
    cbbCZ = new QComboBox(this);
    cbbCZ->setObjectName(QStringLiteral("cbbCZ"));
    // The names and kinds the log holds, also those of users since removed.
    for (const auto& [box, column] : { std::pair { cbbYH, "YHMC" }, std::pair { cbbCZ, "CZ" } }) {
        // This entry sits at index 0 and carries no data. btnSSClick() takes index 0 to mean no
        // filter.
        box->addItem(QStringLiteral("（全部）"));
        DataSet values;
        // A column name can't be bound as a parameter, so it is put into the text; it comes only
        // from the two literals above. If the query fails, the box offers just the entry for
        // everything.
        if (OpenQuery(values,
                QStringLiteral("SELECT DISTINCT COALESCE(%1, '') AS V FROM RZ ORDER BY 1").arg(QLatin1String(column))))
            for (int r = 0; r < values.rowCount(); ++r) {
                const QString v = values.value(r, 0).toString();
                // The label is for reading, while the data holds the value to search for. COALESCE
                // folds missing values into the empty one, so both share a single entry.
                box->addItem(v.isEmpty() ? QStringLiteral("（无）") : v, v);
            }
        box->setMinimumContentsLength(8);
    }
    btnSS = new QPushButton(QStringLiteral("搜索"), this);
    btnSS->setObjectName(QStringLiteral("btnSS"));
    btnDC = new QPushButton(QStringLiteral("导出"), this);
    btnDC->setObjectName(QStringLiteral("btnDC"));
    btnTC = new QPushButton(QStringLiteral("退出"), this);
    btnTC->setObjectName(QStringLiteral("btnTC"));
    for (QPushButton* b : { btnSS, btnDC, btnTC })
        b->setAutoDefault(false);

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    setUpReadOnlyGrid(cxGrid1, qryRZ->model());
    const std::pair<const char*, const char*> captions[] = { { "RZSJ", "时间" }, { "YHMC", "用户" }, { "CZ", "操作" },
        { "DX", "对象" }, { "NR", "内容" } };
    // Captions are tied to field names, not positions. ID gets none because the search hides that
    // column.
    for (const auto& [field, caption] : captions)
        qryRZ->model()->setCaption(QString::fromLatin1(field), QString::fromUtf8(caption));

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("日期"), this));
    filters->addWidget(dtBegin);
    filters->addWidget(new QLabel(QStringLiteral("-"), this));
    filters->addWidget(dtEnd);
    filters->addWidget(new QLabel(QStringLiteral("用户"), this));
    filters->addWidget(cbbYH);
    filters->addWidget(new QLabel(QStringLiteral("操作"), this));
    filters->addWidget(cbbCZ);
    filters->addWidget(btnSS);
    filters->addWidget(btnDC);
    filters->addStretch(1);
    filters->addWidget(btnTC);
    // The chain is checked once as the log opens: a row changed, removed or slipped in past the program
    // is named before anyone reads on.
    lblJYM = new QLabel(this);
    lblJYM->setObjectName(QStringLiteral("lblJYM"));
    lblJYM->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    lblJYM->setWordWrap(true);
    Store::ChainBreak broken;
    QString error;
    // A false return means the check itself could not be done, which is reported apart from a
    // chain that was checked and found broken. `broken` is looked at only after a successful
    // check.
    if (!Store::checkChain(Store::connection(), &broken, &error))
        lblJYM->setText(QStringLiteral("无法校验操作日志：") + error);
    else if (broken.broken)
        lblJYM->setText(QStringLiteral("操作日志从第 %1 条（%2，编号 %3）起校验不符：这一条或它之前的记录被改动、删除或插入过")
                            .arg(broken.position)
                            .arg(broken.time)
                            .arg(broken.id));
    // With nothing to report the label is hidden and takes no room above the grid.
    lblJYM->setVisible(!lblJYM->text().isEmpty());

    auto* root = new QVBoxLayout(this);
    root->addLayout(filters);
    root->addWidget(lblJYM);
    root->addWidget(cxGrid1, 1);

    connect(btnSS, &QPushButton::clicked, this, &TfrmRZ::btnSSClick);
    // Connected only now, so that filling the boxes above starts no searches. Choosing a user or
    // kind searches at once, whereas a changed date waits for the button.
    for (QComboBox* box : { cbbYH, cbbCZ })
        connect(box, &QComboBox::currentIndexChanged, this, &TfrmRZ::btnSSClick);
    connect(btnDC, &QPushButton::clicked, this, [this] { GridExport::run(cxGrid1); });
    applyRight(btnDC, Rights::Action::Export);
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 560);
    // The first search comes last, when the grid, its model and the filters are all in place.
    btnSSClick();
}

// Starts with the date range and adds a condition for each box in use. Every condition with a
// placeholder must add its value to `params` in the same order, because the values are bound by
// position.
void TfrmRZ::btnSSClick()
{
    // Times are stored as "yyyy-MM-dd HH:mm:ss": the end day runs up to its last second.
    QString sql = QStringLiteral("SELECT ID, RZSJ, YHMC, CZ, DX, NR FROM RZ WHERE RZSJ>=? AND RZSJ<=?");
    // The bounds are compared as text, which matches time order because the format runs from year
    // down to second with fixed widths. A begin date later than the end date simply finds nothing.
    QVariantList params { DateText(dtBegin->date()), DateText(dtEnd->date()) + QStringLiteral(" 23:59:59") };
    for (const auto& [box, column] : { std::pair { cbbYH, "YHMC" }, std::pair { cbbCZ, "CZ" } })
        if (box->currentIndex() > 0) {
            // Uses the same COALESCE as the lists, so the entry for empty values also finds rows
            // where the column is null. With a user chosen and the kind left at everything, one
            // condition is added and three values are bound.
            sql += QStringLiteral(" AND COALESCE(%1, '')=?").arg(QLatin1String(column));
            params << box->currentData().toString();
        }
    // The highest ID comes first. On failure the column setup below is skipped.
    if (!OpenQuery(*qryRZ, sql + QStringLiteral(" ORDER BY ID DESC"), params))
        return;
    // Columns are looked up by field name, which needs the result's fields, so this follows the
    // query. It is repeated after each search.
    cxGrid1->setColumnHidden(qryRZ->fieldIndex(QStringLiteral("ID")), true);
    cxGrid1->setColumnWidth(qryRZ->fieldIndex(QStringLiteral("RZSJ")), 150);
    cxGrid1->setColumnWidth(qryRZ->fieldIndex(QStringLiteral("DX")), 150);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
}
