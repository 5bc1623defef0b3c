/*
 * Shows one of two reports over a range of dates, technician efficiency or comebacks, in the same
 * window. The flag given to the constructor is kept in m_comebacks; it picks the title and hint
 * once, and the query on each reading. The constructor sets the dates and the grid first and then
 * calls btnCXClick itself, so the window opens already filled.
 */
#include "reports/uXLBB.h"

#include "core/Clock.h"
#include "core/Messages.h"
#include "reports/Efficiency.h"
#include "reports/ReportModel.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmFXBB::TfrmFXBB(QWidget* parent)
    : TfrmXLBB(parent, true)
{
    // Runs after the base constructor, so it replaces the name set there; the title needs no such
    // step, as the flag has already chosen it.
    setObjectName(QStringLiteral("TfrmFXBB"));
}

TfrmXLBB::TfrmXLBB(QWidget* parent, bool comebacks)
    : QDialog(parent)
    , dtKSRQ(new QDateEdit(this))
    , dtJSRQ(new QDateEdit(this))
    , btnCX(new QPushButton(QStringLiteral("查询&Q"), this))
    , cxGridXL(new QTableView(this))
    , model(new Reports::TableModel(this))
    , m_comebacks(comebacks)
{
    setObjectName(QStringLiteral("TfrmXLBB"));
    setWindowTitle(comebacks ? QStringLiteral("返修统计") : QStringLiteral("技师效率"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(760, 520);
    const QDate today = Clock::today();
    dtKSRQ->setObjectName(QStringLiteral("dtKSRQ"));
    dtJSRQ->setObjectName(QStringLiteral("dtJSRQ"));
    for (QDateEdit* d : { dtKSRQ, dtJSRQ }) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    // The range starts as the current month so far: opened on 17 May, it runs from 1 May to 17
    // May.
    dtKSRQ->setDate(QDate(today.year(), today.month(), 1));
    dtJSRQ->setDate(today);
    btnCX->setObjectName(QStringLiteral("btnCX"));
    // Push buttons in a QDialog are auto-default, so Enter in a date box could otherwise press
    // this one.
    btnCX->setAutoDefault(false);
    cxGridXL->setObjectName(QStringLiteral("cxGridXL"));
    cxGridXL->setModel(model);
    setUpReadOnlyGrid(cxGridXL, model);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("从"), this));
    top->addWidget(dtKSRQ);
    top->addWidget(new QLabel(QStringLiteral("到"), this));
    top->addWidget(dtJSRQ);
    top->addWidget(btnCX);
    top->addStretch(1);
    auto* hint = new QLabel(comebacks
            ? QStringLiteral("期间内标记为返修的维修单，按原单的技师和项目统计；返修率 = 返修次数 ÷ 期间内完成次数；减免金额 = 返修单的优惠")
            : QStringLiteral("报工工时：技师扫码报工的时间；结算工时：所做维修明细的工时（按份额）；效率 = 结算 ÷ 报工"),
        this);
    hint->setWordWrap(true);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(hint);
    root->addWidget(cxGridXL, 1);
    KeyFilter::install(this, KeyFilter::Mode::List);
    connect(btnCX, &QPushButton::clicked, this, &TfrmXLBB::btnCXClick);
    btnCXClick();
}

void TfrmXLBB::btnCXClick()
{
    Reports::Table table;
    QString why;
    const bool ok = m_comebacks ? Reports::comebacks(dtKSRQ->date(), dtJSRQ->date(), &table, &why)
                                : Reports::technicianEfficiency(dtKSRQ->date(), dtJSRQ->date(), &table, &why);
    // A failed reading returns before the grid is touched, so the last good table stays on show.
    if (!ok) {
        Messages::show(why);
        return;
    }
    Reports::showTable(cxGridXL, model, table);
}
