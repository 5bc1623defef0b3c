/*
 * Lists the users in a grid and edits the selected one in the form beside it. The data set's
 * current row, the grid's current row and m_yhbh are kept in step: a move in the grid calls
 * moveTo, the data set's signal calls showCurrent, and that loads the form. An empty m_yhbh means
 * the form holds a new user rather than a stored one. A save or delete that succeeds reads the
 * list again through refresh.
 */
#include "users/uYH.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/uSys.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"
#include "ui/RightsUi.h"
#include "users/Users.h"
#include "users/uGRQX.h"
#include "users/uQX.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmYH::TfrmYH(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmYH"));
    setWindowTitle(QStringLiteral("用户权限"));
    KeyFilter::install(this, KeyFilter::Mode::Editor); // Enter moves on through the form; Esc keeps the screen open
    qryYH = new DataSet(this);
    qryYH->setObjectName(QStringLiteral("qryYH"));

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    setUpReadOnlyGrid(cxGrid1, qryYH->model());
    // Captions go by field name, so they can be set before the first query has brought any
    // columns. The names must match the columns and the XGMM alias that refresh selects.
    qryYH->model()->setCaption(QStringLiteral("YHMC"), QStringLiteral("用户名"));
    qryYH->model()->setCaption(QStringLiteral("JS"), QStringLiteral("角色"));
    qryYH->model()->setCaption(QStringLiteral("ZT"), QStringLiteral("状态"));
    qryYH->model()->setCaption(QStringLiteral("SDSJ"), QStringLiteral("锁定至"));
    qryYH->model()->setCaption(QStringLiteral("XGMM"), QStringLiteral("须改密码"));

    edtYHMC = new QLineEdit(this);
    edtYHMC->setObjectName(QStringLiteral("edtYHMC"));
    cbbJS = new QComboBox(this);
    cbbJS->setObjectName(QStringLiteral("cbbJS"));
    // The order matters: btnAddClick picks entry 0 (Owner) or 1 (FrontDesk) by position. The
    // role's number goes in as item data, which showCurrent searches for and btnSaveClick casts
    // back.
    for (Rights::Role r : { Rights::Role::Owner, Rights::Role::FrontDesk, Rights::Role::Technician })
        cbbJS->addItem(Rights::roleName(r), int(r));
    chkQY = new QCheckBox(QStringLiteral("启用"), this);
    chkQY->setObjectName(QStringLiteral("chkQY"));
    edtMM = new QLineEdit(this);
    edtMM->setObjectName(QStringLiteral("edtMM"));
    edtMM2 = new QLineEdit(this);
    edtMM2->setObjectName(QStringLiteral("edtMM2"));
    for (QLineEdit* e : { edtMM, edtMM2 })
        e->setEchoMode(QLineEdit::Password);
    edtMM->setPlaceholderText(QStringLiteral("修改时留空则不改密码"));
    // Typing a password for someone else resets it: the owner knows it, so its user must change it.
    edtMM->setToolTip(QStringLiteral("为其他用户输入新密码即为重置密码，该用户下次登录时须修改"));

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are autoDefault unless told otherwise, and Enter in a box could
        // then press one of them.
        b->setAutoDefault(false);
        b->setMinimumSize(80, 30);
        return b;
    };
    btnAdd = button("btnAdd", "新增");
    btnSave = button("btnSave", "保存");
    btnDelete = button("btnDelete", "删除");
    btnQX = button("btnQX", "权限设置");
    btnGRQX = button("btnGRQX", "个人权限");
    btnLBDN = button("btnLBDN", "设为老板电脑");
    btnLBDN->setToolTip(QStringLiteral("在这台电脑上，老板的登录不会因为别的电脑上输错的密码而被锁定（仍按本机输错的次数锁定）"));
    btnTC = button("btnTC", "退出");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), edtYHMC);
    form->addRow(QStringLiteral("角色："), cbbJS);
    form->addRow(QString(), chkQY);
    form->addRow(QStringLiteral("密码："), edtMM);
    form->addRow(QStringLiteral("确认密码："), edtMM2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : { btnAdd, btnSave, btnDelete })
        buttons->addWidget(b);
    buttons->addWidget(btnQX);
    buttons->addWidget(btnGRQX);
    buttons->addWidget(btnLBDN);
    buttons->addStretch(1);
    buttons->addWidget(btnTC);
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(cxGrid1, 1);
    top->addLayout(right);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top, 1);
    root->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmYH::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmYH::btnSaveClick);
    KeyFilter::setSaveButton(this, btnSave);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmYH::btnDeleteClick);
    connect(btnQX, &QPushButton::clicked, this, &TfrmYH::btnQXClick);
    connect(btnGRQX, &QPushButton::clicked, this, &TfrmYH::btnGRQXClick);
    connect(btnLBDN, &QPushButton::clicked, this, [this] {
        if (Users::markOwnersPc()) {
            btnLBDN->setEnabled(false);
            Messages::info(QStringLiteral("这台电脑已设为老板电脑"));
        }
    });
    btnLBDN->setEnabled(!Users::isOwnersPc());
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    // The form is filled from the data set's signal, not the grid's, so a move made in code loads
    // it just as a click does.
    connect(qryYH, &DataSet::currentChanged, this, &TfrmYH::showCurrent);
    // A row clicked or reached by the keys is the user the form shows and the buttons act on.
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) {
            // btnAddClick clears the grid's current index, which arrives here as an invalid one.
            // No user is to be loaded then.
            if (!current.isValid())
                return;
            // With the data set on row 2, 新增 pressed and row 2 clicked, the rows are equal and
            // moveTo has nothing to move, so showCurrent is called directly. The m_yhbh test keeps
            // the selectRow in showCurrent from loading the form a second time.
            if (current.row() != qryYH->currentRow())
                qryYH->moveTo(current.row());
            else if (m_yhbh.isEmpty())
                showCurrent(); // back from a new user to the stored one
        });

    applyRight(btnQX, Rights::Action::ManageUsers);
    resize(760, 420);
    refresh();
    // With no user to list, the form opens ready for the first one.
    if (qryYH->isEmpty())
        btnAddClick();
}

