/*
 * Edits an intake: the header fields through a DataSet, the checklist, damage marks and photos
 * through widgets beside it. Changes of row or state lead to follow(), which loads those parts
 * when the intake number differs from m_shownFor and sets what is enabled; clearing m_shownFor
 * forces a reload. saveRecord stores header, checklist and marks together, while photos and the
 * signature are stored at once and need an intake that is already saved. A small dialog at the end
 * edits the shop's checklist.
 */
#include "intake/uYJ.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "intake/CarOutline.h"
#include "intake/IntakeReport.h"
#include "intake/Photos.h"
#include "masterdata/Vehicles.h"
#include "orders/OrderReport.h"
#include "orders/ReportPrint.h"
#include "ui/Controls.h"
#include "ui/DbBind.h"
#include "ui/KeyFilter.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{

// Shared by all open editors. While it is unset, 转维修单 does nothing.
TfrmYJ::OrderStarter g_starter;
TfrmYJ::FileAsker g_asker;

// The shop's Rep/YJD.fr3; the built-in one when the shop has none.
QString intakeTemplate(QString* why)
{
    QString text;
    const QString path = Report::templateFile(QStringLiteral("YJD.fr3"));
    // The built-in template is used only when the shop's file does not exist. A shop file that
    // cannot be read gives an empty result with `why`, so the shop learns of it instead of getting
    // a different layout.
    if (QFile::exists(path))
        return Report::readTemplateFile(path, &text, why) ? text : QString();
    return Report::readTemplateFile(QStringLiteral(":/Rep/YJD.fr3"), &text, why) ? text : QString();
}

// The checklist by keyboard: on a row, 1 2 3 choose 未检 正常 异常 and Space steps to the next state;
// the note cell is typed into as any cell.
class ChecklistKeys : public QObject
{
public:
    explicit ChecklistKeys(QTableWidget* table)
        : QObject(table)
        , m_table(table)
    {
    }

protected:
    // Returning true keeps a key from the table; all else passes on. Keys are taken only when the
    // current row has an enabled state box and the note column is not current, so a digit or space
    // meant for a note is not swallowed.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const int row = m_table->currentRow();
        auto* state = row >= 0 ? qobject_cast<QComboBox*>(m_table->cellWidget(row, 1)) : nullptr;
        // A note being typed has its own editor, which gets the keys instead of the table.
        if (!state || !state->isEnabled() || m_table->currentColumn() == 2)
            return false;
        const int count = state->count();
        // The digit's distance from Key_1 is the index: 3 gives 2, the third entry. With three
        // states, 4 passes through, and so does a digit pressed with Ctrl or Alt.
        if (key->key() >= Qt::Key_1 && key->key() < Qt::Key_1 + count && key->modifiers() == Qt::NoModifier) {
            state->setCurrentIndex(key->key() - Qt::Key_1);
            return true;
        }
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            // The remainder wraps from the last state to the first: with three states, index 2
            // goes to (2 + 1) % 3 = 0.
            state->setCurrentIndex((state->currentIndex() + 1) % count);
            return true;
        }
        return false;
    }

private:
    QTableWidget* m_table;
};

} // namespace

void TfrmYJ::setOrderStarter(OrderStarter starter)
{
    g_starter = std::move(starter);
}

void TfrmYJ::setFileAsker(FileAsker asker)
{
    g_asker = std::move(asker);
}

