/*
 * Takes the user from a file to an import in three steps: read the file as text, plan what its
 * rows would do, carry out that plan. loadFile keeps the rows and header, fillMapping gives a box
 * per field to match it to a column, btnYLClick has the plan made and shown, and btnDRClick
 * applies it. The preview's model points at the window's own rows and plan, so it is emptied when
 * a new file or kind comes in. m_planned marks a plan that still fits the choices on screen;
 * changing the file, kind, a column or the handling of duplicates clears it.
 */
#include "reports/uDR.h"

#include "core/Messages.h"
#include "core/SheetExport.h"
#include "ui/Controls.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"

#include <QAbstractTableModel>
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

// The preview of a plan: each cell is read from the rows of the file when it is shown, so that even the
// largest file is not held a second time as a table.
class ImportPreviewModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Keeps the two pointers, not copies, so rows and plan must outlive their use here, and a
    // caller that changes either must call show or clear afterwards. A null plan leaves m_order
    // empty: the grid then has column heads but no rows.
    void show(Import::Kind kind, const Sheet::TextRows* rows, const Import::Plan* plan)
    {
        // Fields, pointers and order change together inside one reset, so a view cannot combine
        // the old row count with the new plan.
        beginResetModel();
        m_fields = Import::fields(kind);
        m_rows = rows;
        m_plan = plan;
        m_order.clear();
        // One pass over the plan per action keeps the file's order within an action. Rows planned
        // as add, reject, skip, reject give m_order 1, 3, 0, 2. A row whose action is not in the
        // list below would not be shown.
        if (plan) {
            m_order.reserve(plan->rows.size());
            // Rejected rows first: they are what needs looking at.
            for (const Import::Action first :
                { Import::Action::Reject, Import::Action::Add, Import::Action::Update, Import::Action::Skip })
                for (int i = 0; i < plan->rows.size(); ++i)
                    if (plan->rows.at(i).action == first)
                        m_order << i;
        }
        endResetModel();
    }
    // The kind passed here merely picks the column heads; the null plan is what empties the grid.
    void clear() { show(Import::Kind::Customers, nullptr, nullptr); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_order.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        // The + 3 stands for the line number, action and reason shown before the fields; data and
        // headerData subtract the same 3 to get back to a field.
        return parent.isValid() ? 0 : int(m_fields.size()) + 3;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // m_rows is set together with m_plan, so testing the plan also covers the use of *m_rows
        // below.
        if (!index.isValid() || !m_plan || index.row() >= m_order.size())
            return {};
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(index.column() == 0 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter);
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        // index.row() is a position on screen; m_order turns it into the row of the plan.
        const Import::RowPlan& p = m_plan->rows.at(m_order.at(index.row()));
        switch (index.column()) {
        case 0:
            // The edit role gives a number, where 9 sorts before 10, and the display role gives
            // its text.
            return role == Qt::EditRole ? QVariant::fromValue<qlonglong>(p.line) : QVariant(QString::number(p.line));
        case 1:
            return Import::actionText(p.action);
        case 2:
            return p.reason;
        default:
            return m_plan->value(*m_rows, p, index.column() - 3);
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The upper bound keeps m_fields.at(section - 3) in range: with 8 fields the last section
        // is 10, which is field 7.
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
            return {};
        if (role == Qt::DisplayRole)
            return section == 0 ? QStringLiteral("行号")
                : section == 1  ? QStringLiteral("处理")
                : section == 2  ? QStringLiteral("原因")
                                : m_fields.at(section - 3).caption;
        // Tells a reader of the grid what a column holds: the line number is a whole number, and
        // the file's cells stay text even where they consist of digits.
        if (role == Sheet::KindRole)
            return int(section == 0 ? Store::Kind::Integer : Store::Kind::Text);
        return {};
    }

private:
    QVector<Import::Field> m_fields;
    // Not owned: points at the window's m_rows while a plan is shown and is null otherwise, as is
    // m_plan below.
    const Sheet::TextRows* m_rows = nullptr;
    const Import::Plan* m_plan = nullptr;
    QVector<int> m_order; // rows of the plan in the order shown
};

// An empty result means that no file was chosen, and btnWJClick then leaves everything as it is.
std::function<QString(QWidget*)> TfrmDR::chooseFile = [](QWidget* parent) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt returns an empty string when it cannot determine the documents folder; the home folder
    // stands in for it.
    if (dir.isEmpty())
        dir = QDir::homePath();
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("选择要导入的文件"), dir, QStringLiteral("Excel 或 CSV 文件 (*.xlsx *.csv)"));
};

TfrmDR::TfrmDR(QWidget* parent)
    : QDialog(parent,
        Controls::ListWindowFlags)
    , m_model(new ImportPreviewModel(this))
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
    // Skipping is the default. The two buttons share a parent and so exclude each other, which is
    // why btnYLClick asks rbGX alone.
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
    // Connected after the box was filled: adding the first items already changes the index, and
    // fillMapping needs tblYS, m_model and the buttons to exist.
    connect(cbbLX, &QComboBox::currentIndexChanged, this, &TfrmDR::fillMapping);
    // The plan was made for the earlier choice, so it may no longer be applied. The preview stays
    // on screen, but importing waits for a new one.
    for (QRadioButton* r : { rbTG, rbGX })
        connect(r, &QRadioButton::toggled, this, [this] {
            m_planned = false;
            btnDR->setEnabled(false);
        });
    KeyFilter::install(this);
    resize(1150, 680);
    // Sets the opening state: no file yet, so the boxes offer nothing but （不导入）, and preview and
    // import are disabled.
    fillMapping();
}

