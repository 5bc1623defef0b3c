/*
 * Divides one order line among technicians and hands the result to a callback. Each row that
 * addRow builds, for setShares or the add button, holds a combo box and a spin box, which
 * splitEvenly and shares later cast back unchecked, so a row made any other way would break them.
 * On confirm, shares turns the rows into Rate values and m_apply decides whether the dialog may
 * close. The dialog itself stores nothing.
 */
#include "orders/uWXLJS.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "ui/Controls.h"
#include "ui/KeyFilter.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
// A share is typed in hundredths of a percent: 33.33% is 3333.
constexpr qint64 kPerHundredth = Rate::Scale / 10000;
}

TfrmWXLJS::TfrmWXLJS(DataSet* employees, const QString& lineText,
    std::function<bool(const Shares&, QString*)> apply, QWidget* parent)
    : QDialog(parent)
    , m_employees(employees)
    , m_apply(std::move(apply))
{
    setObjectName(QStringLiteral("TfrmWXLJS"));
    setWindowTitle(QStringLiteral("分配技师"));
    auto* root = new QVBoxLayout(this);
    lblXM = new QLabel(lineText, this);
    lblXM->setObjectName(QStringLiteral("lblXM"));
    root->addWidget(lblXM);
    grdJS = new QTableWidget(0, 2, this);
    grdJS->setObjectName(QStringLiteral("grdJS"));
    grdJS->setHorizontalHeaderLabels({ QStringLiteral("技师"), QStringLiteral("份额(%)") });
    grdJS->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grdJS->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    grdJS->setColumnWidth(1, 110);
    grdJS->verticalHeader()->setVisible(false);
    grdJS->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdJS->setSelectionMode(QAbstractItemView::SingleSelection);
    root->addWidget(grdJS, 1);

    auto* row = new QHBoxLayout;
    const auto button = [this, row](const char* name, const QString& text) {
        QPushButton* b = Controls::button(this, name, text);
        row->addWidget(b);
        return b;
    };
    btnTJ = button("btnTJ", QStringLiteral("添加&A"));
    btnSC = button("btnSC", QStringLiteral("删除&D"));
    btnJF = button("btnJF", QStringLiteral("均分&J"));
    row->addStretch(1);
    btnQD = button("btnQD", QStringLiteral("确定"));
    btnQX = button("btnQX", QStringLiteral("取消"));
    root->addLayout(row);

    // A new row gets its part by splitting everything again, so shares typed by hand before are
    // overwritten.
    connect(btnTJ, &QPushButton::clicked, this, [this] {
        addRow();
        splitEvenly();
    });
    // currentRow is -1 when no row is current, and then nothing happens. Deleting the last row
    // leaves an empty grid, which shares accepts and returns as an empty list.
    connect(btnSC, &QPushButton::clicked, this, [this] {
        const int r = grdJS->currentRow();
        if (r >= 0) {
            grdJS->removeRow(r);
            splitEvenly();
        }
    });
    connect(btnJF, &QPushButton::clicked, this, &TfrmWXLJS::splitEvenly);
    connect(btnQD, &QPushButton::clicked, this, &TfrmWXLJS::confirm);
    connect(btnQX, &QPushButton::clicked, this, &QDialog::reject);
    KeyFilter::installSmallDialog(this, btnQD);
    resize(420, 300);
}

void TfrmWXLJS::addRow(const QString& ygbh, double percent)
{
    const int r = grdJS->rowCount();
    grdJS->insertRow(r);
    auto* who = new QComboBox(grdJS);
    who->setObjectName(QStringLiteral("cbbJS%1").arg(r));
    Controls::fillEmployees(who, m_employees, false);
    // A code that is empty or not in the employee list gives -1: the box shows nobody, and shares
    // refuses the row until someone is chosen.
    const int at = ygbh.isEmpty() ? -1 : who->findData(ygbh);
    who->setCurrentIndex(at);
    grdJS->setCellWidget(r, 0, who);
    auto* share = new QDoubleSpinBox(grdJS);
    share->setObjectName(QStringLiteral("edtFE%1").arg(r));
    share->setDecimals(2);
    // Must come before setValue: the spin box's default maximum is 99.99, so a full share of 100
    // would be cut down.
    share->setRange(0, 100);
    share->setAlignment(Qt::AlignRight);
    share->setValue(percent);
    grdJS->setCellWidget(r, 1, share);
    grdJS->setCurrentCell(r, 0);
}

void TfrmWXLJS::splitEvenly()
{
    const int n = grdJS->rowCount();
    if (n == 0)
        return;
    // Hundredths of a percent, the remainder on the last row so the whole is exactly 100.
    const int each = 10000 / n;
    // Three rows get 33.33, 33.33 and 33.34; seven get six times 14.28 and then 14.32.
    for (int r = 0; r < n; ++r) {
        const int part = r + 1 < n ? each : 10000 - each * (n - 1);
        static_cast<QDoubleSpinBox*>(grdJS->cellWidget(r, 1))->setValue(part / 100.0);
    }
}

// Replaces whatever rows are there. The integer division drops anything finer than a hundredth of
// a percent, so the spin box shows what two decimals can hold.
void TfrmWXLJS::setShares(const QVector<QPair<QString, Rate>>& shares)
{
    grdJS->setRowCount(0);
    for (const auto& [ygbh, share] : shares)
        addRow(ygbh, double(share.raw() / kPerHundredth) / 100.0);
}

bool TfrmWXLJS::shares(QVector<QPair<QString, Rate>>* out, QString* error) const
{
    out->clear();
    for (int r = 0; r < grdJS->rowCount(); ++r) {
        const auto* who = static_cast<QComboBox*>(grdJS->cellWidget(r, 0));
        const auto* share = static_cast<QDoubleSpinBox*>(grdJS->cellWidget(r, 1));
        // Stops at the first row without a technician, counted from 1 for the user; out then holds
        // only the rows before it. The total of the shares is not looked at here.
        if (who->currentIndex() < 0) {
            *error = QStringLiteral("第%1行没有选择技师").arg(r + 1);
            return false;
        }
        // Rounded, not truncated: 0.29 * 100.0 comes out just under 29 in binary and would
        // otherwise lose a hundredth.
        const qint64 hundredths = qRound64(share->value() * 100.0);
        out->append({ who->currentData().toString(), Rate::fromRaw(hundredths * kPerHundredth) });
    }
    return true;
}

void TfrmWXLJS::confirm()
{
    Shares chosen;
    QString error;
    // m_apply runs only when every row is complete. Either refusal leaves its text in the same
    // error, and the rows stay as typed for another try.
    if (!shares(&chosen, &error) || !m_apply(chosen, &error)) {
        Messages::show(error);
        return;
    }
    accept();
}