// The arguments choose how the editor opens. With `yjbh` it holds that intake alone; with no
// number but a vehicle it lists the recent intakes and begins a new one at once; with neither it
// just shows the list. `zdbh` is used only for that first new intake, to tie it to its order.
TfrmYJ::TfrmYJ(const QString& yjbh, const QString& khbh, const QString& clbh, const QString& zdbh, QWidget* parent)
    : RecordEditor(parent)
    , qryYJ(new DataSet(this))
    , m_khbh(khbh)
    , m_clbh(clbh)
    , m_zdbh(zdbh)
{
    setObjectName(QStringLiteral("TfrmYJ"));
    setWindowTitle(QStringLiteral("预检单"));
    qryYJ->setObjectName(QStringLiteral("qryYJ"));
    qryYJ->setTable(QStringLiteral("YJ"));

    useAccelerators();
    BtnPrint = addToolButton(QStringLiteral("BtnPrint"), QStringLiteral("打印&R"), BtnClose, true);
    pmPrint = new QMenu(BtnPrint);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    dxbrPrint = pmPrint->addAction(QStringLiteral("打印"));
    dxbrPrint->setObjectName(QStringLiteral("dxbrPrint"));
    dxbrPreview = pmPrint->addAction(QStringLiteral("预览"));
    dxbrPreview->setObjectName(QStringLiteral("dxbrPreview"));
    BtnPrint->setMenu(pmPrint);
    BtnPrint->setPopupMode(QToolButton::InstantPopup);
    connect(dxbrPrint, &QAction::triggered, this, [this] { printIntake(false); });
    connect(dxbrPreview, &QAction::triggered, this, [this] { printIntake(true); });
    btnQZ = addToolButton(QStringLiteral("btnQZ"), QStringLiteral("客户签字&Q"), BtnClose);
    btnQZ->setToolTip(QStringLiteral("客户已在打印的预检单上签字：记下签字时间，此后预检单不能再改 (Alt+Q)"));
    connect(btnQZ, &QToolButton::clicked, this, &TfrmYJ::btnQZClick);
    btnZWX = addToolButton(QStringLiteral("btnZWX"), QStringLiteral("转维修单&W"), BtnClose);
    btnZWX->setToolTip(QStringLiteral("按本预检单开维修单：车辆、进厂里程和客户描述带过去 (Alt+W)"));
    connect(btnZWX, &QToolButton::clicked, this, &TfrmYJ::btnZWXClick);
    btnSZ = addToolButton(QStringLiteral("btnSZ"), QStringLiteral("检查项目"), BtnClose, false, true);
    btnSZ->setToolTip(QStringLiteral("设置本店预检的检查项目（老板）"));
    connect(btnSZ, &QToolButton::clicked, this, &TfrmYJ::btnSZClick);

    dbdtYJBH = new QLineEdit(this);
    dbdtYJBH->setObjectName(QStringLiteral("dbdtYJBH"));
    bindField(dbdtYJBH, qryYJ, QStringLiteral("YJBH"));
    // The plate first: typed without a customer, it names the owner.
    cbbCLBH = new VehicleSearchBox(this);
    cbbCLBH->setObjectName(QStringLiteral("cbbCLBH"));
    cbbCLBH->bind(qryYJ, QStringLiteral("CLBH"), QStringLiteral("KHBH"));
    cbbKHBH = new CustomerSearchBox(this);
    cbbKHBH->setObjectName(QStringLiteral("cbbKHBH"));
    cbbKHBH->bind(qryYJ, QStringLiteral("KHBH"));
    // The owner is written only when it differs, which spares the record a needless change. This
    // handler and the customer's below fill in each other's field, so both compare before they
    // set.
    connect(cbbCLBH, &VehicleSearchBox::vehiclePicked, this, [this](const MasterData::VehicleHit& hit) {
        if (qryYJ->text(QStringLiteral("KHBH")) != hit.khbh)
            qryYJ->setValue(QStringLiteral("KHBH"), hit.khbh);
        dbedtJCLC->setFocus();
    });
    // When the customer brings no vehicle to pick and none is chosen yet, the focus goes to the
    // plate box; otherwise the vehicle is settled and the mileage is next.
    connect(cbbKHBH, &CustomerSearchBox::customerPicked, this, [this](const MasterData::CustomerHit& hit) {
        const QString clbh = hit.vehicleToPick();
        if (!clbh.isEmpty() && clbh != qryYJ->text(QStringLiteral("CLBH")))
            qryYJ->setValue(QStringLiteral("CLBH"), clbh);
        (qryYJ->text(QStringLiteral("CLBH")).isEmpty() ? static_cast<QWidget*>(cbbCLBH) : dbedtJCLC)->setFocus();
    });
    dbedtJCLC = new QLineEdit(this);
    dbedtJCLC->setObjectName(QStringLiteral("dbedtJCLC"));
    bindField(dbedtJCLC, qryYJ, QStringLiteral("JCLC"), QStringLiteral("进厂里程必须是数字，请重新输入"));
    cbbYL = new QComboBox(this);
    cbbYL->setObjectName(QStringLiteral("cbbYL"));
    // The empty first entry lets the fuel level stay unset.
    bindField(cbbYL, qryYJ, QStringLiteral("YL"), QStringList { QString() } + Intake::fuelLevels());
    dbedtGZMS = new QLineEdit(this);
    dbedtGZMS->setObjectName(QStringLiteral("dbedtGZMS"));
    dbedtGZMS->setPlaceholderText(QStringLiteral("客户描述的故障或要求"));
    bindField(dbedtGZMS, qryYJ, QStringLiteral("GZMS"));
    dbedtBZ = new QLineEdit(this);
    dbedtBZ->setObjectName(QStringLiteral("dbedtBZ"));
    bindField(dbedtBZ, qryYJ, QStringLiteral("BZ"));
    lblZT = new QLabel(this);
    lblZT->setObjectName(QStringLiteral("lblZT"));

    setEditorColumns(3);
    addEditor(QStringLiteral("*车牌号码"), cbbCLBH);
    addEditor(QStringLiteral("客户名称"), cbbKHBH);
    addEditor(QStringLiteral("预检单号"), dbdtYJBH);
    addEditor(QStringLiteral("进厂里程"), dbedtJCLC);
    addEditor(QStringLiteral("油量"), cbbYL);
    addDisplay(QStringLiteral("状态"), lblZT);
    addEditor(QStringLiteral("客户描述"), dbedtGZMS, true);
    addEditor(QStringLiteral("备注"), dbedtBZ, true);
    addRequired(cbbCLBH, QStringLiteral("车牌号码不能为空值"));
    Controls::setAlwaysReadOnly(dbdtYJBH);

    // The checklist, the outline and the photos side by side.
    auto* checks = new QGroupBox(QStringLiteral("检查项目"), this);
    tblJC = new QTableWidget(0, 3, checks);
    tblJC->setObjectName(QStringLiteral("tblJC"));
    tblJC->setHorizontalHeaderLabels({ QStringLiteral("项目"), QStringLiteral("状态"), QStringLiteral("说明") });
    tblJC->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tblJC->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tblJC->horizontalHeader()->setStretchLastSection(true);
    tblJC->verticalHeader()->hide();
    KeyFilter::setOwnKeys(tblJC, true);
    // The table is the filter's parent and so deletes it; no pointer to it needs to be kept.
    tblJC->installEventFilter(new ChecklistKeys(tblJC));
    tblJC->setToolTip(QStringLiteral("状态：按 1 未检、2 正常、3 异常，空格换下一个；说明直接输入"));
    auto* checksBox = new QVBoxLayout(checks);
    checksBox->addWidget(tblJC);

    auto* outline = new QGroupBox(QStringLiteral("车况图（点击标记已有损伤）"), this);
    imgCL = new CarOutlineView(outline);
    imgCL->setObjectName(QStringLiteral("imgCL"));
    KeyFilter::setOwnKeys(imgCL, true);
    rbHH = new QRadioButton(QStringLiteral("划痕&1"), outline);
    rbHH->setObjectName(QStringLiteral("rbHH"));
    rbAX = new QRadioButton(QStringLiteral("凹陷&2"), outline);
    rbAX->setObjectName(QStringLiteral("rbAX"));
    rbPS = new QRadioButton(QStringLiteral("破损&3"), outline);
    rbPS->setObjectName(QStringLiteral("rbPS"));
    rbHH->setChecked(true);
    auto* kinds = new QButtonGroup(outline);
    const QStringList kindNames = Intake::damageKinds();
    int k = 0;
    // The buttons are matched to damageKinds() by position, so their order here must follow that
    // list, and the list must have at least three entries. Each handler keeps its own copy of the
    // kind's name.
    for (QRadioButton* rb : { rbHH, rbAX, rbPS }) {
        kinds->addButton(rb);
        const QString kind = kindNames.at(k++);
        connect(rb, &QRadioButton::toggled, this, [this, kind](bool on) {
            // A switch toggles two buttons, one off and one on; only the one turned on sets the
            // kind.
            if (on)
                imgCL->setKind(kind);
        });
    }
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(QStringLiteral("损伤类型："), outline));
    for (QRadioButton* rb : { rbHH, rbAX, rbPS })
        kindRow->addWidget(rb);
    kindRow->addStretch(1);
    auto* outlineBox = new QVBoxLayout(outline);
    outlineBox->addLayout(kindRow);
    outlineBox->addWidget(imgCL, 1);

    auto* photos = new QGroupBox(QStringLiteral("照片"), this);
    lstZP = new QListWidget(photos);
    lstZP->setObjectName(QStringLiteral("lstZP"));
    lstZP->setViewMode(QListView::IconMode);
    lstZP->setIconSize(QSize(Intake::ThumbSide / 2, Intake::ThumbSide / 2));
    lstZP->setResizeMode(QListView::Adjust);
    lstZP->setMovement(QListView::Static);
    lstZP->setSpacing(4);
    btnTJZP = new QPushButton(QStringLiteral("添加照片…"), photos);
    btnTJZP->setObjectName(QStringLiteral("btnTJZP"));
    // In a dialog a push button is otherwise a candidate for Enter, and pressing it in a field
    // could open the file chooser.
    btnTJZP->setAutoDefault(false);
    btnSCZP = new QPushButton(QStringLiteral("删除照片"), photos);
    btnSCZP->setObjectName(QStringLiteral("btnSCZP"));
    btnSCZP->setAutoDefault(false);
    connect(btnTJZP, &QPushButton::clicked, this, &TfrmYJ::btnTJZPClick);
    connect(btnSCZP, &QPushButton::clicked, this, &TfrmYJ::btnSCZPClick);
    auto* photoButtons = new QHBoxLayout;
    photoButtons->addWidget(btnTJZP);
    photoButtons->addWidget(btnSCZP);
    photoButtons->addStretch(1);
    auto* photosBox = new QVBoxLayout(photos);
    photosBox->addWidget(lstZP, 1);
    photosBox->addLayout(photoButtons);

    auto* parts = new QHBoxLayout;
    parts->addWidget(checks, 3);
    parts->addWidget(outline, 5);
    parts->addWidget(photos, 3);
    m_root->addLayout(parts, 1);
    setTabOrder(dbedtBZ, tblJC);
    setTabOrder(tblJC, imgCL);
    setTabOrder(imgCL, rbHH);

    connect(qryYJ, &DataSet::currentChanged, this, &TfrmYJ::follow);
    connect(imgCL, &CarOutlineView::marksChanged, this, [] {});
    setList(qryYJ);
    // A given number loads one row, which keeps the editor on that intake.
    if (!yjbh.isEmpty())
        OpenQuery(*qryYJ, QStringLiteral("SELECT * FROM YJ WHERE YJBH=?"), { yjbh });
    else
        // The latest intakes only: the screen never reads every intake the shop has made.
        OpenQuery(*qryYJ, QStringLiteral("SELECT * FROM (SELECT * FROM YJ ORDER BY ID DESC LIMIT 200) T ORDER BY ID"));
    // Both queries put the newest intake last, so the last row is the one to start on.
    if (qryYJ->rowCount() > 0)
        qryYJ->moveTo(qryYJ->rowCount() - 1);
    // Called directly so that the parts and buttons are also set when the query found no row and
    // no change of row was signalled.
    follow();
    resize(1280, 700);
    // This has to come last: the new row needs the opened query, and afterAppend fills widgets
    // that are built above.
    if (yjbh.isEmpty() && !clbh.isEmpty())
        btnAddClick();
}

