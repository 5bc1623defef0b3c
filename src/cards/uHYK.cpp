/*
 * Shows the member cards as a searchable list, with the selected card's summary line, remaining
 * counts and ledger beneath it. refresh() runs the list query, puts the selection back on a given
 * card and ends in showCard(), which loads the two lower grids and then sets the buttons from the
 * card's status. Moving in the list reaches showCard() through the data set's currentChanged
 * signal. Changes to a card are made by the Cards functions or the TfrmHYKCZ dialog. After a
 * successful change the handlers call refresh() again, so the screen shows what is stored.
 */
#include "cards/uHYK.h"
#include "pos/PosPrinter.h"

#include "cards/CardLogic.h"
#include "cards/uHYKCZ.h"
#include "cards/uKLX.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "orders/ReportEngine.h"
#include "orders/ReportPrint.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"
#include "ui/RightsUi.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace
{

// Shared by every window of the process; empty means the default location, see templatePath().
QString g_templatePath;

// Stored codes as the desk reads them, spelled out in the statement: they are our own constants.
QString caseOf(const QString& column, const QStringList& codes, const std::function<QString(const QString&)>& text)
{
    // For H.ZT this builds CASE H.ZT WHEN '1' THEN '正常' and so on, then ELSE H.ZT END. Codes and
    // texts go between the quotes unescaped, so a text holding an apostrophe would break the
    // statement; pass constants only, never typed input.
    QString sql = QStringLiteral("CASE %1").arg(column);
    for (const QString& c : codes)
        sql += QStringLiteral(" WHEN '%1' THEN '%2'").arg(c, text(c));
    // A code that is not in the list appears as stored instead of as an empty cell.
    return sql + QStringLiteral(" ELSE %1 END").arg(column);
}

void caption(DataSet* set, const QList<QPair<const char*, const char*>>& captions)
{
    // Captions are matched by the column alias of the SELECT, so renaming an alias there means
    // renaming it in the caption list too.
    for (const auto& [field, text] : captions)
        set->model()->setCaption(QString::fromLatin1(field), QString::fromUtf8(text));
}

} // namespace

