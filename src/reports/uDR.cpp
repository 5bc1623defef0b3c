/*
 * Import dialog that works in three steps: read a sheet, plan what each row would do, apply that
 * plan. loadFile keeps the rows and header, fillMapping offers one column box per field,
 * btnYLClick turns the chosen columns into m_plan for showPlan to list, and btnDRClick applies
 * that same plan. m_planned tells whether m_plan still matches the controls. A new file, content
 * kind, column choice or duplicate rule clears it, so a fresh preview has to come before the
 * import.
 */
#include "reports/uDR.h"

#include "core/Messages.h"
#include "reports/ReportModel.h"
#include "ui/Controls.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>

// Returns an empty string when the user cancels, which btnWJClick takes as no choice.
std::function<QString(QWidget*)> TfrmDR::chooseFile = [](QWidget* parent) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation may return an empty string when the platform has no such folder; the home
    // directory is then the starting point.
    if (dir.isEmpty())
        dir = QDir::homePath();
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("选择要导入的文件"), dir, QStringLiteral("Excel 或 CSV 文件 (*.xlsx *.csv)"));
};

TfrmDR::TfrmDR(QWidget* parent)
    : QDialog(parent,
        Controls::ListWindowFlags)
    , m_model(new Reports::TableModel(this))
{
    setObjectName(QStringLiteral("TfrmDR"));
    setWindowTitle(QStringLiteral("数据导入"));

    auto* lblLX = new QLabel(QStringLiteral("导入内容"), this);
    cbbLX = new QComboBox(this);
    cbbLX->setObjectName(QStringLiteral("cbbLX"));
    cbbLX->addItems({ QStringLiteral("客户及车辆"), QStringLiteral("收费项目") });
    auto* lblWJ = new QLabel(QStringLiteral("文件"), this);
    edtWJ = new QLineEdit(this);
    edtWJ->setObjectName(QStringLiteral("edtWJ"));
    edtWJ->setReadOnly(true);
    edtWJ->setMinimumWidth(360);
    btnWJ = Controls::button(this, "btnWJ", QStringLiteral("选择文件…"));

    tblYS = new QTableWidget(this);
    tblYS->setObjectName(QStringLiteral("tblYS"));
    tblYS->setColumnCount(2);
    tblYS->setHorizontalHeaderLabels({ QStringLiteral("字段"), QStringLiteral("文件中的列") });
    tblYS->verticalHeader()->hide();
    tblYS->horizontalHeader()->setStretchLastSection(true);
    tblYS->setColumnWidth(0, 110);
    tblYS->setMinimumWidth(300);
    tblYS->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* dup = new QGroupBox(QStringLiteral("已有的客户/车辆/项目"), this);
    rbTG = new QRadioButton(QStringLiteral("跳过"), dup);
    rbTG->setObjectName(QStringLiteral("rbTG"));
    rbGX = new QRadioButton(QStringLiteral("用文件中的内容更新"), dup);
    rbGX->setObjectName(QStringLiteral("rbGX"));
    rbTG->setChecked(true);
    auto* dupLayout = new QVBoxLayout(dup);
    dupLayout->addWidget(rbTG);
    dupLayout->addWidget(rbGX);

    btnYL = Controls::button(this, "btnYL", QStringLiteral("预览"));
    btnDR = Controls::button(this, "btnDR", QStringLiteral("导入"));
    btnTC = Controls::button(this, "btnTC", QStringLiteral("关闭"));
    lblTJ = new QLabel(this);
    lblTJ->setObjectName(QStringLiteral("lblTJ"));
    lblTJ->setWordWrap(true);

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    setUpReadOnlyGrid(cxGrid1, m_model);
    cxGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* top = new QHBoxLayout;
    top->addWidget(lblLX);
    top->addWidget(cbbLX);
    top->addSpacing(12);
    top->addWidget(lblWJ);
    top->addWidget(edtWJ, 1);
    top->addWidget(btnWJ);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("列的对应（* 为必填）"), this));
    left->addWidget(tblYS, 1);
    left->addWidget(dup);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnYL);
    buttons->addWidget(btnDR);
    buttons->addWidget(btnTC);
    left->addLayout(buttons);
    auto* right = new QVBoxLayout;
    right->addWidget(lblTJ);
    right->addWidget(cxGrid1, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addLayout(right, 1);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addLayout(body, 1);

    connect(btnWJ, &QPushButton::clicked, this, &TfrmDR::btnWJClick);
    connect(btnYL, &QPushButton::clicked, this, &TfrmDR::btnYLClick);
    connect(btnDR, &QPushButton::clicked, this, &TfrmDR::btnDRClick);
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the box has its items, so filling it does not call fillMapping before tblYS
    // and the buttons exist. Later changes rebuild the table because the list of fields depends on
    // the kind.
    connect(cbbLX, &QComboBox::currentIndexChanged, this, &TfrmDR::fillMapping);
    // Switching between the two buttons fires toggled on both, so this runs twice; it only resets
    // state, so the repeat changes nothing. A plan made under one duplicate rule must not be
    // applied under the other.
    for (QRadioButton* r : { rbTG, rbGX })
        connect(r, &QRadioButton::toggled, this, [this] {
            m_planned = false;
            btnDR->setEnabled(false);
        });
    KeyFilter::install(this);
    resize(1150, 680);
    // No file is loaded yet, so this lists the fields with only the "not imported" choice and
    // leaves preview and import disabled.
    fillMapping();
}