QWidget* TfrmYJ::firstEditor() const
{
    return cbbCLBH;
}

// Empty when there is no current row. The print, sign, order and photo actions use that as their
// sign to do nothing.
QString TfrmYJ::currentNumber() const
{
    return qryYJ->currentRow() >= 0 ? qryYJ->text(QStringLiteral("YJBH")) : QString();
}

bool TfrmYJ::isSigned() const
{
    return qryYJ->currentRow() >= 0 && !qryYJ->text(QStringLiteral("QZSJ")).isEmpty();
}

// Prepares a new row and the parts around it. The order number is set only along with the opener's
// vehicle, so a second intake begun in the same window starts without customer, vehicle or order.
void TfrmYJ::afterAppend()
{
    if (!m_clbh.isEmpty()) {
        qryYJ->setValue(QStringLiteral("KHBH"), m_khbh);
        qryYJ->setValue(QStringLiteral("CLBH"), m_clbh);
        if (!m_zdbh.isEmpty())
            qryYJ->setValue(QStringLiteral("ZDBH"), m_zdbh);
        m_clbh.clear(); // only the first intake begun here is the opener's vehicle
    }
    showChecks(Intake::newChecklist());
    imgCL->setMarks({});
    // No stored intake is on show now, so leaving this row later makes follow() load the parts of
    // whichever intake comes next.
    m_shownFor.clear();
    showPhotos();
}

