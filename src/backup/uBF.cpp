/*
 * Builds the backup dialog and runs its actions over the Store functions, which do the copying,
 * checking and restoring. The constructor creates the widgets, FormCreate loads the stored
 * settings into the fields, and refresh reads the state and the list again after an action. The
 * table doubles as the model: the path in its last column is what restoring and deleting work on.
 * A backup on demand first stores edited settings. Both ways to restore meet in restoreFrom, which
 * checks the right and then takes the file or the server branch.
 */
#include "backup/uBF.h"

#include "core/ShopSettings.h"
#include "core/Audit.h"
#include "core/Clock.h"
#include "core/Rights.h"
#include "core/Messages.h"
#include "store/Backup.h"
#include "store/Database.h"
#include "store/ServerBackup.h"
#include "ui/KeyFilter.h"
#include "ui/RightsUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace
{

const QString kTitle = QStringLiteral("数据备份");


// From 1 MB up the size has one decimal, below that it is rounded up to whole KB, so a small file
// never shows as 0 KB: 1 byte gives (1 + 1023) / 1024 = 1 KB, 1536 bytes give 2 KB, 1572864 bytes
// give 1.5 MB. Only an empty file reads 0 KB.
QString sizeText(qint64 bytes)
{
    return bytes >= 1024 * 1024 ? QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1)
                                : QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
}

// A folder the program can write a file into (created when missing).
bool folderWritable(const QString& folder)
{
    // mkpath also succeeds when the folder is already there. A folder it creates stays, even if
    // the setting is not saved afterwards.
    if (!QDir().mkpath(folder))
        return false;
    // Opening really creates a file, which tells more than permission flags do on a network drive.
    // The X's become a unique name, so no existing file is touched, and the destructor removes the
    // probe on return.
    QTemporaryFile probe(folder + QStringLiteral("/probe_XXXXXX"));
    return probe.open();
}

// Shows the wait cursor for the length of a scope. Qt stacks override cursors, so each set needs
// exactly one restore, which the destructor gives on every way out. The callers close the scope
// before they open a message box, so the box appears with the normal cursor.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Returns an empty string when the user cancels, and the callers then leave their field as it is.
// A replacement has to keep to that.
std::function<QString(QWidget*, const QString&)> TfrmBF::chooseFolder = [](QWidget* parent, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("选择备份文件夹"), start);
};

// Empty on cancel as well. The second filter lets a backup with another extension than .db be
// picked; whether the file can be used is decided by the check in restoreFrom.
std::function<QString(QWidget*, const QString&)> TfrmBF::chooseFile = [](QWidget* parent, const QString& start) {
    return QFileDialog::getOpenFileName(
        parent, QStringLiteral("选择要恢复的备份文件"), start, QStringLiteral("数据库文件 (*.db);;所有文件 (*)"));
};