TfrmDR::~TfrmDR()
{
    // The grid may still ask for cells while the window closes, after the rows and plan are gone.
    m_model->clear();
}

Import::Kind TfrmDR::kind() const
{
    // Follows the order of the entries added to cbbLX; an index other than 1 counts as customers.
    return cbbLX->currentIndex() == 1 ? Import::Kind::Items : Import::Kind::Customers;
}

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

void TfrmDR::loadFile(const QString& path)
{
    // Read into a local first: a file that cannot be read or has no data leaves the earlier file,
    // its mapping and its plan untouched.
    Sheet::TextRows rows;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = Sheet::readFile(path, &rows, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        Messages::show(QStringLiteral("无法读取文件：%1").arg(error));
        return;
    }
    // The header counts as a row, so 2 is the least: the header and one row of data.
    if (rows.size() < 2) {
        Messages::show(QStringLiteral("文件中没有数据：第一行应是列名，从第二行起是数据"));
        return;
    }
    // The model may still point at m_rows and show a plan made for the old content; fillMapping
    // below empties it before the grid can paint again.
    m_rows = std::move(rows);
    m_header.clear();
    // The width of the first row decides which columns can be chosen; a cell further right in a
    // later row gets no entry in the boxes.
    for (int c = 0; c < m_rows.columns(0); ++c)
        m_header << m_rows.cell(0, c).trimmed();
    edtWJ->setText(QDir::toNativeSeparators(path));
    fillMapping();
}

// Runs at start, after a file is read and when the kind changes. Matches made by hand are replaced
// by the guess, since the fields or the header may be different ones.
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
        box->addItem(QStringLiteral("（不导入）"), -1);
        // A column without a name is offered by its position counted from 1: c = 2 becomes 第3列.
        // The entry's data stays the column counted from 0.
        for (int c = 0; c < m_header.size(); ++c)
            box->addItem(m_header[c].isEmpty() ? QStringLiteral("第%1列").arg(c + 1) : m_header[c], c);
        // Entry 0 is （不导入）, so column c sits at entry c + 1: a guess of 2 selects entry 3, and no
        // guess, -1, selects entry 0.
        box->setCurrentIndex(guess.value(i, -1) + 1);
        // Connected after the guess is set, so that it answers later changes. The plan was made
        // from the earlier columns and must not be applied with others.
        connect(box, &QComboBox::currentIndexChanged, this, [this] {
            m_planned = false;
            btnDR->setEnabled(false);
        });
        tblYS->setCellWidget(i, 1, box);
    }
    m_planned = false;
    m_model->clear();
    lblTJ->setText(m_rows.isEmpty() ? QStringLiteral("请选择要导入的 .xlsx 或 .csv 文件（第一行为列名）")
                                    : QStringLiteral("共 %1 行数据。核对列的对应后按“预览”。").arg(m_rows.size() - 1));
    btnYL->setEnabled(!m_rows.isEmpty());
    btnDR->setEnabled(false);
}

void TfrmDR::btnYLClick()
{
    const QVector<Import::Field> fields = Import::fields(kind());
    QVector<int> mapping;
    // The mapping goes by position: entry i is the file's column for fields[i], and -1 means the
    // field is not imported.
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
    // With nothing to add or update there is nothing to write: 0 added and 3 updated enables the
    // button, a plan of skips and rejections does not.
    btnDR->setEnabled(m_plan.count(Import::Action::Add) + m_plan.count(Import::Action::Update) > 0);
}

void TfrmDR::showPlan()
{
    // The addresses are the same as at the last preview, but the model has to build m_order anew
    // from the new actions.
    m_model->show(kind(), &m_rows, &m_plan);
    lblTJ->setText(QStringLiteral("新增 %1 行，更新 %2 行，跳过 %3 行，拒绝 %4 行。被拒绝的行不会导入，原因见列表（可导出）。")
                       .arg(m_plan.count(Import::Action::Add))
                       .arg(m_plan.count(Import::Action::Update))
                       .arg(m_plan.count(Import::Action::Skip))
                       .arg(m_plan.count(Import::Action::Reject)));
}

void TfrmDR::btnDRClick()
{
    // The disabled button does not cover a direct call of this public method, so the flag is
    // checked here too.
    if (!m_planned)
        return;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = Import::apply(kind(), m_rows, m_plan, &error);
    QApplication::restoreOverrideCursor();
    // m_planned stays set on failure, so the same plan can be tried again without a new preview.
    if (!ok) {
        Messages::show(QStringLiteral("导入失败，文件中的数据都没有导入：\n%1").arg(error));
        return;
    }
    Messages::info(QStringLiteral("导入完成：新增 %1 行，更新 %2 行；跳过 %3 行，拒绝 %4 行。")
                       .arg(m_plan.count(Import::Action::Add))
                       .arg(m_plan.count(Import::Action::Update))
                       .arg(m_plan.count(Import::Action::Skip))
                       .arg(m_plan.count(Import::Action::Reject)));
    // The plan has been carried out; without this a second click would apply the same rows again.
    // The preview stays visible, and a new one is worked out afresh.
    m_planned = false;
    btnDR->setEnabled(false);
}