// Rebuilds the table from `checks`, and so replaces whatever was typed or chosen in it. The state
// boxes are new widgets each time, owned by the table; a pointer to one must not be kept across
// calls.
void TfrmYJ::showChecks(const QVector<Intake::Check>& checks)
{
    m_loading = true;
    tblJC->setRowCount(int(checks.size()));
    const bool editing = qryYJ->isEditing();
    for (int r = 0; r < checks.size(); ++r) {
        auto* item = new QTableWidgetItem(checks.at(r).item);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tblJC->setItem(r, 0, item);
        auto* state = new QComboBox(tblJC);
        // Names count from 1: the first row's box is cbbZT1.
        state->setObjectName(QStringLiteral("cbbZT%1").arg(r + 1));
        state->addItems(Intake::checkStates());
        state->setCurrentText(checks.at(r).state);
        state->setEnabled(editing);
        state->setFocusPolicy(Qt::NoFocus); // the table keeps the keys: 1 2 3 and Space choose the state
        tblJC->setCellWidget(r, 1, state);
        auto* note = new QTableWidgetItem(checks.at(r).note);
        note->setFlags(editing ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                               : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tblJC->setItem(r, 2, note);
    }
    m_loading = false;
}

// Reads the checklist back from the widgets in row order, the counterpart of showChecks. Notes are
// trimmed, and a row without a state box yields an empty state.
QVector<Intake::Check> TfrmYJ::typedChecks() const
{
    QVector<Intake::Check> out;
    for (int r = 0; r < tblJC->rowCount(); ++r) {
        Intake::Check c;
        c.item = tblJC->item(r, 0) ? tblJC->item(r, 0)->text() : QString();
        if (auto* state = qobject_cast<QComboBox*>(tblJC->cellWidget(r, 1)))
            c.state = state->currentText();
        c.note = tblJC->item(r, 2) ? tblJC->item(r, 2)->text().trimmed() : QString();
        out.append(c);
    }
    return out;
}

// Loads checklist, marks and photos of the current intake. For a row still being inserted the
// number counts as empty, so nothing is read and the parts are cleared.
void TfrmYJ::showParts()
{
    const QString yjbh = qryYJ->state() == DataSet::State::Insert ? QString() : currentNumber();
    QString why;
    QVector<Intake::Check> checks;
    QVector<Intake::Mark> marks;
    if (!yjbh.isEmpty() && (!Intake::readChecks(yjbh, &checks, &why) || !Intake::readMarks(yjbh, &marks, &why)))
        Messages::error(why);
    showChecks(checks);
    imgCL->setMarks(marks);
    // Remembered even after a failed read, otherwise each later follow() would read again and
    // repeat the error.
    m_shownFor = yjbh;
    showPhotos();
}

// Photos are looked up by intake number, so a row being inserted shows an empty list. Called after
// each addition or removal to show what is really stored.
void TfrmYJ::showPhotos()
{
    lstZP->clear();
    const QString yjbh = qryYJ->state() == DataSet::State::Insert ? QString() : currentNumber();
    if (yjbh.isEmpty())
        return;
    QVector<Intake::Photo> list;
    QString why;
    if (!Intake::photos(yjbh, &list, &why)) {
        Messages::error(why);
        return;
    }
    // Thumbnails from their cached files: the photos themselves are not decoded to list them.
    for (const Intake::Photo& p : list) {
        // mid(11, 5) skips a ten-character date and its separator and takes hours and minutes: a
        // time of 14:07:09 shows as 14:07, followed by the note if there is one. A photo without a
        // readable thumbnail is still listed, just without a picture.
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(Intake::thumbnail(p))),
            p.taken.mid(11, 5) + (p.note.isEmpty() ? QString() : QLatin1Char(' ') + p.note), lstZP);
        // The ID travels with the item, because btnSCZPClick has nothing else to tell which photo
        // to remove.
        item->setData(Qt::UserRole, p.id);
        item->setToolTip(p.taken);
    }
}