// CustomizeWindowHint drops the default title bar buttons, so only the title and the close button
// named here remain. The widgets are children of the dialog and go with it.
TfrmBF::TfrmBF(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmBF"));
    setWindowTitle(kTitle);

    edtFolder = new QLineEdit(this);
    edtFolder->setObjectName(QStringLiteral("edtFolder"));
    // An empty field means the default folder, so the placeholder shows which one that is.
    // saveWhenChanged keeps the empty text as the setting and uses the default only for its write
    // test.
    edtFolder->setPlaceholderText(QDir::toNativeSeparators(Store::defaultBackupFolder()));
    // Takes the member pointer by reference, so creating the button also sets the field. In a
    // QDialog push buttons are auto-default and Enter could press one; switching that off keeps
    // Enter from starting a backup or a restore.
    auto button = [this](QPushButton*& b, const char* name, const QString& caption) {
        b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
    };
    button(btnFolder, "btnFolder", QStringLiteral("选择…"));
    edtFolder2 = new QLineEdit(this);
    edtFolder2->setObjectName(QStringLiteral("edtFolder2"));
    edtFolder2->setPlaceholderText(QStringLiteral("U盘或网络文件夹，每次备份后复制一份并检查（可不填）"));
    button(btnFolder2, "btnFolder2", QStringLiteral("选择…"));
    auto spin = [this](QSpinBox*& box, const char* name, int low, const QString& suffix) {
        box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setRange(low, 999);
        box->setSuffix(suffix);
        box->setMinimumWidth(80);
    };
    // At least one daily backup is kept, while weeks and months may be 0. setValue clamps to the
    // range: a stored 0 days would show as 1 and count as a change at the next save.
    spin(spnDaily, "spnDaily", 1, QStringLiteral(" 天"));
    spin(spnWeekly, "spnWeekly", 0, QStringLiteral(" 周"));
    spin(spnMonthly, "spnMonthly", 0, QStringLiteral(" 个月"));
    lblSecond = new QLabel(this);
    lblSecond->setObjectName(QStringLiteral("lblSecond"));
    lblSecond->setWordWrap(true);
    lblSecond->setStyleSheet(QStringLiteral("color: #c00000;"));
    button(btnSave, "btnSave", QStringLiteral("保存设置"));
    // Set once here; refresh does not touch it.
    lblData = new QLabel(Store::locationText(), this);
    lblData->setObjectName(QStringLiteral("lblData"));
    lblData->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblLast = new QLabel(this);
    lblLast->setObjectName(QStringLiteral("lblLast"));
    lblLast->setWordWrap(true);
    lblLast->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The column order is shared with the cells built in refresh and with btnRestoreClick and
    // btnDeleteClick, which read the path from column 5. Move a column and all of them must
    // follow.
    grdBackups = new QTableWidget(0, 6, this);
    grdBackups->setObjectName(QStringLiteral("grdBackups"));
    grdBackups->setHorizontalHeaderLabels({ QStringLiteral("备份时间"), QStringLiteral("类型"), QStringLiteral("大小"),
        QStringLiteral("检查"), QStringLiteral("位置"), QStringLiteral("文件") });
    grdBackups->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdBackups->setSelectionMode(QAbstractItemView::SingleSelection);
    // The path is read back from the cell text, so an edited cell would point restore or delete at
    // another file.
    grdBackups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdBackups->verticalHeader()->setVisible(false);
    grdBackups->horizontalHeader()->setStretchLastSection(true);

    button(btnBackup, "btnBackup", QStringLiteral("立即备份"));
    button(btnRestore, "btnRestore", QStringLiteral("恢复所选备份"));
    button(btnRestoreFile, "btnRestoreFile", QStringLiteral("从文件恢复…"));
    button(btnDelete, "btnDelete", QStringLiteral("删除所选备份"));
    button(btnTC, "btnTC", QStringLiteral("退出"));
    chkFWQ = new QCheckBox(QStringLiteral("由这台电脑每天备份服务器的数据（全店只需一台电脑勾选）"), this);
    chkFWQ->setObjectName(QStringLiteral("chkFWQ"));
    // Visibility is settled when the dialog opens; refresh later changes only the tick and whether
    // it can be used.
    chkFWQ->setVisible(Store::isOpen() && Store::isPostgres());

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(edtFolder, 1);
    folderRow->addWidget(btnFolder);
    auto* folder2Row = new QHBoxLayout;
    folder2Row->addWidget(edtFolder2, 1);
    folder2Row->addWidget(btnFolder2);
    auto* keepRow = new QHBoxLayout;
    keepRow->addWidget(new QLabel(QStringLiteral("每天一份"), this));
    keepRow->addWidget(spnDaily);
    keepRow->addWidget(new QLabel(QStringLiteral("，每周一份"), this));
    keepRow->addWidget(spnWeekly);
    keepRow->addWidget(new QLabel(QStringLiteral("，每月一份"), this));
    keepRow->addWidget(spnMonthly);
    keepRow->addStretch(1);
    keepRow->addWidget(btnSave);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("备份文件夹"), folderRow);
    form->addRow(QStringLiteral("第二备份位置"), folder2Row);
    form->addRow(QStringLiteral("自动备份保留"), keepRow);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnBackup);
    buttons->addWidget(btnRestore);
    buttons->addWidget(btnRestoreFile);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    buttons->addWidget(btnTC);
    // Passing the dialog makes this its layout, and the nested layouts become owned through it.
    // The table alone has a stretch factor, so it takes the spare height.
    auto* root = new QVBoxLayout(this);
    root->addWidget(lblData);
    root->addLayout(form);
    root->addWidget(new QLabel(QStringLiteral("手动备份、恢复前和系统初始化的备份一直保留，直到手动删除。"), this));
    root->addWidget(chkFWQ);
    root->addWidget(lblLast);
    root->addWidget(lblSecond);
    root->addWidget(grdBackups, 1);
    root->addLayout(buttons);

    connect(btnFolder, &QPushButton::clicked, this, &TfrmBF::btnFolderClick);
    connect(btnFolder2, &QPushButton::clicked, this, &TfrmBF::btnFolder2Click);
    connect(btnSave, &QPushButton::clicked, this, &TfrmBF::btnSaveClick);
    KeyFilter::setSaveButton(this, btnSave);
    connect(btnBackup, &QPushButton::clicked, this, &TfrmBF::btnBackupClick);
    connect(btnRestore, &QPushButton::clicked, this, &TfrmBF::btnRestoreClick);
    connect(btnRestoreFile, &QPushButton::clicked, this, &TfrmBF::btnRestoreFileClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmBF::btnDeleteClick);
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    // clicked, not toggled: refresh calls setChecked, which emits toggled but not clicked. With
    // toggled, merely showing the stored state would write it again and start another refresh.
    connect(chkFWQ, &QCheckBox::clicked, this, &TfrmBF::chkFWQClick);
    // A backup is a copy of every customer and figure: whoever has the right; where they go and how many
    // are kept is a setting of the shop.
    for (QWidget* w : { static_cast<QWidget*>(edtFolder), static_cast<QWidget*>(btnFolder),
             static_cast<QWidget*>(edtFolder2), static_cast<QWidget*>(btnFolder2), static_cast<QWidget*>(spnDaily),
             static_cast<QWidget*>(spnWeekly), static_cast<QWidget*>(spnMonthly), static_cast<QWidget*>(btnSave) })
        applyRight(w, Rights::Action::ChangeData);
    KeyFilter::install(this);
    resize(900, 520);
    // Has to come last, since it fills the fields and, through refresh, uses the labels, the table
    // and the buttons created above.
    FormCreate();
}

