/*
 * Shows the bookings of a day or a week in a grid, with a form for a new one below it. The rules
 * and the writing are left to Bookings; the handlers gather input, ask for confirmation where a
 * booking would be ended, show the reason of a refusal and call refresh(). The grid's current row
 * is the shared state: currentBooking() reads the booking number from it, and updateButtons()
 * follows it. The form's customer is held in m_khbh, set when a customer is picked and not by
 * typing.
 */
#include "appointments/uYYDJ.h"

#include "appointments/Bookings.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "intake/uYJ.h"
#include "masterdata/CustomerSearchBox.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"
#include "ui/MoneyEdit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmYYDJ::TfrmYYDJ(QWidget* parent)
    : QDialog(parent)
    , qryYY(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmYYDJ"));
    setWindowTitle(QStringLiteral("预约登记"));
    qryYY->setObjectName(QStringLiteral("qryYY"));

    dtRQ = new QDateEdit(Clock::today(), this);
    dtRQ->setObjectName(QStringLiteral("dtRQ"));
    dtRQ->setCalendarPopup(true);
    dtRQ->setDisplayFormat(QStringLiteral("yyyy-MM-dd ddd"));
    rbDay = new QRadioButton(QStringLiteral("当天(&D)"), this);
    rbDay->setObjectName(QStringLiteral("rbDay"));
    rbWeek = new QRadioButton(QStringLiteral("本周(&W)"), this);
    rbWeek->setObjectName(QStringLiteral("rbWeek"));
    rbDay->setChecked(true);
    auto* view = new QButtonGroup(this);
    view->addButton(rbDay);
    view->addButton(rbWeek);
    auto* top = new QHBoxLayout;
    auto* lblRQ = new QLabel(QStringLiteral("日期(&R)"), this);
    lblRQ->setObjectName(QStringLiteral("lbldtRQ"));
    lblRQ->setBuddy(dtRQ);
    top->addWidget(lblRQ);
    top->addWidget(dtRQ);
    top->addWidget(rbDay);
    top->addWidget(rbWeek);
    top->addStretch(1);

    grdYY = new QTableView(this);
    grdYY->setObjectName(QStringLiteral("grdYY"));
    setUpReadOnlyGrid(grdYY, qryYY->model());

    btnDD = new QPushButton(QStringLiteral("到店(&A)"), this);
    btnDD->setObjectName(QStringLiteral("btnDD"));
    btnWD = new QPushButton(QStringLiteral("未到(&N)"), this);
    btnWD->setObjectName(QStringLiteral("btnWD"));
    btnQX = new QPushButton(QStringLiteral("取消预约(&C)"), this);
    btnQX->setObjectName(QStringLiteral("btnQX"));
    btnTX = new QPushButton(QStringLiteral("提醒(&T)"), this);
    btnTX->setObjectName(QStringLiteral("btnTX"));
    btnClose = new QPushButton(QStringLiteral("退出(&X)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* actions = new QHBoxLayout;
    for (QPushButton* b : { btnDD, btnWD, btnQX, btnTX })
        actions->addWidget(b);
    actions->addStretch(1);
    actions->addWidget(btnClose);

    // A new booking.
    auto* box = new QGroupBox(QStringLiteral("新预约"), this);
    box->setObjectName(QStringLiteral("gbXYY"));
    cbbKHBH = new CustomerSearchBox(box);
    cbbKHBH->setObjectName(QStringLiteral("cbbKHBH"));
    cbbKHBH->setPlaceholderText(QStringLiteral("名称、拼音、电话或车牌"));
    cbbCLBH = new QComboBox(box);
    cbbCLBH->setObjectName(QStringLiteral("cbbCLBH"));
    lblWD = new QLabel(box);
    lblWD->setObjectName(QStringLiteral("lblWD"));
    lblWD->setStyleSheet(QStringLiteral("QLabel { color: #b00020; }"));
    // The form proposes tomorrow at 09:00.
    QDateTime next(Clock::today().addDays(1), QTime(9, 0));
    dtYYSJ = new QDateTimeEdit(next, box);
    dtYYSJ->setObjectName(QStringLiteral("dtYYSJ"));
    dtYYSJ->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    dtYYSJ->setCalendarPopup(true);
    edtNR = new QLineEdit(box);
    edtNR->setObjectName(QStringLiteral("edtNR"));
    edtNR->setPlaceholderText(QStringLiteral("如：小保养、换轮胎"));
    dtDJJE = new MoneyEdit(box);
    dtDJJE->setObjectName(QStringLiteral("dtDJJE"));
    cbbFKBH = new QComboBox(box);
    cbbFKBH->setObjectName(QStringLiteral("cbbFKBH"));
    DataSet methods;
    // Methods flagged HYK are not offered for a deposit; COALESCE lets rows where the flag was
    // never set count as unflagged. The name is shown and the FKBH kept as item data, which
    // btnDJClick() reads.
    if (OpenQuery(methods, QStringLiteral("SELECT FKBH, FKMC FROM FKFS WHERE COALESCE(HYK,0)=0 ORDER BY FKBH")))
        for (int r = 0; r < methods.rowCount(); ++r)
            cbbFKBH->addItem(methods.value(r, 1).toString(), methods.value(r, 0));
    edtBZ = new QLineEdit(box);
    edtBZ->setObjectName(QStringLiteral("edtBZ"));
    btnDJ = new QPushButton(QStringLiteral("登记预约(&S)"), box);
    btnDJ->setObjectName(QStringLiteral("btnDJ"));
    auto* grid = new QGridLayout(box);
    int row = 0;
    // Places a label and its field as a pair: logical column 1 lands in grid columns 2 and 3.
    // `row` is captured by reference, so the ++row between calls moves the next pair down. The
    // label's name is built from the field's, so the field must have its object name before this
    // is called.
    auto add = [&](const QString& caption, QWidget* w, int column) {
        auto* l = new QLabel(caption, box);
        l->setObjectName(QStringLiteral("lbl") + w->objectName());
        l->setBuddy(w);
        grid->addWidget(l, row, column * 2);
        grid->addWidget(w, row, column * 2 + 1);
    };
    add(QStringLiteral("*客户"), cbbKHBH, 0);
    add(QStringLiteral("车辆"), cbbCLBH, 1);
    grid->addWidget(lblWD, row, 4, 1, 2);
    ++row;
    add(QStringLiteral("*预约时间"), dtYYSJ, 0);
    add(QStringLiteral("预约项目"), edtNR, 1);
    ++row;
    add(QStringLiteral("定金"), dtDJJE, 0);
    add(QStringLiteral("定金付款方式"), cbbFKBH, 1);
    ++row;
    add(QStringLiteral("备注"), edtBZ, 0);
    grid->addWidget(btnDJ, row, 3, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(grdYY, 1);
    root->addLayout(actions);
    root->addWidget(box);

    connect(dtRQ, &QDateEdit::dateChanged, this, &TfrmYYDJ::refresh);
    // One radio button is enough: the two are exclusive, so choosing the week also toggles rbDay.
    // Connecting both would read the database twice for each change.
    connect(rbDay, &QRadioButton::toggled, this, &TfrmYYDJ::refresh);
    connect(cbbKHBH, &CustomerSearchBox::customerPicked, this, &TfrmYYDJ::customerPicked);
    connect(btnDJ, &QPushButton::clicked, this, &TfrmYYDJ::btnDJClick);
    connect(btnDD, &QPushButton::clicked, this, &TfrmYYDJ::btnDDClick);
    connect(btnWD, &QPushButton::clicked, this, &TfrmYYDJ::btnWDClick);
    connect(btnQX, &QPushButton::clicked, this, &TfrmYYDJ::btnQXClick);
    connect(btnTX, &QPushButton::clicked, this, &TfrmYYDJ::btnTXClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(qryYY, &DataSet::currentChanged, this, &TfrmYYDJ::updateButtons);
    // Push buttons in a QDialog are auto-default, and Enter in a text field would press one of
    // them. Switched off, Enter cannot register a booking or close the window by accident.
    for (QPushButton* b : { btnDJ, btnDD, btnWD, btnQX, btnTX, btnClose })
        b->setAutoDefault(false);
    KeyFilter::install(this);
    // First filling of the grid, after the connections are made, so the buttons already match the
    // rows when the window opens.
    refresh();
    resize(1000, 640);
}

// Empty when no row is current, for instance on a day without bookings; the handlers take that as
// nothing to do.
QString TfrmYYDJ::currentBooking() const
{
    return qryYY->currentRow() >= 0 ? qryYY->text(QStringLiteral("YYBH")) : QString();
}

// Reads the chosen range again and puts the selection back on the same booking by its number,
// since row positions change when bookings are added or the range moves.
void TfrmYYDJ::refresh()
{
    // Must be taken before openDays() replaces the rows it is read from.
    const QString keep = currentBooking();
    QDate from = dtRQ->date();
    QDate to = from;
    if (rbWeek->isChecked()) {
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday. For Wednesday 2021-01-27 it is 3, so
        // 1 - 3 goes back two days to the 25th, and the week ends on Sunday the 31st.
        from = from.addDays(1 - from.dayOfWeek()); // Monday
        to = from.addDays(6);
    }
    Bookings::openDays(*qryYY, from, to);
    const QList<QPair<const char*, const char*>> captions
        = { { "YYBH", "预约单号" }, { "YYSJ", "预约时间" }, { "KHMC", "客户" }, { "DH", "电话" }, { "CPHM", "车牌号码" },
              { "NR", "预约项目" }, { "DJR", "登记人" }, { "DJJE", "定金" }, { "SJBH", "定金收据" }, { "ZT", "状态" },
              { "ZDBH", "维修单" }, { "BZ", "备注" } };
    for (const auto& [f, c] : captions)
        qryYY->model()->setCaption(QString::fromLatin1(f), QString::fromUtf8(c));
    // Hidden but still in the query: btnDDClick() reads KHBH and CLBH from the current row.
    for (const char* hidden : { "ID", "KHBH", "CLBH" })
        grdYY->setColumnHidden(qryYY->fieldIndex(QString::fromLatin1(hidden)), true);
    // Numbers and times whole: 15 characters each.
    const int number = grdYY->fontMetrics().horizontalAdvance(QStringLiteral("YY_202101290001")) + 16;
    for (const char* f : { "YYBH", "SJBH", "ZDBH", "YYSJ" })
        grdYY->setColumnWidth(qryYY->fieldIndex(QString::fromLatin1(f)), number);
    grdYY->horizontalHeader()->setStretchLastSection(true);
    if (!keep.isEmpty()) {
        // The booking may lie outside the new range, and locate() then gives a negative row; the
        // selection stays where the reading left it.
        const int at = qryYY->locate(QStringLiteral("YYBH"), keep);
        if (at >= 0)
            qryYY->moveTo(at);
    }
    // Called directly as well as through currentChanged, because the state of the booking can
    // change while the current row stays the same.
    updateButtons();
}

void TfrmYYDJ::updateButtons()
{
    // The three buttons that end a booking need one that is still Booked, the same condition
    // Bookings checks again when writing. The reminder needs just a row, whatever its state.
    const bool booked = qryYY->currentRow() >= 0 && qryYY->text(QStringLiteral("ZT")) == Bookings::Booked;
    for (QPushButton* b : { btnDD, btnWD, btnQX })
        b->setEnabled(booked);
    btnTX->setEnabled(qryYY->currentRow() >= 0);
}

// Takes over the picked customer, fills the vehicle list with that customer's cars and shows how
// often they missed a booking.
void TfrmYYDJ::customerPicked(const MasterData::CustomerHit& hit)
{
    m_khbh = hit.khbh;
    cbbCLBH->clear();
    // The blank first entry stands for no vehicle. Its empty data reaches addBooking() as an empty
    // clbh, which is stored as NULL.
    cbbCLBH->addItem(QString(), QString());
    for (const MasterData::Vehicle& v : hit.vehicles)
        cbbCLBH->addItem(v.cphm, v.clbh);
    // findData() gives -1 when the suggested vehicle is not in the list; the blank entry is chosen
    // then.
    const int at = cbbCLBH->findData(hit.vehicleToPick());
    cbbCLBH->setCurrentIndex(at >= 0 ? at : 0);
    const int missed = Bookings::noShowCount(hit.khbh);
    // Set on each pick, also to empty text, so a warning about the previous customer does not stay
    // beside the next one.
    lblWD->setText(missed > 0 ? QStringLiteral("该客户曾 %1 次预约未到").arg(missed) : QString());
}

void TfrmYYDJ::btnDJClick()
{
    // Tests the picked customer, not the text in the box: a name typed without choosing a hit
    // leaves m_khbh as it was.
    if (m_khbh.isEmpty()) {
        Messages::show(QStringLiteral("客户名称不能为空值"));
        cbbKHBH->setFocus();
        return;
    }
    Bookings::Booking b;
    b.when = dtYYSJ->dateTime();
    b.khbh = m_khbh;
    b.clbh = cbbCLBH->currentData().toString();
    b.what = edtNR->text();
    b.deposit = dtDJJE->value();
    // The box normally has a method selected, so without a deposit it is dropped here; otherwise
    // the booking would record a payment method for no money.
    b.fkbh = b.deposit.isZero() ? QString() : cbbFKBH->currentData().toString();
    b.bz = edtBZ->text();
    QString yybh, why;
    if (!Bookings::addBooking(b, &yybh, &why)) {
        Messages::show(why);
        return;
    }
    // addBooking() hands back the booking's number alone, so the receipt number is read from the
    // stored row.
    if (!b.deposit.isZero())
        Messages::show(QStringLiteral("已登记预约 %1，收定金 %2 元，收据号 %3")
                           .arg(yybh, b.deposit.toGrouped(),
                               QueryValue(QStringLiteral("SELECT SJBH FROM YY WHERE YYBH=?"), { yybh }).toString()));
    // Work, remark and deposit are emptied, while customer, vehicle and time stay for a further
    // booking of the same customer.
    edtNR->clear();
    edtBZ->clear();
    dtDJJE->setValue(Money());
    dtRQ->setDate(b.when.date());
    // setDate() above emits dateChanged, and so refreshes, when the date differs. If the new
    // booking is for the day already shown there is no signal, and this call brings it into the
    // grid.
    refresh();
    const int at = qryYY->locate(QStringLiteral("YYBH"), yybh);
    if (at >= 0)
        qryYY->moveTo(at);
}

void TfrmYYDJ::btnDDClick()
{
    const QString yybh = currentBooking();
    if (yybh.isEmpty())
        return;
    // Customer and vehicle are copied before arrive() and refresh(), because the reload replaces
    // the rows and may leave another one current.
    const QString khbh = qryYY->text(QStringLiteral("KHBH"));
    const QString clbh = qryYY->text(QStringLiteral("CLBH"));
    QString zdbh, why;
    if (!Bookings::arrive(yybh, &zdbh, &why)) {
        // An empty reason means the message was already shown while the order number was being
        // made.
        if (!why.isEmpty())
            Messages::show(why);
        // Reloaded after a refusal too: the booking may have been changed on another PC, and the
        // grid then shows its present state.
        refresh();
        return;
    }
    refresh();
    // The car is taken in on the new order: its intake check next.
    TfrmYJ intake({}, khbh, clbh, zdbh, this);
    // The order is already committed here, so it exists whatever is done in the intake window.
    intake.exec();
}

// Asks first, as a no-show cannot be taken back here and counts in the warning shown when this
// customer is picked again. The grid is reloaded whether the change succeeded or not.
void TfrmYYDJ::btnWDClick()
{
    const QString yybh = currentBooking();
    if (yybh.isEmpty()
        || !Messages::confirmTitled(QStringLiteral("未到"), QStringLiteral("预约 %1 的客户没有来，记为未到？").arg(yybh)))
        return;
    QString why;
    if (!Bookings::markNoShow(yybh, &why))
        Messages::show(why);
    refresh();
}

// Works like btnWDClick() but ends the booking as cancelled, which noShowCount() does not count.
void TfrmYYDJ::btnQXClick()
{
    const QString yybh = currentBooking();
    if (yybh.isEmpty() || !Messages::confirmTitled(QStringLiteral("取消预约"), QStringLiteral("取消预约 %1？").arg(yybh)))
        return;
    QString why;
    if (!Bookings::cancelBooking(yybh, &why))
        Messages::show(why);
    refresh();
}

// Displays the reminder text for the current booking; it changes nothing in the database, so no
// refresh follows.
void TfrmYYDJ::btnTXClick()
{
    const QString yybh = currentBooking();
    if (yybh.isEmpty())
        return;
    Messages::showTitled(QStringLiteral("提醒内容"), Bookings::reminderText(yybh));
}
