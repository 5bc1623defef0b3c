/*
 * Edits the rights one user has on top of a role, in a grid with one row per right. Stored rights
 * go through fill() into check states, showChoice() derives the texts from them, and chosen()
 * turns the check states back into granted and denied lists for saving. The grid is the only place
 * where unsaved choices live, so leaving compares it with the store. Handlers that write to cells
 * block the grid's signals, because a changed cell in the own column calls showChoice().
 */
#include "users/uGRQX.h"

#include "core/Messages.h"
#include "ui/KeyFilter.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{
// The header labels in the constructor follow this order. ColCount stays last, as it gives the
// number of columns.
enum Column { ColName, ColRole, ColOwn, ColResult, ColCount };

// The own choice is a three-state tick that space cycles: 不允许, 按角色, 允许.
QString choiceText(Qt::CheckState state)
{
    // Unchecked is an explicit refusal, not a missing choice. The middle state stands for
    // following the role.
    switch (state) {
    case Qt::Checked:
        return QStringLiteral("允许");
    case Qt::Unchecked:
        return QStringLiteral("不允许");
    case Qt::PartiallyChecked:
        break;
    }
    return QStringLiteral("按角色");
}
} // namespace

TfrmGRQX::TfrmGRQX(const QString& yhbh, const QString& name, Rights::Role role, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_yhbh(yhbh)
    , m_name(name)
    , m_role(role)
{
    setObjectName(QStringLiteral("TfrmGRQX"));
    setWindowTitle(QStringLiteral("个人权限 - %1").arg(name));

    grdGRQX = new QTableWidget(this);
    grdGRQX->setObjectName(QStringLiteral("grdGRQX"));
    grdGRQX->setColumnCount(ColCount);
    grdGRQX->setHorizontalHeaderLabels({ QStringLiteral("权限"), QStringLiteral("角色（%1）").arg(Rights::roleName(role)),
        QStringLiteral("本人"), QStringLiteral("结果") });
    grdGRQX->verticalHeader()->hide();
    grdGRQX->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdGRQX->setSelectionMode(QAbstractItemView::SingleSelection);
    // This stops text editing only. Checkable cells still react to space and to a click on the
    // tick.
    grdGRQX->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdGRQX->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    grdGRQX->setColumnWidth(ColRole, 90);
    grdGRQX->setColumnWidth(ColOwn, 90);
    grdGRQX->setColumnWidth(ColResult, 70);

    auto button = [this](const char* objectName, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(objectName));
        // Without this, Enter anywhere in the dialog could press one of the buttons.
        b->setAutoDefault(false);
        b->setMinimumSize(80, 30);
        return b;
    };
    btnMR = button("btnMR", "全部按角色");
    btnSave = button("btnSave", "保存");
    btnTC = button("btnTC", "退出");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnMR);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnTC);
    auto* note = new QLabel(QStringLiteral("%1的权限在角色“%2”之上单独增减。空格键在“不允许”、“按角色”、“允许”之间切换；"
                                           "保存后，%1下次登录时生效。")
                                .arg(name, Rights::roleName(role)),
        this);
    note->setWordWrap(true);
    auto* root = new QVBoxLayout(this);
    root->addWidget(note);
    root->addWidget(grdGRQX, 1);
    root->addLayout(buttons);

    connect(btnMR, &QPushButton::clicked, this, &TfrmGRQX::btnMRClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmGRQX::btnSaveClick);
    connect(btnTC, &QPushButton::clicked, this, &TfrmGRQX::reject);
    // The signal comes for changes in every column, but only the own choice has anything to
    // recompute.
    connect(grdGRQX, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == ColOwn)
            showChoice(item->row());
    });
    KeyFilter::install(this, KeyFilter::Mode::List);
    KeyFilter::setSaveButton(this, btnSave);

    fill(Rights::userRights(yhbh));
    resize(600, 680);
    // Has to come after fill(), since there are no rows before it. Starting in the own column lets
    // space work at once.
    grdGRQX->setCurrentCell(0, ColOwn);
    grdGRQX->setFocus();
}