// The only place that loads the settings into the fields. refresh leaves them alone, so edits not
// yet saved survive ticking chkFWQ or deleting a backup.
void TfrmBF::FormCreate()
{
    const Store::BackupPrefs prefs = Store::backupPrefs();
    edtFolder->setText(QDir::toNativeSeparators(prefs.folder));
    edtFolder2->setText(QDir::toNativeSeparators(prefs.second));
    spnDaily->setValue(prefs.daily);
    spnWeekly->setValue(prefs.weekly);
    spnMonthly->setValue(prefs.monthly);
    refresh();
}

// Reads everything again rather than patching rows, so it can follow success and failure alike.
// Server and local data have separate lists and separate last good backups, chosen by the one flag
// below.
void TfrmBF::refresh()
{
    const bool server = Store::isOpen() && Store::isPostgres();
    // Shows what is stored, not what was clicked, so a tick that could not be saved falls back
    // here.
    chkFWQ->setChecked(server && Store::makesServerBackups());
    const Store::BackupFile last = server ? Store::lastGoodServerBackup() : Store::lastGoodBackup();
    if (!last.isValid()) {
        lblLast->setText(QStringLiteral("最近一次成功的备份：还没有"));
    } else {
        // The last good backup is remembered apart from its file, which may since have been
        // deleted or be on a drive that is unplugged. The line then says so instead of hiding the
        // entry.
        const bool present = QFileInfo::exists(last.path);
        lblLast->setText(QStringLiteral("最近一次成功的备份：%1（%2）  %3%4")
                             .arg(last.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                 Store::backupKindText(last.kind), QDir::toNativeSeparators(last.path),
                                 present ? QString() : QStringLiteral("  （文件现在找不到）")));
    }

    const QString second = Store::secondDestinationProblem();
    lblSecond->setText(second.isEmpty() ? QString() : QStringLiteral("注意：") + second);
    lblSecond->setVisible(!second.isEmpty());
    const QList<Store::BackupFile> files = server ? Store::listServerBackups(Store::backupFolder()) : Store::listAllBackups();
    // Rows left over from a longer list are dropped here; in the others setItem replaces the old
    // item and deletes it, as the table owns its items.
    grdBackups->setRowCount(int(files.size()));
    for (int r = 0; r < files.size(); ++r) {
        const Store::BackupFile& f = files.at(r);
        // Same order as the header labels. A backup without a check result reads 未记录, which is not
        // the same as a failed one.
        const QStringList cells = { f.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), Store::backupKindText(f.kind),
            sizeText(f.size), f.check.isEmpty() ? QStringLiteral("未记录") : f.check, f.place,
            QDir::toNativeSeparators(f.path) };
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells.at(c));
            if (c == 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Goes by the start of the text, so a reason may follow 未通过. Rewording that result
            // where it is produced would lose the red here.
            if (c == 3 && f.check.startsWith(QStringLiteral("未通过")))
                item->setForeground(QColor(0xc0, 0, 0));
            grdBackups->setItem(r, c, item);
        }
    }
    for (int c = 0; c < 5; ++c)
        grdBackups->resizeColumnToContents(c);
    // Selecting a row also makes it current, and currentRow is what restore and delete go by. With
    // an empty list there is no current row.
    if (!files.isEmpty())
        grdBackups->selectRow(0);

    // True for data in a database file of its own, as told by its path. Backups need either this
    // or a server.
    const bool local = Store::isOpen() && !Store::databasePath().isEmpty();
    // Replaces the general text set above, so it must stay after it. If this PC does not make the
    // daily backup, the text also warns that some computer has to be ticked for it.
    if (server && !last.isValid())
        lblLast->setText(Store::makesServerBackups()
                ? QStringLiteral("最近一次成功的服务器备份：还没有")
                : QStringLiteral("最近一次成功的服务器备份：还没有。没有一台电脑勾选每天备份时，服务器的数据不会自动备份。"));
    // The right given for each of the four buttons is the one its click checks again. Deleting
    // goes by RestoreBackup too, because it takes away a way back.
    applyRight(btnBackup, Rights::Action::MakeBackup, local || server);
    applyRight(btnRestore, Rights::Action::RestoreBackup, (local || server) && !files.isEmpty());
    applyRight(btnRestoreFile, Rights::Action::RestoreBackup, local || server);
    applyRight(btnDelete, Rights::Action::RestoreBackup, grdBackups->rowCount() > 0);
    applyRight(chkFWQ, Rights::Action::ChangeData, server);
}