// Safe to call as often as needed: the parts are read only when the number has changed. A row
// being inserted is left out because its checklist and marks exist only in the widgets, and a
// reload would wipe them. Without a current row the number and m_shownFor may both be empty, so
// the second branch is needed to clear the parts.
void TfrmYJ::follow()
{
    if (qryYJ->state() != DataSet::State::Insert && currentNumber() != m_shownFor)
        showParts();
    else if (qryYJ->currentRow() < 0)
        showParts();
    const bool editing = qryYJ->isEditing();
    // True for a stored intake only. Photos, printing, signing and making an order all look the
    // intake up by its number, so they have to wait for the first save.
    const bool onIntake = qryYJ->currentRow() >= 0 && qryYJ->state() != DataSet::State::Insert;
    imgCL->setEditable(editing);
    for (QRadioButton* rb : { rbHH, rbAX, rbPS })
        rb->setEnabled(editing);
    for (int r = 0; r < tblJC->rowCount(); ++r)
        if (QWidget* w = tblJC->cellWidget(r, 1))
            w->setEnabled(editing);
    tblJC->setEditTriggers(editing ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    const bool canChange = Rights::can(Rights::Action::ChangeData);
    btnTJZP->setEnabled(onIntake && canChange);
    btnTJZP->setToolTip(onIntake ? QStringLiteral("从文件添加照片（每张预检单最多 %1 张）").arg(Intake::MaxPhotos)
                                 : QStringLiteral("先保存预检单，再添加照片"));
    // A signature stops the removal of photos, while adding more stays possible.
    btnSCZP->setEnabled(onIntake && canChange && !isSigned());
    BtnPrint->setEnabled(onIntake && !editing);
    btnQZ->setEnabled(onIntake && !editing && !isSigned() && canChange);
    btnZWX->setEnabled(onIntake && !editing && canChange);
    // storeChecklistItems leaves the check of rights to its caller, and this is where it is made.
    btnSZ->setEnabled(!editing && (Rights::currentRole() == Rights::Role::Owner
                                      || Rights::currentRole() == Rights::Role::Unrestricted));
    // This only ever switches the button off. Switching it on is left to RecordEditor, which is
    // why dsDataChange and dsStateChange run the base version before follow().
    if (onIntake && isSigned())
        BtnEdit->setEnabled(false);
    QStringList state;
    if (onIntake) {
        state << (isSigned() ? QStringLiteral("客户已签字 %1").arg(qryYJ->text(QStringLiteral("QZSJ")).left(16))
                             : QStringLiteral("未签字"));
        const QString zdbh = qryYJ->text(QStringLiteral("ZDBH"));
        if (!zdbh.isEmpty())
            state << QStringLiteral("维修单 %1").arg(zdbh);
    }
    // Two parts are joined by a comma, such as 未签字，维修单 and its number; the label is empty when no
    // stored intake is current.
    lblZT->setText(state.join(QStringLiteral("，")));
}

void TfrmYJ::dsDataChange()
{
    RecordEditor::dsDataChange();
    follow();
}

void TfrmYJ::dsStateChange()
{
    RecordEditor::dsStateChange();
    follow();
}

// Returning false means that nothing was saved, and in the mileage cases the focus goes back to
// that field. The questions to the user come before saveIntake, so no transaction is open while a
// message waits for an answer.
bool TfrmYJ::saveRecord()
{
    tblJC->setCurrentCell(-1, -1); // a note still being typed is taken
    const Intake::MileageCheck km = Intake::checkMileage(qryYJ->text(QStringLiteral("KHBH")),
        qryYJ->text(QStringLiteral("CLBH")), qryYJ->value(QStringLiteral("JCLC")));
    if (!km.number) {
        Messages::show(QStringLiteral("进厂里程必须是数字，请重新输入"));
        dbedtJCLC->setFocus();
        return false;
    }
    // A lower reading is allowed once confirmed: 8000 typed against a recorded 80000 may be a
    // missing digit or a new odometer, and only the user knows which.
    if (km.lower) {
        if (!Vehicles::confirmLowerMileage(km.typed, km.recorded)) {
            dbedtJCLC->setFocus();
            return false;
        }
    }
    QString why;
    if (!Intake::saveIntake(*qryYJ, typedChecks(), imgCL->marks(), &why)) {
        if (!why.isEmpty())
            Messages::show(why);
        return false;
    }
    // An edited intake keeps its number, so without this follow() would take the parts as already
    // shown and not read them back as stored.
    m_shownFor.clear();
    follow();
    return true;
}

void TfrmYJ::reshow(qint64 id)
{
    // Read again as stored (signed, or turned into an order), staying on the same intake.
    qryYJ->reopen();
    // Found again by ID because row positions may shift when the query runs anew. If the intake is
    // no longer among the rows, the position is left as reopen() set it.
    const int row = qryYJ->locate(QStringLiteral("ID"), id);
    if (row >= 0)
        qryYJ->moveTo(row);
    m_shownFor.clear();
    follow();
}

// The base class cancels the record's own fields. Checklist and marks are not part of that
// DataSet, so they are read again from the database to drop what was changed.
void TfrmYJ::btnCancelClick()
{
    RecordEditor::btnCancelClick();
    m_shownFor.clear();
    follow();
}

void TfrmYJ::btnTJZPClick()
{
    // A set asker takes the place of the file dialog. Cancelling the dialog gives an empty list,
    // which addPhotos ignores.
    const QStringList files = g_asker ? g_asker(this)
                                      : QFileDialog::getOpenFileNames(this, QStringLiteral("添加照片"), QString(),
                                          QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp *.webp)"));
    addPhotos(files);
}

// Each file is stored by itself, so one refusal does not undo or stop the others. The reasons are
// gathered and shown in one message after the list is refreshed.
void TfrmYJ::addPhotos(const QStringList& files)
{
    const QString yjbh = currentNumber();
    if (yjbh.isEmpty() || files.isEmpty())
        return;
    QStringList refused;
    for (const QString& file : files) {
        QString why;
        if (!Intake::attachPhotoFile(yjbh, file, nullptr, &why)) {
            refused << why;
            // The limit is recognised by the word 最多 in attachPhoto's message, so the two texts
            // must stay in step. With 18 photos stored and five files chosen, two are added, the
            // third is refused, and the last two are not tried.
            if (why.contains(QStringLiteral("最多")))
                break;
        }
    }
    showPhotos();
    if (!refused.isEmpty())
        Messages::show(QStringLiteral("以下照片没有添加：\n") + refused.join(QLatin1Char('\n')));
}

// The signature is tested here as well as in follow(), so the rule does not hang on the button's
// state alone.
void TfrmYJ::btnSCZPClick()
{
    QListWidgetItem* item = lstZP->currentItem();
    if (!item || isSigned())
        return;
    if (!Messages::confirmTitled(QStringLiteral("删除"), QStringLiteral("确实删除这张照片？")))
        return;
    QString why;
    if (!Intake::removePhoto(item->data(Qt::UserRole).toLongLong(), &why))
        Messages::error(why);
    showPhotos();
}

void TfrmYJ::btnQZClick()
{
    const QString yjbh = currentNumber();
    if (yjbh.isEmpty() || qryYJ->isEditing())
        return;
    if (!Messages::confirmTitled(QStringLiteral("客户签字"),
            QStringLiteral("客户已在打印的预检单 %1 上签字确认车况？\n签字后预检单不能再修改。").arg(yjbh)))
        return;
    QString why;
    // markSigned works on the stored intake, not on qryYJ, so the signing time appears here only
    // after reshow has read the row again.
    if (!Intake::markSigned(yjbh, &why)) {
        if (!why.isEmpty())
            Messages::show(why);
        return;
    }
    const qint64 id = qryYJ->value(QStringLiteral("ID")).toLongLong();
    reshow(id);
}

// Hands the intake to the starter, which opens the order. One that already has an order can be
// turned into another, but only after the user confirms.
void TfrmYJ::btnZWXClick()
{
    const QString yjbh = currentNumber();
    if (yjbh.isEmpty() || qryYJ->isEditing() || !g_starter)
        return;
    const QString zdbh = qryYJ->text(QStringLiteral("ZDBH"));
    if (!zdbh.isEmpty()
        && !Messages::confirmTitled(QStringLiteral("转维修单"),
            QStringLiteral("预检单 %1 已开维修单 %2，还要再开一张吗？").arg(yjbh, zdbh)))
        return;
    // Taken before the starter runs, so that the same intake can be found again afterwards.
    const qint64 id = qryYJ->value(QStringLiteral("ID")).toLongLong();
    g_starter(this, { yjbh, qryYJ->text(QStringLiteral("KHBH")), qryYJ->text(QStringLiteral("CLBH")),
                        qryYJ->value(QStringLiteral("JCLC")), qryYJ->text(QStringLiteral("GZMS")) });
    // The order it became shows here.
    reshow(id);
}

void TfrmYJ::btnSZClick()
{
    TfrmYJSZ settings(this);
    // Only an intake not yet saved takes over the changed list, and its states and notes start
    // afresh. Stored intakes keep the items they were made with.
    if (settings.exec() == QDialog::Accepted && qryYJ->isEditing() && qryYJ->state() == DataSet::State::Insert)
        showChecks(Intake::newChecklist());
}

// Prints what is stored, not what is on the screen, hence the refusal while editing. Template,
// data and marks are all obtained before the picture is registered, so the early returns leave
// nothing behind to clear.
void TfrmYJ::printIntake(bool preview)
{
    const QString yjbh = currentNumber();
    if (yjbh.isEmpty() || qryYJ->isEditing())
        return;
    QString why;
    const QString templ = intakeTemplate(&why);
    if (templ.isEmpty()) {
        Messages::show(QStringLiteral("预检单模板不能使用：") + why);
        return;
    }
    Report::Engine engine = Report::orderEngine();
    if (!Intake::setIntakeData(engine, yjbh, &why)) {
        Messages::show(why);
        return;
    }
    QVector<Intake::Mark> marks;
    if (!Intake::readMarks(yjbh, &marks, &why)) {
        Messages::show(why);
        return;
    }
    // The outline is drawn with the page's own painter: lines at the printer's resolution.
    ReportPrint::setPicture(Intake::kOutlinePicture,
        [marks](QPainter* painter, const QRectF& box) { Intake::drawOutline(painter, box, marks); });
    const Report::Result sheet = engine.render(templ);
    // A null printer means preview, either because it was asked for or because there is no default
    // printer. Printing then ends in the preview instead of failing.
    std::unique_ptr<QPrinter> printer = preview ? nullptr : ReportPrint::defaultPrinter();
    if (!printer) {
        ReportPrint::preview(sheet.html, sheet.page, QStringLiteral("YJD_%1.pdf").arg(yjbh), this,
            QStringLiteral("预检单打印预览"));
    } else {
        ReportPrint::applyPageSetup(printer.get(), sheet.page);
        if (!ReportPrint::paintPages(sheet.html, printer.get()))
            Messages::show(QStringLiteral("打印失败：打印机“%1”无法打开。").arg(printer->printerName()));
    }
    // The drawing function holds its own copy of this intake's marks. It is cleared only after
    // both branches, since it must still be there when the pages are painted, and must not stay
    // for a later report.
    ReportPrint::setPicture(Intake::kOutlinePicture, {});
}

TfrmYJSZ::TfrmYJSZ(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmYJSZ"));
    setWindowTitle(QStringLiteral("预检检查项目"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("每行一个检查项目，按接车时检查的顺序："), this));
    memJCXM = new QPlainTextEdit(this);
    memJCXM->setObjectName(QStringLiteral("memJCXM"));
    // One item for each line, the same form that btnOKClick splits again.
    memJCXM->setPlainText(Intake::checklistItems().join(QLatin1Char('\n')));
    root->addWidget(memJCXM, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfrmYJSZ::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 360);
}

void TfrmYJSZ::btnOKClick()
{
    // Blank lines do not block saving as long as one line has text: an item followed by two blank
    // lines gives three entries, and all three are passed on to storeChecklistItems.
    const QStringList items = memJCXM->toPlainText().split(QLatin1Char('\n'));
    bool any = false;
    for (const QString& item : items)
        any = any || !item.trimmed().isEmpty();
    if (!any) {
        Messages::show(QStringLiteral("至少要有一个检查项目"));
        return;
    }
    // When storing fails the dialog stays open with the text as typed. No message is needed here,
    // as storeChecklistItems shows its own.
    if (Intake::storeChecklistItems(items))
        accept();
}
