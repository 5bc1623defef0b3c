/*
 * Edits which rights each role has, together with the discount limit for those without the
 * big-discount right. fill() loads the grid from the stored rights or from the presets, changed()
 * compares the grid with the store, and btnSaveClick() collects the ticks and writes them. Until
 * then the edits exist only in the widgets. The owner's column is there to be read and is left out
 * of both comparing and saving.
 */
#include "users/uQX.h"

#include "core/Messages.h"
#include "core/Rights.h"
#include "ui/KeyFilter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
using Rights::Role;
// Entry c belongs to grid column c + 1, as column 0 holds the right's name: FrontDesk is entry 1
// and sits in column 2. The header labels must keep the same order. Loops that start at 1 skip the
// owner.
const Role kColumns[] = { Role::Owner, Role::FrontDesk, Role::Technician };
} // namespace

TfrmQX::TfrmQX(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmQX"));
    setWindowTitle(QStringLiteral("权限设置"));

    grdQX = new QTableWidget(this);
    grdQX->setObjectName(QStringLiteral("grdQX"));
    grdQX->setColumnCount(4);
    grdQX->setHorizontalHeaderLabels({ QStringLiteral("权限"), Rights::roleName(Role::Owner),
        Rights::roleName(Role::FrontDesk), Rights::roleName(Role::Technician) });
    grdQX->verticalHeader()->hide();
    grdQX->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdQX->setSelectionMode(QAbstractItemView::SingleSelection);
    grdQX->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdQX->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        grdQX->setColumnWidth(c, 70);

    spnYHSX = new QSpinBox(this);
    spnYHSX->setObjectName(QStringLiteral("spnYHSX"));
    spnYHSX->setRange(0, 100);
    spnYHSX->setSuffix(QStringLiteral(" %"));
    auto* lblYHSX = new QLabel(QStringLiteral("没有“%1”权限时，折扣和优惠最多：")
                                   .arg(Rights::caption(Rights::Action::BigDiscount)),
        this);
    lblYHSX->setBuddy(spnYHSX);

    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumSize(80, 30);
        return b;
    };
    btnMR = button("btnMR", "恢复默认");
    btnSave = button("btnSave", "保存");
    btnTC = button("btnTC", "退出");

    auto* limit = new QHBoxLayout;
    limit->addWidget(lblYHSX);
    limit->addWidget(spnYHSX);
    limit->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnMR);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnTC);
    auto* note = new QLabel(QStringLiteral("老板拥有全部权限。空格键勾选或取消当前格；保存后，前台和技师下次登录时生效。"), this);
    note->setWordWrap(true);
    auto* root = new QVBoxLayout(this);
    root->addWidget(note);
    root->addWidget(grdQX, 1);
    root->addLayout(limit);
    root->addLayout(buttons);

    connect(btnMR, &QPushButton::clicked, this, &TfrmQX::btnMRClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmQX::btnSaveClick);
    connect(btnTC, &QPushButton::clicked, this, &TfrmQX::reject);
    KeyFilter::install(this, KeyFilter::Mode::List);
    KeyFilter::setSaveButton(this, btnSave);

    fill(false);
    resize(560, 680);
    // Column 2 is the front desk's, the first one whose ticks can be changed. The rows must exist
    // by now, so fill() runs earlier.
    grdQX->setCurrentCell(0, 2);
    grdQX->setFocus();
}

// Replaces all rows, and unsaved ticks with them. `presets` chooses the source: the built-in
// defaults, or what is stored at present.
void TfrmQX::fill(bool presets)
{
    const QList<Rights::Action> actions = Rights::actions();
    grdQX->setRowCount(int(actions.size()));
    for (int r = 0; r < actions.size(); ++r) {
        const Rights::Action a = actions.at(r);
        auto* name = new QTableWidgetItem(Rights::caption(a));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // changed() and btnSaveClick() read the right from here, so they don't rely on the row
        // number.
        name->setData(Qt::UserRole, int(a));
        grdQX->setItem(r, 0, name);
        for (int c = 0; c < 3; ++c) {
            const Role role = kColumns[c];
            auto* tick = new QTableWidgetItem;
            const bool owner = role == Role::Owner;
            // The owner's ticks are neither enabled nor checkable, so space and mouse can't change
            // them.
            tick->setFlags(owner ? Qt::ItemIsSelectable : (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable));
            const bool on = presets ? Rights::preset(role, a) : Rights::allowed(role, a);
            tick->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            tick->setTextAlignment(Qt::AlignCenter);
            grdQX->setItem(r, c + 1, tick);
        }
    }
    // The limit follows the same switch as the ticks. With 15 stored, 恢复默认 shows 10, and changed()
    // then reports a difference until it is saved.
    spnYHSX->setValue(presets ? 10 : Rights::discountLimitPercent());
}

// Compares values and keeps no record of edits, so a tick taken off and put back counts as
// unchanged.
bool TfrmQX::changed() const
{
    for (int r = 0; r < grdQX->rowCount(); ++r) {
        const auto a = Rights::Action(grdQX->item(r, 0)->data(Qt::UserRole).toInt());
        for (int c = 1; c < 3; ++c)
            if ((grdQX->item(r, c + 1)->checkState() == Qt::Checked) != Rights::allowed(kColumns[c], a))
                return true;
    }
    return spnYHSX->value() != Rights::discountLimitPercent();
}

void TfrmQX::btnMRClick()
{
    fill(true); // shown only: 保存 keeps it
}

void TfrmQX::btnSaveClick()
{
    // Holds the full list of ticked rights for each role, not just the differences. A right taken
    // away shows only by being absent from its role's list.
    QList<std::pair<Role, QList<Rights::Action>>> granted;
    for (int c = 1; c < 3; ++c) {
        QList<Rights::Action> list;
        for (int r = 0; r < grdQX->rowCount(); ++r)
            if (grdQX->item(r, c + 1)->checkState() == Qt::Checked)
                list << Rights::Action(grdQX->item(r, 0)->data(Qt::UserRole).toInt());
        granted.append({ kColumns[c], list });
    }
    // Leaving here skips the message and the refill, so the ticks stay on screen for another try.
    if (!Rights::saveShopRights(granted))
        return;
    // The limit is written only when it differs. If the box and the store both say 10, the call is
    // skipped and saving still counts as done.
    if (spnYHSX->value() != Rights::discountLimitPercent() && !Rights::setDiscountLimitPercent(spnYHSX->value()))
        return;
    Messages::info(QStringLiteral("权限已保存"));
    // Loads the grid from the store again, after which changed() has the saved values to compare
    // with.
    fill(false);
}

void TfrmQX::reject()
{
    // Esc and the close box come through here as well. Declining the question returns before
    // QDialog::reject(), which keeps the dialog open.
    if (changed()
        && !Messages::confirmTitled(windowTitle(), QStringLiteral("权限的修改还没有保存，确定不保存就退出吗？")))
        return;
    QDialog::reject();
}