TfrmDR::~TfrmDR() = default;

// Depends on the order in which the constructor adds the items: index 1 is charge items, and any
// other index, including -1 for no selection, counts as customers.
Import::Kind TfrmDR::kind() const
{
    return cbbLX->currentIndex() == 1 ? Import::Kind::Items : Import::Kind::Customers;
}

// Finds the box by the object name that fillMapping gives it, "cbbYS_" plus the field name.
// Returns null when no current row belongs to the field, so callers have to check.
QComboBox* TfrmDR::mappingBox(const QString& field) const
{
    // The boxes of the rows as they are now: those of an earlier file may not be gone yet.
    for (int row = 0; row < tblYS->rowCount(); ++row)
        if (auto* box = qobject_cast<QComboBox*>(tblYS->cellWidget(row, 1));
            box && box->objectName() == QStringLiteral("cbbYS_") + field)
            return box;
    return nullptr;
}

void TfrmDR::btnWJClick()
{
    const QString path = chooseFile(this);
    if (!path.isEmpty())
        loadFile(path);
}

// Replaces the current file only after the new one was read and has data. On either early return
// m_rows, m_header, the mapping and an existing plan stay as they were.
void TfrmDR::loadFile(const QString& path)
{
    Sheet::Rows rows;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = Sheet::readFile(path, &rows, &error);
    // Restored before any message appears, so the box is not shown under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!ok) {
        Messages::show(QStringLiteral("无法读取文件：%1").arg(error));
        return;
    }
    // The first row holds the column names, so a usable file needs at least two rows.
    if (rows.size() < 2) {
        Messages::show(QStringLiteral("文件中没有数据：第一行应是列名，从第二行起是数据"));
        return;
    }
    m_rows = rows;
    m_header.clear();
    // Blank names are kept, because the position in m_header is the column number that the mapping
    // boxes store.
    for (const QVariant& v : m_rows.first())
        m_header << Sheet::cellText(v).trimmed();
    edtWJ->setText(QDir::toNativeSeparators(path));
    fillMapping();
}

// Rebuilds the mapping table for the current kind and header, with a guessed column preselected
// for each field, and drops the plan. Called at construction, after a file is loaded and when the
// kind changes, so choices made by hand are lost each time.
void TfrmDR::fillMapping()
{
    const QVector<Import::Field> fields = Import::fields(kind());
    const QVector<int> guess = Import::guessMapping(kind(), m_header);
    tblYS->clearContents();
    tblYS->setRowCount(int(fields.size()));
    for (int i = 0; i < fields.size(); ++i) {
        auto* name = new QTableWidgetItem((fields[i].required ? QStringLiteral("*") : QString()) + fields[i].caption);
        tblYS->setItem(i, 0, name);
        auto* box = new QComboBox;
        box->setObjectName(QStringLiteral("cbbYS_") + fields[i].name);
        // The item data is the column number counted from 0, with -1 for a field left out. This
        // entry takes index 0, so column c sits at index c + 1.
        box->addItem(QStringLiteral("（不导入）"), -1);
        for (int c = 0; c < m_header.size(); ++c)
            box->addItem(m_header[c].isEmpty() ? QStringLiteral("第%1列").arg(c + 1) : m_header[c], c);
        // The + 1 steps over the first entry: a guess of column 3 selects index 4, and -1 or a
        // missing guess selects index 0.
        box->setCurrentIndex(guess.value(i, -1) + 1);
        // Connected after the guess is set, so only later changes count as edits that outdate the
        // plan.
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            m_planned = false;
            btnDR->setEnabled(false);
        });
        tblYS->setCellWidget(i, 1, box);
    }
    m_planned = false;
    // Clears the preview, whose rows belonged to the previous file, kind or mapping.
    m_model->setTable({});
    // The header row is not counted: 101 rows in the file are reported as 100.
    lblTJ->setText(m_rows.isEmpty() ? QStringLiteral("请选择要导入的 .xlsx 或 .csv 文件（第一行为列名）")
                                    : QStringLiteral("共 %1 行数据。核对列的对应后按“预览”。").arg(m_rows.size() - 1));
    btnYL->setEnabled(!m_rows.isEmpty());
    btnDR->setEnabled(false);
}