// Rebuilds every row. A right in neither list gets the middle state, so empty rights mean that the
// role decides everything. The table owns its items and deletes the old ones as setItem() replaces
// them.
void TfrmGRQX::fill(const Rights::UserRights& rights)
{
    const QList<Rights::Action> actions = Rights::actions();
    // Keeps itemChanged from running showChoice() on half-built rows; it is called directly once a
    // row is complete.
    const QSignalBlocker quiet(grdGRQX);
    grdGRQX->setRowCount(int(actions.size()));
    for (int r = 0; r < actions.size(); ++r) {
        const Rights::Action a = actions.at(r);
        auto* name = new QTableWidgetItem(Rights::caption(a));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The right travels with its row, so chosen() reads it from here and doesn't depend on the
        // list's order.
        name->setData(Qt::UserRole, int(a));
        grdGRQX->setItem(r, ColName, name);
        auto* role = new QTableWidgetItem;
        role->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable); // shown, not changed here (not checkable)
        // showChoice() reads this tick back as the role's answer.
        role->setCheckState(Rights::allowed(m_role, a) ? Qt::Checked : Qt::Unchecked);
        grdGRQX->setItem(r, ColRole, role);
        auto* own = new QTableWidgetItem;
        // Without the tristate flag a tick would only switch between on and off, and nobody could
        // return to following the role by hand.
        own->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
        own->setCheckState(rights.granted.contains(a) ? Qt::Checked
                : rights.denied.contains(a)           ? Qt::Unchecked
                                                      : Qt::PartiallyChecked);
        grdGRQX->setItem(r, ColOwn, own);
        auto* result = new QTableWidgetItem;
        result->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        result->setTextAlignment(Qt::AlignCenter);
        grdGRQX->setItem(r, ColResult, result);
        showChoice(r);
    }
}

// Derives the texts of one row from its check states; it changes no choice itself.
void TfrmGRQX::showChoice(int row)
{
    QTableWidgetItem* own = grdGRQX->item(row, ColOwn);
    QTableWidgetItem* result = grdGRQX->item(row, ColResult);
    if (!own || !result)
        return;
    // Setting text and font on the own cell would raise itemChanged and call this method again.
    // The blocker restores the earlier state at the end, so signals stay blocked when fill() is
    // the caller.
    const QSignalBlocker quiet(grdGRQX);
    own->setText(choiceText(own->checkState()));
    // With the role ticked, the middle state gives 允许, while an unchecked own choice gives 不允许
    // whatever the role says.
    const bool may = own->checkState() == Qt::PartiallyChecked
        ? grdGRQX->item(row, ColRole)->checkState() == Qt::Checked
        : own->checkState() == Qt::Checked;
    result->setText(may ? QStringLiteral("允许") : QStringLiteral("不允许"));
    // A choice that differs from the role stands out.
    QFont font = own->font();
    font.setBold(own->checkState() != Qt::PartiallyChecked);
    own->setFont(font);
    result->setFont(font);
}

Rights::UserRights TfrmGRQX::chosen() const
{
    // Rows in the middle state go into neither list. An explicit 允许 is listed even where the role
    // already grants the right.
    Rights::UserRights out;
    for (int r = 0; r < grdGRQX->rowCount(); ++r) {
        const auto a = Rights::Action(grdGRQX->item(r, ColName)->data(Qt::UserRole).toInt());
        const Qt::CheckState state = grdGRQX->item(r, ColOwn)->checkState();
        if (state == Qt::Checked)
            out.granted << a;
        else if (state == Qt::Unchecked)
            out.denied << a;
    }
    return out;
}

void TfrmGRQX::btnMRClick()
{
    fill({}); // shown only: 保存 keeps it
}

bool TfrmGRQX::btnSaveClick()
{
    // On failure the ticks stay as they are, so the user can try again.
    if (!Rights::saveUserRights(m_yhbh, m_name, chosen()))
        return false;
    Messages::info(QStringLiteral("%1的个人权限已保存").arg(m_name));
    // Reads the rights back, so the grid shows what is stored.
    fill(Rights::userRights(m_yhbh));
    return true;
}

void TfrmGRQX::reject()
{
    // The close box and Esc also end up in reject(), so this question covers each of them.
    // Returning early keeps the dialog open with its ticks.
    const Rights::UserRights stored = Rights::userRights(m_yhbh);
    const Rights::UserRights now = chosen();
    if ((stored.granted != now.granted || stored.denied != now.denied)
        && !Messages::confirmTitled(windowTitle(), QStringLiteral("个人权限的修改还没有保存，确定不保存就退出吗？")))
        return;
    QDialog::reject();
}