// Reads the list again and, given a YHBH, moves to that user. A failed query returns early and
// leaves the form as it was.
void TfrmYH::refresh(const QString& select)
{
    // The hash never leaves the table: the list reads names, roles and states only.
    if (!OpenQuery(*qryYH, QStringLiteral("SELECT ID, YHBH, YHMC, JS, ZT, SDSJ, "
                                           "CASE WHEN XGMM=1 THEN '是' ELSE '' END AS XGMM FROM YH ORDER BY ID")))
        return;
    // YHBH is hidden but needed: it is what locate, save and delete know the user by. The column
    // numbers come from the open query, so this has to follow it.
    for (const char* hidden : { "ID", "YHBH" })
        cxGrid1->setColumnHidden(qryYH->fieldIndex(QString::fromLatin1(hidden)), true);
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    if (!select.isEmpty()) {
        const int row = qryYH->locate(QStringLiteral("YHBH"), select);
        if (row >= 0)
            qryYH->moveTo(row);
    }
    // Called outright, because the moveTo above is skipped when no user was asked for or the one
    // asked for isn't in the list.
    showCurrent();
}

void TfrmYH::showCurrent()
{
    // An entry left over from the previous user would be taken by btnSaveClick as a new password
    // for this one.
    edtMM->clear();
    edtMM2->clear();
    if (!qryYH->isActive() || qryYH->currentRow() < 0) {
        m_yhbh.clear();
        btnDelete->setEnabled(false);
        btnGRQX->setEnabled(false);
        return;
    }
    // Has to be set before the selectRow below. That call comes back through currentRowChanged,
    // where an empty m_yhbh would start showCurrent again.
    m_yhbh = qryYH->text(QStringLiteral("YHBH"));
    btnDelete->setEnabled(true);
    // The owner keeps every right: only the others have their own.
    const bool owner = Rights::roleFromName(qryYH->text(QStringLiteral("JS"))) == Rights::Role::Owner;
    applyRight(btnGRQX, Rights::Action::ManageUsers, !owner);
    edtYHMC->setText(qryYH->text(QStringLiteral("YHMC")));
    cbbJS->setCurrentIndex(cbbJS->findData(int(Rights::roleFromName(qryYH->text(QStringLiteral("JS"))))));
    chkQY->setChecked(qryYH->text(QStringLiteral("ZT")) == QStringLiteral("启用"));
    const int row = qryYH->currentRow();
    if (cxGrid1->selectionModel()->currentIndex().row() != row)
        cxGrid1->selectRow(row);
}

void TfrmYH::btnAddClick()
{
    cxGrid1->selectionModel()->clear(); // no row stays current: a click on any row loads it again
    m_yhbh.clear();
    btnDelete->setEnabled(false); // nothing stored to delete yet
    btnGRQX->setEnabled(false);
    edtYHMC->clear();
    // The first user is the owner, who can then add the others.
    cbbJS->setCurrentIndex(qryYH->isEmpty() ? 0 : 1);
    chkQY->setChecked(true);
    edtMM->clear();
    edtMM2->clear();
    edtYHMC->setFocus();
}

void TfrmYH::btnSaveClick()
{
    if (edtYHMC->text().trimmed().isEmpty()) {
        Messages::show(QStringLiteral("用户名不能为空值"));
        edtYHMC->setFocus();
        return;
    }
    // A new user must have a password; for a stored one, two empty boxes mean no change. Text in
    // just one box is enough to bring on the check, so a half-filled pair isn't passed over.
    if (m_yhbh.isEmpty() || !edtMM->text().isEmpty() || !edtMM2->text().isEmpty()) {
        const QString problem = Users::passwordProblem(edtMM->text(), edtMM2->text());
        if (!problem.isEmpty()) {
            Messages::show(problem);
            edtMM->setFocus();
            return;
        }
    }
    // saveUser hands back the user's YHBH in code, and refresh uses it to put the grid on the
    // saved row, which matters most for a new user. If the save fails, the form keeps what was
    // typed.
    QString code;
    if (!Users::saveUser(m_yhbh, edtYHMC->text(), Rights::Role(cbbJS->currentData().toInt()), chkQY->isChecked(),
            edtMM->text(), &code))
        return;
    refresh(code);
}

void TfrmYH::btnDeleteClick()
{
    if (m_yhbh.isEmpty())
        return;
    if (!Messages::confirmTitled(QStringLiteral("删除"), QStringLiteral("确实删除用户 %1？").arg(edtYHMC->text())))
        return;
    // No YHBH is passed on, as the deleted user can't be found again.
    if (Users::removeUser(m_yhbh))
        refresh();
}

void TfrmYH::btnQXClick()
{
    if (!Rights::check(Rights::Action::ManageUsers))
        return;
    TfrmQX screen(this);
    screen.exec();
}

void TfrmYH::btnGRQXClick()
{
    if (m_yhbh.isEmpty() || !Rights::check(Rights::Action::ManageUsers))
        return;
    // While m_yhbh is set, the data set's current row is the user in the form. Role and name are
    // read from that row because the boxes may hold edits not yet saved.
    const Rights::Role role = Rights::roleFromName(qryYH->text(QStringLiteral("JS")));
    if (role == Rights::Role::Owner)
        return;
    TfrmGRQX screen(m_yhbh, qryYH->text(QStringLiteral("YHMC")), role, this);
    screen.exec();
}