// Changes the field only; the choice is stored by btnSaveClick or by the next manual backup. The
// picker starts at the typed folder, or at the main backup folder when the field is empty.
void TfrmBF::btnFolder2Click()
{
    const QString start = edtFolder2->text().trimmed().isEmpty() ? Store::backupFolder() : edtFolder2->text().trimmed();
    const QString folder = chooseFolder(this, start);
    if (!folder.isEmpty())
        edtFolder2->setText(QDir::toNativeSeparators(folder));
}

void TfrmBF::btnFolderClick()
{
    const QString start = edtFolder->text().trimmed().isEmpty() ? Store::backupFolder() : edtFolder->text().trimmed();
    const QString folder = chooseFolder(this, start);
    if (!folder.isEmpty())
        edtFolder->setText(QDir::toNativeSeparators(folder));
}

// True means the stored settings match the fields, because nothing differed or the save went
// through. False means the user backed out or storing failed; the fields keep their text, and the
// caller must not go on.
bool TfrmBF::saveWhenChanged()
{
    // Read before saving, because the old values are needed both for the comparison and for the
    // change record at the end.
    const Store::BackupPrefs stored = Store::backupPrefs();
    Store::BackupPrefs prefs;
    // The fields show native separators and the settings are compared with forward slashes: on
    // Windows D:\Backup becomes D:/Backup. Without this an untouched field would look changed.
    prefs.folder = QDir::fromNativeSeparators(edtFolder->text().trimmed());
    prefs.second = QDir::fromNativeSeparators(edtFolder2->text().trimmed());
    prefs.daily = spnDaily->value();
    prefs.weekly = spnWeekly->value();
    prefs.monthly = spnMonthly->value();
    // Leaves before the write tests, so a backup with unchanged settings asks nothing and records
    // nothing.
    if (prefs.folder == stored.folder && prefs.second == stored.second && prefs.daily == stored.daily
        && prefs.weekly == stored.weekly && prefs.monthly == stored.monthly)
        return true;
    const QString target = prefs.folder.isEmpty() ? Store::defaultBackupFolder() : prefs.folder;
    // A stick or a network drive may be away right now: say so, and let the shop keep its choice.
    if (!folderWritable(target)
        && !Messages::confirmTitled(kTitle,
            QStringLiteral("备份文件夹 %1 现在无法写入（不存在、没有插入或没有权限）。\n仍要保存这个设置吗？")
                .arg(QDir::toNativeSeparators(target))))
        return false;
    // Unlike the main folder, the second one is tested only when it was itself changed. Raising
    // the days from 7 to 10 while the stick is unplugged brings no question about it.
    if (!prefs.second.isEmpty() && prefs.second != stored.second && !folderWritable(prefs.second)
        && !Messages::confirmTitled(kTitle,
            QStringLiteral("第二备份位置 %1 现在无法写入（不存在、没有插入或没有权限）。\n仍要保存这个设置吗？")
                .arg(QDir::toNativeSeparators(prefs.second))))
        return false;
    QString error;
    if (!Store::setBackupPrefs(prefs, &error)) {
        Messages::showTitled(kTitle, error);
        return false;
    }
    const auto n = [](int v) { return QString::number(v); };
    // Recorded only once storing has succeeded, so the log holds no change that did not happen.
    ShopSettings::recordChanges(QStringLiteral("数据备份"),
        { { QStringLiteral("备份文件夹"), QDir::toNativeSeparators(stored.folder), QDir::toNativeSeparators(prefs.folder) },
            { QStringLiteral("第二备份位置"), QDir::toNativeSeparators(stored.second), QDir::toNativeSeparators(prefs.second) },
            { QStringLiteral("每天一份保留天数"), n(stored.daily), n(prefs.daily) },
            { QStringLiteral("每周一份保留周数"), n(stored.weekly), n(prefs.weekly) },
            { QStringLiteral("每月一份保留月数"), n(stored.monthly), n(prefs.monthly) } });
    return true;
}