// Builds the mapping in the order of Import::fields, so mapping[i] is the file column for
// fields[i], or -1 when it is not imported. Nothing is applied here; the result goes to m_plan and
// the grid.
void TfrmDR::btnYLClick()
{
    const QVector<Import::Field> fields = Import::fields(kind());
    QVector<int> mapping;
    for (const Import::Field& f : fields) {
        const QComboBox* box = mappingBox(f.name);
        mapping << (box ? box->currentData().toInt() : -1);
    }
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = Import::plan(kind(), m_rows, mapping, rbGX->isChecked(), &m_plan, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        Messages::show(error);
        return;
    }
    m_planned = true;
    showPlan();
    // A plan that only skips or rejects rows can be looked at but leaves nothing to import, so the
    // button stays disabled.
    btnDR->setEnabled(m_plan.count(Import::Action::Add) + m_plan.count(Import::Action::Update) > 0);
}

// Turns m_plan into a table of three fixed columns (line, action, reason) followed by one text
// column per field.
void TfrmDR::showPlan()
{
    const QVector<Import::Field> fields = Import::fields(kind());
    Reports::Table t;
    t.columns = { { QStringLiteral("HH"), QStringLiteral("行号"), Store::Kind::Integer },
        { QStringLiteral("CL"), QStringLiteral("处理"), Store::Kind::Text },
        { QStringLiteral("YY"), QStringLiteral("原因"), Store::Kind::Text } };
    for (const Import::Field& f : fields)
        t.columns.push_back({ f.name, f.caption, Store::Kind::Text });
    // Rejected rows first: they are what needs looking at.
    for (const Import::Action first : { Import::Action::Reject, Import::Action::Add, Import::Action::Update,
             Import::Action::Skip })
        for (const Import::RowPlan& p : m_plan.rows) {
            if (p.action != first)
                continue;
            // The cells must follow the order of t.columns; p.values therefore has to run in the
            // order of Import::fields.
            QVector<QVariant> row { QVariant::fromValue<qlonglong>(p.line), Import::actionText(p.action), p.reason };
            for (const QString& v : p.values)
                row << v;
            t.rows.push_back(row);
        }
    m_model->setTable(t);
    lblTJ->setText(QStringLiteral("新增 %1 行，更新 %2 行，跳过 %3 行，拒绝 %4 行。被拒绝的行不会导入，原因见列表（可导出）。")
                       .arg(m_plan.count(Import::Action::Add))
                       .arg(m_plan.count(Import::Action::Update))
                       .arg(m_plan.count(Import::Action::Skip))
                       .arg(m_plan.count(Import::Action::Reject)));
}

// Applies the stored plan without reading the boxes again. kind() still matches it, because
// changing the kind runs fillMapping, which clears m_planned.
void TfrmDR::btnDRClick()
{
    if (!m_planned)
        return;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = Import::apply(kind(), m_plan, &error);
    QApplication::restoreOverrideCursor();
    // m_planned is left set on failure, so the same plan can be tried again without another
    // preview.
    if (!ok) {
        Messages::show(QStringLiteral("导入失败，文件中的数据都没有导入：\n%1").arg(error));
        return;
    }
    Messages::info(QStringLiteral("导入完成：新增 %1 行，更新 %2 行；跳过 %3 行，拒绝 %4 行。")
                       .arg(m_plan.count(Import::Action::Add))
                       .arg(m_plan.count(Import::Action::Update))
                       .arg(m_plan.count(Import::Action::Skip))
                       .arg(m_plan.count(Import::Action::Reject)));
    // Keeps the same plan from being applied twice; importing again takes a new preview.
    m_planned = false;
    btnDR->setEnabled(false);
}