TfrmHYK::TfrmHYK(QWidget* parent)
    : QDialog(parent)
    , qryHYK(new DataSet(this))
    , qryHYKCS(new DataSet(this))
    , qryHYKLS(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmHYK"));
    setWindowTitle(QStringLiteral("会员卡"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    qryHYK->setObjectName(QStringLiteral("qryHYK"));
    qryHYKCS->setObjectName(QStringLiteral("qryHYKCS"));
    qryHYKLS->setObjectName(QStringLiteral("qryHYKLS"));
    // The names are the aliases used in the SELECT lists of refresh() and showCard(), and the
    // kinds are set before either query is first opened.
    qryHYK->setFieldKind(QStringLiteral("YE"), Store::Kind::Money);
    qryHYK->setFieldKind(QStringLiteral("SYCS"), Store::Kind::Integer);
    for (const char* f : { "JE", "QYE", "HYE", "SKJE" })
        qryHYKLS->setFieldKind(QString::fromLatin1(f), Store::Kind::Money);

    // Takes the member pointer by reference, so the member itself is set. autoDefault is off
    // because a push button in a QDialog otherwise answers Enter, which here must only start the
    // search from edtCX. Without a focus policy, a click on a button leaves the cursor in the
    // search box.
    auto button = [this](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumHeight(30);
    };
    edtCX = new QLineEdit(this);
    edtCX->setObjectName(QStringLiteral("edtCX"));
    edtCX->setPlaceholderText(QStringLiteral("卡号、客户名称或电话"));
    edtCX->setMaxLength(255);
    edtCX->setClearButtonEnabled(true);
    button(btnCX, "btnCX", "查询");
    button(btnFK, "btnFK", "发卡");
    button(btnCZ, "btnCZ", "充值");
    button(btnTK, "btnTK", "退卡");
    button(btnGS, "btnGS", "挂失");
    button(btnJG, "btnJG", "解挂");
    button(btnTY, "btnTY", "停用");
    button(btnQY, "btnQY", "启用");
    button(btnBK, "btnBK", "补卡");
    button(btnGQ, "btnGQ", "过期处理");
    button(btnDY, "btnDY", "对账单");
    button(btnKLX, "btnKLX", "卡类型");
    button(btnTC, "btnTC", "退出");
    btnGQ->setToolTip(QStringLiteral("把已过有效期的卡上余额和次数清零并停用"));
    btnDY->setToolTip(QStringLiteral("预览并打印所选会员卡的对账单"));

    auto* top = new QHBoxLayout;
    auto* lblCX = new QLabel(QStringLiteral("查找"), this);
    lblCX->setObjectName(QStringLiteral("lblCX"));
    lblCX->setBuddy(edtCX);
    top->addWidget(lblCX);
    top->addWidget(edtCX, 1);
    top->addWidget(btnCX);
    top->addSpacing(12);
    for (QPushButton* b : { btnFK, btnCZ, btnTK, btnGS, btnJG, btnTY, btnQY, btnBK, btnGQ, btnDY, btnKLX, btnTC })
        top->addWidget(b);

    // The view is tied to the data set's model once, here; later searches reopen the same data set
    // and do not touch this link.
    auto grid = [this](QTableView*& view, const char* name, DataSet* set) {
        view = new QTableView(this);
        view->setObjectName(QString::fromLatin1(name));
        setUpReadOnlyGrid(view, set->model());
        view->setFocusPolicy(Qt::NoFocus);
        view->horizontalHeader()->setStretchLastSection(true);
    };
    grid(grdHYK, "grdHYK", qryHYK);
    grid(grdCS, "grdCS", qryHYKCS);
    grid(grdLS, "grdLS", qryHYKLS);
    lblKXX = new QLabel(this);
    lblKXX->setObjectName(QStringLiteral("lblKXX"));
    lblKXX->setStyleSheet(QStringLiteral("QLabel { color: #1f3a63; font-weight: bold; padding: 4px 2px; }"));

    auto* lower = new QSplitter(Qt::Horizontal, this);
    lower->setObjectName(QStringLiteral("splCard"));
    lower->addWidget(grdCS);
    lower->addWidget(grdLS);
    // The ledger query has fourteen columns against three for the counts, so the ledger takes the
    // larger share of the width.
    lower->setStretchFactor(0, 1);
    lower->setStretchFactor(1, 4);
    auto* upper = new QSplitter(Qt::Vertical, this);
    upper->setObjectName(QStringLiteral("splHYK"));
    auto* detail = new QWidget(upper);
    auto* detailBox = new QVBoxLayout(detail);
    detailBox->setContentsMargins(0, 0, 0, 0);
    detailBox->addWidget(lblKXX);
    detailBox->addWidget(lower, 1);
    upper->addWidget(grdHYK);
    upper->addWidget(detail);
    upper->setStretchFactor(0, 3);
    upper->setStretchFactor(1, 2);

    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(upper, 1);

    connect(btnCX, &QPushButton::clicked, this, &TfrmHYK::btnCXClick);
    connect(edtCX, &QLineEdit::returnPressed, this, &TfrmHYK::btnCXClick);
    connect(btnFK, &QPushButton::clicked, this, &TfrmHYK::btnFKClick);
    connect(btnCZ, &QPushButton::clicked, this, &TfrmHYK::btnCZClick);
    connect(btnTK, &QPushButton::clicked, this, &TfrmHYK::btnTKClick);
    connect(btnGS, &QPushButton::clicked, this, &TfrmHYK::btnGSClick);
    connect(btnJG, &QPushButton::clicked, this, &TfrmHYK::btnJGClick);
    connect(btnTY, &QPushButton::clicked, this, &TfrmHYK::btnTYClick);
    connect(btnQY, &QPushButton::clicked, this, &TfrmHYK::btnQYClick);
    connect(btnBK, &QPushButton::clicked, this, &TfrmHYK::btnBKClick);
    connect(btnGQ, &QPushButton::clicked, this, &TfrmHYK::btnGQClick);
    connect(btnDY, &QPushButton::clicked, this, &TfrmHYK::btnDYClick);
    connect(btnKLX, &QPushButton::clicked, this, &TfrmHYK::btnKLXClick);
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    // From here on a move in the card list calls showCard(), which uses the label, both lower
    // grids and the buttons, so all of them have to be created above this line.
    connect(qryHYK, &DataSet::currentChanged, this, &TfrmHYK::showCard);

    KeyFilter::install(this);
    // Needs the search box, the grids and the connections above; the empty card number means no
    // particular row is looked for.
    refresh(QString());
    resize(1200, 700);
    edtCX->setFocus();
}

QString TfrmHYK::templatePath()
{
    // A path set through setTemplatePath() wins over the file that Report::templateFile() names.
    return g_templatePath.isEmpty() ? Report::templateFile(QStringLiteral("HYK.fr3")) : g_templatePath;
}

void TfrmHYK::setTemplatePath(const QString& path)
{
    // An empty path brings back the default.
    g_templatePath = path;
}

QString TfrmHYK::currentCard() const
{
    // Empty when the list has not been opened or has no rows; callers take that as "no card
    // selected".
    return qryHYK->isActive() && !qryHYK->isEmpty() ? qryHYK->text(QStringLiteral("HYKH")) : QString();
}

void TfrmHYK::refresh(const QString& hykh)
{
    // The status is translated inside the query, so the grid gets readable text while ZT itself is
    // selected too for the button rules.
    const QString status = caseOf(QStringLiteral("H.ZT"),
        { Cards::StatusNormal, Cards::StatusLost, Cards::StatusStopped, Cards::StatusRefunded }, Cards::statusText);
    // The left joins keep a card in the list even when its customer or type row is absent. The
    // counts are summed in a subquery rather than joined, so a card stays one row: items with 3, 5
    // and 2 left show as 10. A card without count rows gets NULL there.
    QString sql = QStringLiteral("SELECT H.ID AS ID, H.HYKH AS HYKH, K.KHMC AS KHMC, K.DH AS DH, T.KLXMC AS KLXMC, "
                                 "T.KLB AS KLB, H.YE AS YE, (SELECT SUM(C.SYCS) FROM HYKCS AS C WHERE C.HYKH=H.HYKH) "
                                 "AS SYCS, H.YXQ AS YXQ, %1 AS ZTMC, H.FKRQ AS FKRQ, H.ZT AS ZT "
                                 "FROM HYK AS H LEFT JOIN KH AS K ON K.KHBH=H.KHBH LEFT JOIN KLX AS T ON T.KLXBH=H.KLXBH")
                      .arg(status);
    QVariantList params;
    const QString typed = SearchText(edtCX->text());
    if (!typed.isEmpty()) {
        // ESCAPE makes the backslash the escape sign, so a pattern can contain a literal % or _.
        // The placeholders are positional, which is why the same pattern is bound three times.
        sql += QStringLiteral(" WHERE H.HYKH LIKE ? ESCAPE '\\' OR K.KHMC LIKE ? ESCAPE '\\' OR K.DH LIKE ? ESCAPE '\\'");
        const QString pattern = LikeContains(typed);
        params = { pattern, pattern, pattern };
    }
    sql += QStringLiteral(" ORDER BY H.ID DESC");
    // After a failed query the rest is skipped, so selection, column widths and details are not
    // recalculated.
    if (!OpenQuery(*qryHYK, sql, params))
        return;
    caption(qryHYK,
        { { "HYKH", "卡号" }, { "KHMC", "客户名称" }, { "DH", "电话" }, { "KLXMC", "卡类型" }, { "KLB", "卡类别" },
            { "YE", "余额" }, { "SYCS", "剩余次数" }, { "YXQ", "有效期至" }, { "ZTMC", "状态" }, { "FKRQ", "发卡日期" } });
    // Both are needed in the row but not on screen: updateButtons() compares the raw ZT code,
    // while ZTMC is what the desk reads.
    for (const char* hidden : { "ID", "ZT" })
        grdHYK->setColumnHidden(qryHYK->fieldIndex(QString::fromLatin1(hidden)), true);
    hideMoneyColumns(grdHYK, qryHYK); // a technician sees no balance
    hideColumnsWithout(grdHYK, qryHYK, Rights::Action::SeeContacts, contactFields());
    grdHYK->ensurePolished(); // measured in the style sheet's font, before the window first shows
    grdHYK->resizeColumnsToContents();
    // No column is set narrower than 90 pixels, so short contents still leave room for the
    // caption.
    for (int c = 0; c < qryHYK->fieldCount(); ++c)
        grdHYK->setColumnWidth(c, qMax(grdHYK->columnWidth(c), 90));
    // Has to follow the loop, because it starts from the width the column has just been given.
    fitTypeColumn();
    // The search text still applies: a card it filters out is not found, and the selection then
    // stays where the query left it.
    const int row = hykh.isEmpty() ? -1 : qryHYK->locate(QStringLiteral("HYKH"), hykh);
    if (row >= 0)
        qryHYK->moveTo(row);
    if (qryHYK->currentRow() >= 0)
        grdHYK->selectRow(qryHYK->currentRow());
    // Once, on the grid's selection of the moment: a lambda cannot be a unique connection.
    disconnect(m_followsGrid);
    m_followsGrid = connect(grdHYK->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) {
            // A row the data set already stands on is skipped, so selecting it does not move the
            // data set again and reload the details.
            if (current.isValid() && current.row() != qryHYK->currentRow())
                qryHYK->moveTo(current.row());
        });
    // Called directly as well, because an empty list or an unchanged row position need not produce
    // a currentChanged signal although the data may be new.
    showCard();
}

void TfrmHYK::fitTypeColumn()
{
    // Wide enough for every card type's name, not only the rows read so far, with room either side; at
    // most a third of the screen so the rest of the row stays in view.
    const int column = qryHYK->fieldIndex(QStringLiteral("KLXMC"));
    if (column < 0)
        return;
    // If the names cannot be read, the column keeps the width refresh() gave it.
    DataSet types;
    if (!OpenQuery(types, QStringLiteral("SELECT KLXMC FROM KLX")))
        return;
    const QFontMetrics metrics = grdHYK->fontMetrics();
    int width = grdHYK->columnWidth(column);
    // Starts from the present width, so the column can only grow in this loop; a name 180 pixels
    // wide asks for 200.
    for (int r = 0; r < types.rowCount(); ++r)
        width = qMax(width, metrics.horizontalAdvance(types.value(r, 0).toString()) + 20);
    const QScreen* screen = this->screen();
    // 450 stands in when no screen is known.
    const int most = screen ? screen->availableGeometry().width() / 3 : 450;
    // With 1920 usable pixels the limit is 640: a needed width of 200 becomes 212, one of 720 is
    // cut to 640. The inner 90 keeps the minimum from refresh() on a very narrow screen.
    grdHYK->setColumnWidth(column, qMin(width + 12, qMax(most, 90)));
}

void TfrmHYK::showCard()
{
    // With no card the two queries below still run, bound to the empty number, so the previous
    // card's rows do not stay on screen.
    const QString hykh = currentCard();
    if (hykh.isEmpty()) {
        lblKXX->setText(QStringLiteral("没有会员卡：点“发卡”给客户开一张。"));
    } else {
        // Balance, status and validity come from a new read of the card; the customer and type
        // names are taken from the list row.
        Cards::Card card;
        Cards::readCard(hykh, &card);
        // All values go into one arg() call, which fills the places in a single pass, so a percent
        // sign in a customer's name is not mistaken for a place. Without the right to see money
        // the balance part becomes an empty string.
        QString text = QStringLiteral("卡号 %1　%2　%3　%4状态：%5")
                           .arg(hykh, qryHYK->text(QStringLiteral("KHMC")), qryHYK->text(QStringLiteral("KLXMC")),
                               showsMoney() ? QStringLiteral("余额 %1 元　").arg(moneyText(card.ye)) : QString(),
                               Cards::statusText(card.zt));
        // A null date means the card never expires, and then no validity is shown.
        if (card.yxq.isValid())
            text += QStringLiteral("　有效期至 %1%2").arg(DateText(card.yxq),
                Cards::isExpired(card, Clock::today()) ? QStringLiteral("（已过期）") : QString());
        lblKXX->setText(text);
    }
    OpenQuery(*qryHYKCS,
        QStringLiteral("SELECT C.XMBH AS XMBH, X.XMMC AS XMMC, C.SYCS AS SYCS FROM HYKCS AS C "
                       "LEFT JOIN XM AS X ON X.XMBH=C.XMBH WHERE C.HYKH=? ORDER BY C.ID"),
        { hykh });
    caption(qryHYKCS, { { "XMBH", "项目编号" }, { "XMMC", "服务项目" }, { "SYCS", "剩余次数" } });
    QStringList moves;
    // The codes 1 to 9 are the values of Cards::Move, from Issue to GiveBack. A movement added
    // there needs this bound raised, or the ledger shows its bare number.
    for (int m = 1; m <= 9; ++m)
        moves << QString::number(m);
    // Newest movement first, the reverse of the printed statement.
    OpenQuery(*qryHYKLS,
        QStringLiteral("SELECT L.ID AS ID, L.LSSJ AS LSSJ, %1 AS LBMC, X.XMMC AS XMMC, L.JE AS JE, L.QYE AS QYE, "
                       "L.HYE AS HYE, L.CS AS CS, L.QCS AS QCS, L.HCS AS HCS, L.SKJE AS SKJE, F.FKMC AS FKMC, "
                       "L.YDBH AS YDBH, L.BZ AS BZ FROM HYKLS AS L LEFT JOIN XM AS X ON X.XMBH=L.XMBH "
                       "LEFT JOIN FKFS AS F ON F.FKBH=L.FKBH WHERE L.HYKH=? ORDER BY L.ID DESC")
            .arg(caseOf(QStringLiteral("L.LB"), moves, Cards::moveText)),
        { hykh });
    caption(qryHYKLS,
        { { "LSSJ", "时间" }, { "LBMC", "类别" }, { "XMMC", "项目" }, { "JE", "金额" }, { "QYE", "变动前余额" },
            { "HYE", "变动后余额" }, { "CS", "次数" }, { "QCS", "变动前次数" }, { "HCS", "变动后次数" },
            { "SKJE", "收付金额" }, { "FKMC", "付款方式" }, { "YDBH", "单号" }, { "BZ", "备注" } });
    // Hides ID by position, so it has to remain the first column of the query above.
    grdLS->setColumnHidden(0, true);
    hideMoneyColumns(grdLS, qryHYKLS);
    grdLS->resizeColumnsToContents();
    grdCS->resizeColumnsToContents();
    updateButtons();
}

void TfrmHYK::updateButtons()
{
    const QString hykh = currentCard();
    // With no card the status is empty and equals none of the codes, which turns off every button
    // tested with ==.
    const QString zt = hykh.isEmpty() ? QString() : qryHYK->text(QStringLiteral("ZT"));
    using Rights::Action;
    // These three do not depend on the selected card, only on the user's rights.
    applyRight(btnFK, Action::Collect);
    applyRight(btnGQ, Action::ChangeData);
    applyRight(btnKLX, Action::ChangeData);
    applyRight(btnCZ, Action::Collect, zt == Cards::StatusNormal);
    // This test is a "not equal", which an empty status would pass, hence the separate check for
    // it. As an example, a lost card (2) can be refunded, released or replaced, rights permitting,
    // but not topped up, stopped or restarted.
    applyRight(btnTK, Action::RefundCard, !zt.isEmpty() && zt != Cards::StatusRefunded);
    applyRight(btnGS, Action::ChangeData, zt == Cards::StatusNormal);
    applyRight(btnJG, Action::ChangeData, zt == Cards::StatusLost);
    applyRight(btnTY, Action::ChangeData, zt == Cards::StatusNormal);
    applyRight(btnQY, Action::ChangeData, zt == Cards::StatusStopped);
    applyRight(btnBK, Action::ChangeData, zt == Cards::StatusNormal || zt == Cards::StatusLost);
    btnDY->setEnabled(!hykh.isEmpty());
}

void TfrmHYK::btnCXClick()
{
    refresh(QString());
}

void TfrmHYK::runOperation(int mode)
{
    const auto m = TfrmHYKCZ::Mode(mode);
    // Only issuing works without a selected card.
    if (m != TfrmHYKCZ::Mode::Issue && currentCard().isEmpty())
        return;
    TfrmHYKCZ dialog(m, currentCard(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Selects the card the dialog reports, which need not be the one selected before.
    refresh(dialog.resultCard());
    // Money taken at the counter gets its slip, when this PC has a receipt printer.
    const Pos::PrinterSettings pos = Pos::settings();
    Pos::Slip slip;
    bool cash = false;
    // The order matters: topUpSlip() reads the card's latest top-up and can show a failure, so it
    // is asked only after a top-up and only when a printer is set up.
    if (m != TfrmHYKCZ::Mode::TopUp || !pos.configured() || !Cards::topUpSlip(dialog.resultCard(), &slip, &cash))
        return;
    // The drawer opens only when the top-up was paid in cash and the printer settings ask for it.
    slip.openDrawer = cash && pos.drawerAfterCash;
    QString error;
    // The top-up is already stored at this point, so a printing failure undoes nothing; the
    // message says so, lest the desk enter it twice.
    if (!Pos::send(pos, Pos::receiptBytes(slip, pos), &error))
        Messages::show(error + QStringLiteral("\n\n充值已记录。"));
}

void TfrmHYK::btnFKClick()
{
    runOperation(int(TfrmHYKCZ::Mode::Issue));
}

void TfrmHYK::btnCZClick()
{
    runOperation(int(TfrmHYKCZ::Mode::TopUp));
}

void TfrmHYK::btnTKClick()
{
    // The right is tested on the click too, before the dialog opens, in addition to the button
    // state set by updateButtons().
    if (!Rights::check(Rights::Action::RefundCard))
        return;
    runOperation(int(TfrmHYKCZ::Mode::Refund));
}

void TfrmHYK::btnBKClick()
{
    runOperation(int(TfrmHYKCZ::Mode::Replace));
}

void TfrmHYK::btnGSClick()
{
    const QString hykh = currentCard();
    // Each condition guards the next: no question without a card, no change without a yes, and no
    // reload unless the change was written. Cards::reportLoss() shows its own refusals.
    if (!hykh.isEmpty()
        && Messages::confirmTitled(QStringLiteral("挂失"), QStringLiteral("挂失会员卡 %1？挂失后不能用于付款。").arg(hykh))
        && Cards::reportLoss(hykh))
        refresh(hykh);
}

void TfrmHYK::btnJGClick()
{
    const QString hykh = currentCard();
    if (!hykh.isEmpty() && Cards::cancelLoss(hykh))
        refresh(hykh);
}

void TfrmHYK::btnTYClick()
{
    const QString hykh = currentCard();
    if (!hykh.isEmpty()
        && Messages::confirmTitled(QStringLiteral("停用"), QStringLiteral("停用会员卡 %1？").arg(hykh))
        && Cards::stopCard(hykh))
        refresh(hykh);
}

void TfrmHYK::btnQYClick()
{
    const QString hykh = currentCard();
    if (!hykh.isEmpty() && Cards::restartCard(hykh))
        refresh(hykh);
}

void TfrmHYK::btnGQClick()
{
    bool ok = false;
    const QStringList due = Cards::dueForExpiry(Clock::today(), &ok);
    // Tells a failed read apart from an empty list, which would otherwise be announced as "nothing
    // to do".
    if (!ok)
        return;
    if (due.isEmpty()) {
        Messages::info(QStringLiteral("没有已过期未处理的会员卡。"));
        return;
    }
    if (!Messages::confirmTitled(QStringLiteral("过期处理"),
            QStringLiteral("%1 张会员卡已过有效期：卡上余额和剩余次数清零，卡改为停用。继续？").arg(due.size())))
        return;
    int done = 0;
    // The list is not handed over, so the closing message reports the number actually written and
    // not due.size().
    const bool all = Cards::expireDueCards(&done);
    // Reloads even after a failure, because each card has its own transaction: if the third of
    // five fails, the first two stay expired and must show so, while the closing message is left
    // out.
    refresh(currentCard());
    if (all)
        Messages::info(QStringLiteral("已处理 %1 张过期会员卡。").arg(done));
}

void TfrmHYK::btnDYClick()
{
    const QString hykh = currentCard();
    if (hykh.isEmpty())
        return;
    QString text;
    QFile file(templatePath());
    if (file.exists()) {
        // A template that exists but cannot be read stops here with a message instead of quietly
        // printing the built-in layout.
        if (!file.open(QIODevice::ReadOnly)) {
            Messages::show(QStringLiteral("无法读取打印模板：%1\n%2").arg(file.fileName(), file.errorString()));
            return;
        }
        text = QString::fromUtf8(file.readAll());
    } else {
        // The built-in statement, when the shop has none of its own beside the program.
        QFile builtIn(QStringLiteral(":/Rep/HYK.fr3"));
        if (builtIn.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(builtIn.readAll());
    }
    Report::Result result;
    // Gets the card number unchanged; the cleaned copy below serves the file name only.
    if (!Cards::statementHtml(text, hykh, &result))
        return;
    // Only letters, digits and dashes of a card number go into the suggested file name.
    QString safe = hykh;
    // Underscores are kept as well, and every other character becomes one: "A/12 3" gives
    // HYK_A_12_3.pdf.
    safe.replace(QRegularExpression(QStringLiteral("[^0-9A-Za-z_-]")), QStringLiteral("_"));
    ReportPrint::preview(result.html, result.page, QStringLiteral("HYK_%1.pdf").arg(safe), this,
        QStringLiteral("会员卡对账单"));
}

void TfrmHYK::btnKLXClick()
{
    TfrmKLX screen(this);
    screen.exec();
    showCard();
}