void TfrmBF::btnSaveClick()
{
    if (saveWhenChanged())
        refresh();
}

void TfrmBF::btnBackupClick()
{
    // The order matters: without the right nothing is saved either, and edited settings are stored
    // before the backup is made. Declining the question about an unwritable folder also cancels
    // the backup.
    if (!Rights::check(Rights::Action::MakeBackup) || !saveWhenChanged())
        return;
    Store::BackupFile made;
    QString error;
    bool ok;
    {
        WaitCursor wait;
        ok = Store::isPostgres() ? Store::makeServerBackup(Store::BackupKind::Manual, Clock::now(), &made, &error)
                                 : Store::makeBackup(Store::BackupKind::Manual, Clock::now(), &made, &error);
    }
    // Before the messages, so the list behind the box is already up to date.
    refresh();
    // A trouble with the second copy does not make the backup a failure: the main file is there
    // and checked, so the message names it and adds the problem. The next branch mentions the
    // second copy only if a second folder is set.
    if (ok && !made.secondProblem.isEmpty())
        Messages::showTitled(kTitle, QStringLiteral("备份完毕，已通过完整性检查：\n%1\n\n但%2")
                                         .arg(QDir::toNativeSeparators(made.path), made.secondProblem));
    else if (ok)
        Messages::infoTitled(kTitle, QStringLiteral("备份完毕，已通过完整性检查：\n%1%2")
                                         .arg(QDir::toNativeSeparators(made.path),
                                             Store::backupPrefs().second.isEmpty() ? QString()
                                                                                   : QStringLiteral("\n并已复制到第二备份位置，副本检查通过。")));
    else
        Messages::showTitled(kTitle, error);
}

void TfrmBF::btnRestoreClick()
{
    const int row = grdBackups->currentRow();
    // Covers a table without a current row, where currentRow gives -1, and a row without a path
    // cell.
    if (row < 0 || !grdBackups->item(row, 5)) {
        Messages::showTitled(kTitle, QStringLiteral("请先选择一份备份"));
        return;
    }
    restoreFrom(QDir::fromNativeSeparators(grdBackups->item(row, 5)->text()));
}

void TfrmBF::btnRestoreFileClick()
{
    const QString path = chooseFile(this, Store::backupFolder());
    if (!path.isEmpty())
        restoreFrom(path);
}

// Takes the new state from the click. After a failed save the message comes first, then refresh
// puts the tick back to what is stored.
void TfrmBF::chkFWQClick(bool on)
{
    QString error;
    if (!Store::setMakesServerBackups(on, &error))
        Messages::showTitled(kTitle, error);
    refresh();
}

// Does not check the right itself; restoreFrom has done so before calling, and a new caller would
// have to do the same. Returns true only when the server's data was replaced.
bool TfrmBF::restoreServerFrom(const QString& path)
{
    QString error;
    bool sound;
    {
        WaitCursor wait;
        // Comes before the question and before any change, so a file that fails the check ends
        // here with the current data untouched.
        sound = Store::checkServerBackup(path, &error);
    }
    if (!sound) {
        Messages::showTitled(kTitle, QStringLiteral("这份备份不能恢复，当前数据没有改变。\n%1").arg(error));
        return false;
    }
    Store::BackupSummary summary;
    {
        WaitCursor wait;
        QString unread;
        Store::summarizeServerBackup(path, &summary, &unread);
    }
    // The summary lets the user recognise the backup by its time, size, number of orders and last
    // order. The part about the last order is left out when there is none.
    if (!Messages::confirmRisky(kTitle,
            QStringLiteral("恢复将用这份备份替换服务器上全店的数据：\n%1\n\n"
                           "备份时间：%2\n文件大小：%3\n维修单：%4 张%5\n\n"
                           "当前的用户、权限和操作日志保留不变；恢复前会先把当前数据备份一份；其他电脑会断开片刻，"
                           "然后自动重新连接。确定要恢复吗？")
                .arg(QDir::toNativeSeparators(path), summary.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                    sizeText(summary.size))
                .arg(summary.orders)
                .arg(summary.lastOrder.isEmpty() ? QString() : QStringLiteral("，最后一张 ") + summary.lastOrder)))
        return false;
    Store::BackupFile safety;
    bool ok;
    {
        WaitCursor wait;
        ok = Store::restoreServerBackup(path, Clock::now(), &safety, &error, Rights::currentUser());
    }
    // Runs before the result is looked at, so the list is read again after a failed restore too.
    refresh();
    if (!ok) {
        Messages::showTitled(kTitle, error);
        return false;
    }
    // The data was replaced underneath the running program, so the shop's rights have to be read
    // again.
    Rights::loadShopRights();
    Messages::infoTitled(kTitle, QStringLiteral("恢复完毕。恢复前的数据已备份为：\n%1").arg(QDir::toNativeSeparators(safety.path)));
    return true;
}

// The common way in for a listed backup and a chosen file. Nothing is changed until the right, the
// check of the file and the user's confirmation have all passed; a false from any of them ends it.
bool TfrmBF::restoreFrom(const QString& path)
{
    // Restoring replaces every record of the shop: once the program has users, only the owner may.
    if (!Rights::check(Rights::Action::RestoreBackup))
        return false;
    // Must stay after the check of the right, which the server branch relies on.
    if (Store::isOpen() && Store::isPostgres())
        return restoreServerFrom(path);
    QString error;
    bool sound;
    {
        WaitCursor wait;
        sound = Store::checkBackupFile(path, &error);
    }
    if (!sound) {
        Messages::showTitled(kTitle, QStringLiteral("这份备份不能恢复，当前数据没有改变。\n%1").arg(error));
        return false;
    }
    Store::BackupSummary summary;
    QString unread;
    Store::summarizeBackup(path, &summary, &unread);
    if (!Messages::confirmRisky(kTitle,
            QStringLiteral("恢复将用这份备份替换当前的全部维修单、收款和资料：\n%1\n\n"
                           "备份时间：%2\n文件大小：%3\n维修单：%4 张%5\n\n"
                           "当前的用户、权限和操作日志保留不变；恢复前会先把当前数据备份一份。确定要恢复吗？")
                .arg(QDir::toNativeSeparators(path), summary.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                    sizeText(summary.size))
                .arg(summary.orders)
                .arg(summary.lastOrder.isEmpty() ? QString() : QStringLiteral("，最后一张 ") + summary.lastOrder)))
        return false;
    // Filled in by the restore with the backup of the data as it was before, so the closing
    // message can tell the user where the way back is.
    Store::BackupFile safety;
    bool ok;
    {
        WaitCursor wait;
        ok = Store::restoreBackup(path, Clock::now(), &safety, &error, Rights::currentUser());
    }
    refresh();
    if (!ok) {
        Messages::showTitled(kTitle, error);
        return false;
    }
    Rights::loadShopRights(); // the restored file holds the rights of before, as read again here
    Messages::infoTitled(kTitle, QStringLiteral("恢复完毕。恢复前的数据已备份为：\n%1").arg(QDir::toNativeSeparators(safety.path)));
    return true;
}

void TfrmBF::btnDeleteClick()
{
    // Deleting a backup gives up a way back: the owner's, as restoring is, and logged.
    if (!Rights::check(Rights::Action::RestoreBackup))
        return;
    const int row = grdBackups->currentRow();
    // Returns without a message, unlike btnRestoreClick; refresh ties this button to the table
    // having rows.
    if (row < 0 || !grdBackups->item(row, 5))
        return;
    const QString path = QDir::fromNativeSeparators(grdBackups->item(row, 5)->text());
    if (!Messages::confirmRisky(kTitle, QStringLiteral("确实删除这份备份？删除后不能再用它恢复。\n%1").arg(QDir::toNativeSeparators(path))))
        return;
    // Removes just the file named in the row. If that fails, for instance because the drive is
    // gone or the file is locked, nothing is logged and the row stays.
    if (!QFile::remove(path)) {
        Messages::showTitled(kTitle, QStringLiteral("无法删除 %1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    Audit::record(QString::fromUtf8(Audit::Deletion), QStringLiteral("备份"),
        Audit::change(QDir::toNativeSeparators(path), QStringLiteral("已删除")));
    refresh();
}
