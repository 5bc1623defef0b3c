#include "app/uMain.h"

#include "appointments/Bookings.h"
#include "appointments/uYYDJ.h"
#include "counter/uDYSZ.h"
#include "counter/uXS.h"

#include "core/Clock.h"
#include "core/Messages.h"
#include "core/SystemInit.h"
#include "core/Rights.h"
#include "ui/RightsUi.h"
#include "reports/uXLBB.h"
#include "workshop/Board.h"
#include "workshop/WorkStatus.h"
#include "workshop/uBG.h"
#include "workshop/uKB.h"
#include "web/uSJBG.h"
#include "users/Users.h"
#include "users/uLogin.h"
#include "users/uRZ.h"
#include "users/uYH.h"
#include "core/Diagnostics.h"
#include "core/uSys.h"
#include "backup/uBF.h"
#include "masterdata/uDW.h"
#include "masterdata/uFKFS.h"
#include "masterdata/uFWTC.h"
#include "masterdata/uGS.h"
#include "masterdata/uKH.h"
#include "masterdata/uXM.h"
#include "masterdata/uYG.h"
#include "intake/Intake.h"
#include "intake/uYJ.h"
#include "orders/uWX.h"
#include "receivables/uSKGL.h"
#include "reminders/Reminders.h"
#include "reminders/uCLLS.h"
#include "reminders/uTX.h"
#include "cards/uHYK.h"
#include "stock/uKC.h"
#include "stock/uCGDD.h"
#include "reports/ReportModel.h"
#include "reports/uYYBB.h"
#include "reports/uZLBB.h"
#include "reports/uTCBB.h"
#include "reports/uMLBB.h"
#include "reports/uDR.h"
#include "store/Database.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProgressDialog>
#include <algorithm>
#include <memory>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QFontDatabase>
#include <QLabel>
#include <QFileDialog>
#include <QMenu>
#include <QStandardPaths>
#include <QShortcut>
#include <QToolButton>
#include <QPushButton>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

#include <fontconfig/fontconfig.h>

#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sched.h>
#endif

namespace
{

// Opens a screen modally; it is created here and destroyed when it closes.
template <typename Screen, typename... Args> void openModal(QWidget* parent, Args&... args)
{
    Screen screen(args..., parent);
    screen.exec();
    // What the screen changed shows at once on the day at a glance.
    if (auto* main = qobject_cast<TfrmMain*>(parent))
        main->refreshGlance();
}

} // namespace

namespace MenuPicture
{
// Written from menu.png by the build (varnel-embedpic), drawn by tools/menu_picture.cpp at its shown size.
extern const int width, height;
extern const unsigned char pixels[];
} // namespace MenuPicture

StartupPreload::StartupPreload()
    : m_fonts([application = m_application.get_future()]() mutable {
        FcInit(); // what Qt's font list begins with; nothing of Qt is needed for it
        if (application.get())
            (void)QFontDatabase::families();
    })
{
#ifdef Q_OS_LINUX
    // Off the core the main thread is on: a scheduler may otherwise queue the new thread behind it, which
    // is busy until the window shows, and the fonts would be read no sooner than without a thread.
    cpu_set_t others;
    const int here = sched_getcpu();
    if (here >= 0 && sched_getaffinity(0, sizeof others, &others) == 0 && CPU_ISSET(here, &others)
        && CPU_COUNT(&others) > 1) {
        CPU_CLR(here, &others);
        pthread_setaffinity_np(m_fonts.native_handle(), sizeof others, &others);
    }
#endif
}

void StartupPreload::applicationCreated()
{
    if (!m_told)
        m_application.set_value(true);
    m_told = true;
}

StartupPreload::~StartupPreload()
{
    if (!m_told)
        m_application.set_value(false);
    m_fonts.join();
}

TfrmMain::TfrmMain(TfrmDataM& dm, QWidget* parent)
    : QWidget(parent,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint)
    , m_dm(&dm)
{
    setObjectName(QStringLiteral("TfrmMain"));
    // The stock's purchase orders print through the reports' preview, which lies above them.
    TfrmCGDD::printPreview = [](const QString& title, const QString& html, QWidget* parent) {
        Reports::preview(title, html, Report::PageSetup(), title + QStringLiteral(".pdf"), parent);
    };

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The embedded pixels as they are: nothing to decode.
    Image1->setPixmap(QPixmap::fromImage(QImage(MenuPicture::pixels, MenuPicture::width, MenuPicture::height,
        MenuPicture::width * 4, QImage::Format_RGB32)));

    auto makeButton = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(150, 31); // every button fits a 768-pixel screen with its task bar
        return b;
    };
    btnGS = makeButton("btnGS", "公司设置");
    btnDYSZ = makeButton("btnDYSZ", "打印设置");
    btnYG = makeButton("btnYG", "员工管理");
    btnFKFS = makeButton("btnFKFS", "付款方式");
    btnPJDW = makeButton("btnPJDW", "单位设置");
    btnFWXM = makeButton("btnFWXM", "收费项目");
    btnFWTC = makeButton("btnFWTC", "服务套餐");
    for (QPushButton* b : { btnFWXM, btnFWTC })
        b->setMinimumWidth(73);
    btnKHZL = makeButton("btnKHZL", "客户资料");
    btnWXKD = makeButton("btnWXKD", "维修开单");
    // The intake sits beside the order it comes before, so the column still fits a 768-pixel screen.
    btnYJ = makeButton("btnYJ", "预检单");
    for (QPushButton* b : { btnWXKD, btnYJ })
        b->setMinimumWidth(73);
    btnXSCX = makeButton("btnXSCX", "财务管理");
    btnBF = makeButton("btnBF", "数据备份");
    btnSJBG = makeButton("btnSJBG", "手机报工");
    for (QPushButton* b : { btnBF, btnSJBG })
        b->setMinimumWidth(73);
    btnTX = makeButton("btnTX", "客户提醒");
    // Bookings sit beside the calls that make them, so the column still fits a 768-pixel screen.
    btnYYDJ = makeButton("btnYYDJ", "预约登记");
    for (QPushButton* b : { btnTX, btnYYDJ })
        b->setMinimumWidth(73);
    btnKC = makeButton("btnKC", "库存管理");
    // The counter sale sits beside the stock it sells from, so the column still fits a 768-pixel screen.
    btnXS = makeButton("btnXS", "销售单");
    for (QPushButton* b : { btnKC, btnXS })
        b->setMinimumWidth(73);
    btnHYK = makeButton("btnHYK", "会员卡");
    btnBB = makeButton("btnBB", "统计报表");
    // The workshop's two screens share a row: the column of buttons still fits a 768-pixel screen.
    btnKB = makeButton("btnKB", "车间看板");
    btnBG = makeButton("btnBG", "扫码报工");
    for (QPushButton* b : { btnKB, btnBG, btnGS, btnDYSZ })
        b->setMinimumWidth(73);
    pmBB = new QMenu(btnBB);
    pmBB->setObjectName(QStringLiteral("pmBB"));
    actYYBB = pmBB->addAction(QStringLiteral("营业报表"));
    actYYBB->setObjectName(QStringLiteral("actYYBB"));
    actZLBB = pmBB->addAction(QStringLiteral("应收账龄"));
    actZLBB->setObjectName(QStringLiteral("actZLBB"));
    actTCBB = pmBB->addAction(QStringLiteral("技师提成"));
    actTCBB->setObjectName(QStringLiteral("actTCBB"));
    actMLBB = pmBB->addAction(QStringLiteral("毛利分析"));
    actMLBB->setObjectName(QStringLiteral("actMLBB"));
    actXLBB = pmBB->addAction(QStringLiteral("技师效率"));
    actXLBB->setObjectName(QStringLiteral("actXLBB"));
    actFXBB = pmBB->addAction(QStringLiteral("返修统计"));
    actFXBB->setObjectName(QStringLiteral("actFXBB"));
    pmBB->addSeparator();
    actDR = pmBB->addAction(QStringLiteral("数据导入"));
    actDR->setObjectName(QStringLiteral("actDR"));
    btnBB->setMenu(pmBB);
    btnYH = makeButton("btnYH", "用户权限");
    btnRZ = makeButton("btnRZ", "操作日志");
    btnQHYH = makeButton("btnQHYH", "切换用户");
    btnXTCSH = makeButton("btnXTCSH", "系统初始化");
    btnTC = makeButton("btnTC", "退出系统");

    cxLabel1 = new QLabel(QStringLiteral("Varnel汽车维修管理系统 V%1    %2    如需帮助，请联系您的软件服务商")
                              .arg(QString::fromLatin1(VARNEL_VERSION), Store::locationText()),
        this);
    cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
    btnBZ = new QToolButton(this);
    btnBZ->setObjectName(QStringLiteral("btnBZ"));
    btnBZ->setText(QStringLiteral("帮助"));
    btnBZ->setToolTip(QStringLiteral("帮助（F1）"));
    btnBZ->setPopupMode(QToolButton::InstantPopup);
    btnBZ->setFocusPolicy(Qt::NoFocus);
    pmBZ = new QMenu(btnBZ);
    pmBZ->setObjectName(QStringLiteral("pmBZ"));
    actZDXX = pmBZ->addAction(QStringLiteral("导出诊断信息…"));
    actZDXX->setObjectName(QStringLiteral("actZDXX"));
    btnBZ->setMenu(pmBZ);
    lblTX = new QLabel(this);
    lblTX->setObjectName(QStringLiteral("lblTX"));
    lblTX->setWordWrap(true);
    lblTX->setStyleSheet(QStringLiteral("QLabel { background: #fff4c2; border: 1px solid #e0b800; padding: 6px; }"));
    lblTX->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    lblTX->hide();
    lblFirstDay = new QLabel(this);
    lblFirstDay->setObjectName(QStringLiteral("lblFirstDay"));
    lblFirstDay->setWordWrap(true);
    lblFirstDay->setStyleSheet(
        QStringLiteral("QLabel { background: #eaf2fc; border: 1px solid #5b8fc9; padding: 8px; color: #1a1a1a; }"));
    lblFirstDay->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    lblFirstDay->hide();

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(4);
    auto* company = new QHBoxLayout;
    company->setSpacing(4);
    company->addWidget(btnGS);
    company->addWidget(btnDYSZ);
    buttons->addLayout(company);
    for (QPushButton* b : { btnYG, btnFKFS, btnPJDW })
        buttons->addWidget(b);
    // Items and their packages share a row, as the workshop's two screens do.
    auto* items = new QHBoxLayout;
    items->setSpacing(4);
    items->addWidget(btnFWXM);
    items->addWidget(btnFWTC);
    buttons->addLayout(items);
    buttons->addWidget(btnKHZL);
    auto* intake = new QHBoxLayout;
    intake->setSpacing(4);
    intake->addWidget(btnYJ);
    intake->addWidget(btnWXKD);
    buttons->addLayout(intake);
    buttons->addWidget(btnXSCX);
    auto* stock = new QHBoxLayout;
    stock->setSpacing(4);
    stock->addWidget(btnKC);
    stock->addWidget(btnXS);
    buttons->addLayout(stock);
    for (QPushButton* b : { btnHYK, btnBB })
        buttons->addWidget(b);
    auto* calls = new QHBoxLayout;
    calls->setSpacing(4);
    calls->addWidget(btnTX);
    calls->addWidget(btnYYDJ);
    buttons->addLayout(calls);
    auto* workshop = new QHBoxLayout;
    workshop->setSpacing(4);
    workshop->addWidget(btnKB);
    workshop->addWidget(btnBG);
    buttons->addLayout(workshop);
    buttons->addStretch(1);
    // In pairs, as the workshop's: with 切换用户 shown the column still fits a 768-pixel screen.
    const auto pair = [&buttons](QPushButton* a, QPushButton* b) {
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(a);
        row->addWidget(b);
        buttons->addLayout(row);
    };
    pair(btnYH, btnRZ);
    pair(btnBF, btnSJBG);
    buttons->addWidget(btnXTCSH);
    // Emptying every order is kept well away from closing the program.
    buttons->addSpacing(28);
    pair(btnQHYH, btnTC);

    // The first steps take the room under the picture, beside the taller column of buttons, so the
    // window still fits a 768-pixel screen.
    lblFirstDay->setFixedWidth(Image1->pixmap().width());
    // The day at a glance takes the picture's place once the window is up: start-up never waits for it.
    lblJR = new QLabel(this);
    lblJR->setObjectName(QStringLiteral("lblJR"));
    lblJR->setFixedSize(Image1->pixmap().size());
    lblJR->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblJR->setWordWrap(true);
    lblJR->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    lblJR->setStyleSheet(QStringLiteral("QLabel { background: #f7f9fc; border: 1px solid #c9d3e0; padding: 10px; }"));
    lblJR->hide();
    auto* left = new QVBoxLayout;
    left->addStretch(1);
    left->addWidget(Image1);
    left->addWidget(lblJR);
    left->addWidget(lblFirstDay);
    left->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addLayout(buttons);
    auto* root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addWidget(lblTX);
    lblUser = new QLabel(this);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    lblUser->setStyleSheet(QStringLiteral("QLabel { border-top: 1px solid #c8c8c8; padding: 3px 2px 0 2px; }"));
    auto* contact = new QHBoxLayout;
    contact->addWidget(cxLabel1, 1);
    contact->addWidget(btnBZ);
    root->addLayout(contact);
    root->addWidget(lblUser);
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnGS, &QPushButton::clicked, this, &TfrmMain::btnGSClick);
    connect(btnDYSZ, &QPushButton::clicked, this, [this] { openModal<TfrmDYSZ>(this); });
    connect(btnXS, &QPushButton::clicked, this, [this] { openModal<TfrmXS>(this); });
    connect(btnYG, &QPushButton::clicked, this, &TfrmMain::btnYGClick);
    connect(btnFKFS, &QPushButton::clicked, this, &TfrmMain::btnFKFSClick);
    connect(btnPJDW, &QPushButton::clicked, this, &TfrmMain::btnPJDWClick);
    connect(btnFWXM, &QPushButton::clicked, this, &TfrmMain::btnFWXMClick);
    connect(btnFWTC, &QPushButton::clicked, this, [this] { openModal<TfrmFWTC>(this); });
    connect(btnKHZL, &QPushButton::clicked, this, &TfrmMain::btnKHZLClick);
    connect(btnWXKD, &QPushButton::clicked, this, &TfrmMain::btnWXKDClick);
    connect(btnYJ, &QPushButton::clicked, this, &TfrmMain::btnYJClick);
    connect(btnXSCX, &QPushButton::clicked, this, &TfrmMain::btnXSCXClick);
    connect(btnBF, &QPushButton::clicked, this, &TfrmMain::btnBFClick);
    connect(btnSJBG, &QPushButton::clicked, this, [this] {
        if (Rights::check(Rights::Action::ManageUsers))
            openModal<TfrmSJBG>(this);
    });
    connect(btnTX, &QPushButton::clicked, this, &TfrmMain::btnTXClick);
    connect(btnYYDJ, &QPushButton::clicked, this, [this] {
        openModal<TfrmYYDJ>(this);
        refreshGlance();
    });
    connect(btnKB, &QPushButton::clicked, this, &TfrmMain::btnKBClick);
    connect(btnBG, &QPushButton::clicked, this, &TfrmMain::btnBGClick);
    connect(btnKC, &QPushButton::clicked, this, &TfrmMain::btnKCClick);
    connect(btnHYK, &QPushButton::clicked, this, &TfrmMain::btnHYKClick);
    connect(actYYBB, &QAction::triggered, this, &TfrmMain::actYYBBClick);
    connect(actZLBB, &QAction::triggered, this, &TfrmMain::actZLBBClick);
    connect(actTCBB, &QAction::triggered, this, &TfrmMain::actTCBBClick);
    connect(actMLBB, &QAction::triggered, this, &TfrmMain::actMLBBClick);
    connect(actXLBB, &QAction::triggered, this, [this] { openModal<TfrmXLBB>(this); });
    connect(actFXBB, &QAction::triggered, this, [this] { openModal<TfrmFXBB>(this); });
    connect(actDR, &QAction::triggered, this, &TfrmMain::actDRClick);
    connect(lblTX, &QLabel::linkActivated, this, &TfrmMain::btnTXClick);
    connect(lblFirstDay, &QLabel::linkActivated, this, [this](const QString& link) {
        if (link == QLatin1String("gs"))
            btnGSClick();
        else if (link == QLatin1String("dw"))
            btnPJDWClick();
        else if (link == QLatin1String("xm"))
            btnFWXMClick();
        else if (link == QLatin1String("yg"))
            btnYGClick();
    });
    connect(btnXTCSH, &QPushButton::clicked, this, &TfrmMain::btnXTCSHClick);
    connect(btnYH, &QPushButton::clicked, this, &TfrmMain::btnYHClick);
    connect(btnRZ, &QPushButton::clicked, this, &TfrmMain::btnRZClick);
    connect(btnQHYH, &QPushButton::clicked, this, &TfrmMain::btnQHYHClick);
    connect(actZDXX, &QAction::triggered, this, &TfrmMain::actZDXXClick);
    // F1 opens 帮助 wherever the window is, as on every desktop.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, [this] {
        const QPoint at = btnBZ->isVisible() && visibleRegion().contains(btnBZ->geometry())
            ? btnBZ->mapToGlobal(QPoint(0, btnBZ->height()))
            : mapToGlobal(rect().center());
        pmBZ->popup(at);
    });

    // A vehicle's history opens its orders in the order editor, which only this window knows.
    SetHistoryOrderOpener([this](QWidget* parent, const QString& zdbh) {
        gZDBH = zdbh;
        openOrderEditor(*m_dm, parent);
    });
    // 转维修单: a new order of the intake's vehicle, which its save links to the intake.
    TfrmYJ::setOrderStarter([this](QWidget* parent, const IntakeOrderStart& start) {
        gZDBH.clear();
        Intake::setPendingIntake(start.yjbh, start.clbh);
        {
            TfrmWX editor(*m_dm, parent);
            editor.startOrder(start.khbh, start.clbh, start.km, start.complaint);
            editor.exec();
        }
        Intake::setPendingIntake({}, {});
    });
    connect(btnTC, &QPushButton::clicked, this, &QWidget::close);

    FormCreate();
    showFirstSteps();
    // Counted once the window is on screen, so that start-up does not wait for it; the window is still
    // opening, so it stays centred with the notice.
    connect(this, &TfrmMain::firstShown, this, [this] {
        showDueNotice();
        centre();
        refreshGlance();
    });
    // Like the board: the workshop's counter every two seconds, everything once a minute.
    m_glanceTimer = new QTimer(this);
    m_glanceTimer->setInterval(2000);
    connect(m_glanceTimer, &QTimer::timeout, this, [this] {
        if (++m_glanceTicks % 30 == 0 || Workshop::changeCount() != m_glanceCount)
            refreshGlance();
    });
    connect(lblJR, &QLabel::linkActivated, this, [this](const QString& link) {
        if (link == QLatin1String("kb"))
            btnKBClick();
        else if (link == QLatin1String("wx"))
            btnWXKDClick();
        else if (link == QLatin1String("sk"))
            btnXSCXClick();
        else if (link == QLatin1String("tx"))
            btnTXClick();
        else if (link == QLatin1String("kc"))
            btnKCClick();
        else if (link == QLatin1String("yy"))
            btnYYDJ->click();
    });
    centre(); // showFirstSteps has sized the window
}

void TfrmMain::centre()
{
    // The frame with its title bar, once the window has one, so a tall window's bottom line stays on a
    // 768-pixel screen.
    if (QScreen* sc = screen()) {
        const QRect room = sc->availableGeometry();
        QRect frame = frameGeometry();
        frame.moveCenter(room.center());
        move(frame.left(), std::max(room.top(), frame.top()));
    }
}

TfrmMain::~TfrmMain()
{
    SetHistoryOrderOpener({}); // it opens through this window's data module
    TfrmYJ::setOrderStarter({});
}

void TfrmMain::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (m_painted)
        return;
    m_painted = true;
    // Queued: the buttons and the picture are painted and on screen before it runs.
    QMetaObject::invokeMethod(this, &TfrmMain::firstShown, Qt::QueuedConnection);
}

void TfrmMain::FormCreate()
{
    setWindowTitle(QStringLiteral("Varnel汽车维修管理系统 V1.1"));
    applySession();
}

void TfrmMain::applySession()
{
    const Rights::Role role = Rights::currentRole();
    bool ok = false;
    const bool users = role == Rights::Role::Unrestricted && Store::isOpen()
        && !QueryValue(QStringLiteral("SELECT MIN(ID) FROM YH"), {}, &ok).isNull() && ok;
    QString line = role != Rights::Role::Unrestricted
        ? QStringLiteral("当前用户：%1（%2）").arg(Rights::currentUser(), Rights::roleName(role))
        : users ? QStringLiteral("已添加用户：下次启动时需要登录")
                : QStringLiteral("未设置用户：无需登录（在“用户权限”中添加老板用户后，启动时需要登录）");
    // A server reached in plain text is said so: passwords and the shop's data cross the LAN readable.
    if (Store::isOpen() && Store::isPostgres() && !Store::connectionEncrypted())
        line += QStringLiteral("　　数据库连接未加密（KVSet.ini [DB] SSLMode=require 可要求加密）");
    lblUser->setText(line);
    btnQHYH->setVisible(role != Rights::Role::Unrestricted);
    applyRight(btnXTCSH, Rights::Action::SystemInit);
    applyRight(btnYH, Rights::Action::ManageUsers);
    applyRight(btnRZ, Rights::Action::ViewAuditLog);
    applyRight(btnXSCX, Rights::Action::SeeMoney);
    applyRight(btnKC, Rights::Action::SeeMoney); // costs and what is owed to suppliers
    applyRight(btnBB, Rights::Action::SeeMoney);
    actMLBB->setEnabled(Rights::can(Rights::Action::SeeCosts));
    actMLBB->setToolTip(Rights::can(Rights::Action::SeeCosts) ? QString() : Rights::deniedText(Rights::Action::SeeCosts));
}

void TfrmMain::btnYHClick()
{
    if (!Rights::check(Rights::Action::ManageUsers))
        return;
    TfrmYH screen(this);
    screen.exec();
    applySession(); // the first user signs in; removing the last one ends signing in
}

void TfrmMain::btnRZClick()
{
    if (!Rights::check(Rights::Action::ViewAuditLog))
        return;
    TfrmRZ screen(this);
    screen.exec();
}

void TfrmMain::btnQHYHClick()
{
    Users::signOut();
    applySession();
    TfrmLogin login(this);
    if (login.exec() != QDialog::Accepted) {
        close(); // nobody is signed in: the program ends as at start-up
        return;
    }
    applySession();
}

// Each opener below creates its screen, shows it modally and destroys it on close.
void TfrmMain::btnGSClick()
{
    openModal<TfrmGS>(this);
    showFirstSteps();
}
void TfrmMain::btnYGClick()
{
    openModal<TfrmYG>(this);
    showFirstSteps();
}
void TfrmMain::btnFKFSClick()
{
    openModal<TfrmFKFS>(this);
}
void TfrmMain::btnPJDWClick()
{
    openModal<TfrmDW>(this);
    showFirstSteps();
}
void TfrmMain::btnFWXMClick()
{
    openModal<TfrmXM>(this, *m_dm);
    showFirstSteps();
}
void TfrmMain::btnKHZLClick()
{
    openModal<TfrmKH>(this);
    showDueNotice(); // dates may have changed
}

void TfrmMain::btnWXKDClick()
{
    gZDBH.clear(); // the order editor then lists every order
    openModal<TfrmWX>(this, *m_dm);
    showDueNotice(); // a saved service moves its vehicle on
}

void TfrmMain::btnYJClick()
{
    {
        TfrmYJ intake({}, {}, {}, {}, this);
        intake.exec();
    }
    refreshGlance();
}

void TfrmMain::btnXSCXClick()
{
    openModal<TfrmSKGL>(this, *m_dm);
}

void TfrmMain::btnBFClick()
{
    openModal<TfrmBF>(this);
}

void TfrmMain::btnKCClick()
{
    if (!Rights::check(Rights::Action::SeeMoney))
        return;
    openModal<TfrmKC>(this, *m_dm);
}

void TfrmMain::btnHYKClick()
{
    openModal<TfrmHYK>(this);
}

void TfrmMain::btnTXClick()
{
    openModal<TfrmTX>(this);
    showDueNotice();
}

void TfrmMain::btnKBClick()
{
    openModal<TfrmKB>(this);
}

void TfrmMain::btnBGClick()
{
    openModal<TfrmBG>(this);
}

void TfrmMain::actYYBBClick()
{
    if (Rights::check(Rights::Action::SeeMoney))
        openModal<TfrmYYBB>(this);
}

void TfrmMain::actZLBBClick()
{
    if (Rights::check(Rights::Action::SeeMoney))
        openModal<TfrmZLBB>(this);
}

void TfrmMain::actTCBBClick()
{
    if (Rights::check(Rights::Action::SeeMoney))
        openModal<TfrmTCBB>(this);
}

void TfrmMain::actMLBBClick()
{
    if (Rights::check(Rights::Action::SeeCosts))
        openModal<TfrmMLBB>(this);
}

// Importing writes master data: for whoever may change data.
void TfrmMain::actDRClick()
{
    if (Rights::check(Rights::Action::ChangeData))
        openModal<TfrmDR>(this);
}

// Shown in the window, not in a box: the desk can start working at once and call later.
void TfrmMain::refreshGlance()
{
    if (!lblJR || !Store::isOpen() || !m_painted)
        return;
    m_glanceCount = Workshop::changeCount();
    if (!m_glanceTimer->isActive())
        m_glanceTimer->start();
    const QDateTime now = Clock::now();
    const QString today = DateText(now.date());
    QStringList html;
    html << QStringLiteral("<p style=\"font-size:15pt; font-weight:bold; margin:0 0 6px 0;\">今日概况 %1</p>")
                .arg(now.toString(QStringLiteral("M月d日 HH:mm")));
    // The cars in the shop by status, the late ones named first.
    QVector<Workshop::Card> cards;
    QString why;
    if (Workshop::readBoard(now, &cards, &why)) {
        QStringList counts;
        for (const QString& st : Workshop::boardStatuses()) {
            int n = 0;
            for (const Workshop::Card& c : cards)
                n += c.status == st ? 1 : 0;
            if (n > 0)
                counts << QStringLiteral("%1 %2").arg(st).arg(n);
        }
        html << QStringLiteral("<p><a href=\"kb\">在厂车辆 %1 辆</a>%2</p>")
                    .arg(cards.size())
                    .arg(counts.isEmpty() ? QString() : QStringLiteral("：") + counts.join(QStringLiteral("，")));
        QStringList late;
        for (const Workshop::Card& c : cards)
            if (c.late && late.size() < 5)
                late << QStringLiteral("<span style=\"color:#c0392b;\">%1 %2 约定%3交车，已超时</span>")
                            .arg((c.plate.isEmpty() ? c.zdbh : c.plate).toHtmlEscaped(), c.status,
                                c.promised.toString(c.promised.date() == now.date() ? QStringLiteral("HH:mm")
                                                                                    : QStringLiteral("M月d日 HH:mm")));
        if (!late.isEmpty())
            html << QStringLiteral("<p style=\"margin-left:12px;\">") + late.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
    }
    // The day's bookings still to come.
    if (const QString booked = Bookings::todayText(now.date()); !booked.isEmpty())
        html << QStringLiteral("<p><a href=\"yy\">%1</a></p>").arg(booked.toHtmlEscaped());
    // Today's orders and, for those who may see money, what has come in so far.
    bool ok = false;
    const qlonglong orders = QueryValue(QStringLiteral("SELECT COALESCE(SUM(N),0) FROM WXTJ WHERE ZDRQ=?"), { today }, &ok).toLongLong();
    QString line = QStringLiteral("<a href=\"wx\">今日开单 %1 张</a>").arg(orders);
    if (Rights::can(Rights::Action::SeeMoney)) {
        const Money taken = Money::fromVariant(
            QueryValue(QStringLiteral("SELECT COALESCE(SUM(SK),0) FROM SKTJ WHERE SKRQ=?"), { today }, &ok));
        line += QStringLiteral("，<a href=\"sk\">收款 %1 元</a>").arg(moneyText(taken));
    }
    html << QStringLiteral("<p>") + line + QStringLiteral("</p>");
    const QString due = Reminders::startupNotice(now.date(), Reminders::readPreferences().days);
    html << QStringLiteral("<p><a href=\"tx\">%1</a></p>").arg(due.isEmpty() ? QStringLiteral("今天没有到期提醒") : due.toHtmlEscaped());
    const qlonglong low = QueryValue(QStringLiteral("SELECT COUNT(*) FROM XM WHERE XMLX='配件' AND COALESCE(AQKC,0)>0 "
                                                    "AND COALESCE(KCSL,0)<AQKC"),
        {}, &ok)
                              .toLongLong();
    html << QStringLiteral("<p><a href=\"kc\">低于安全库存的配件 %1 种</a></p>").arg(low);
    lblJR->setText(QStringLiteral("<div style=\"font-size:11.5pt;\">") + html.join(QString()) + QStringLiteral("</div>"));
    if (!lblJR->isVisible()) {
        Image1->hide();
        lblJR->show();
    }
}

void TfrmMain::showDueNotice()
{
    const QString text = Store::isOpen()
        ? Reminders::startupNotice(Clock::today(), Reminders::readPreferences().days)
        : QString();
    lblTX->setText(text.isEmpty() ? QString()
                                  : text.toHtmlEscaped() + QStringLiteral("&nbsp;&nbsp;<a href=\"tx\">查看</a>"));
    lblTX->setVisible(!text.isEmpty());
    adjustSize();
}

// A new shop is shown where to begin, until its name is set: the name heads every printed order.
void TfrmMain::showFirstSteps()
{
    bool ok = false;
    const QString name = Store::isOpen()
        ? QueryValue(QStringLiteral("SELECT GSMC FROM GS WHERE GSBH='00001'"), {}, &ok).toString().trimmed()
        : QString();
    if (!ok || !name.isEmpty()) {
        lblFirstDay->hide();
        adjustSize();
        return;
    }
    // Each further step says whether the shop has made a start on it.
    auto step = [](const char* table, const QString& link, const QString& what) {
        bool counted = false;
        const qlonglong n
            = QueryValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table)), {}, &counted)
                  .toLongLong();
        const QString state = !counted ? QString()
            : n > 0                    ? QStringLiteral("<span style=\"color:#2e7d32;\">（已有 %1 条）</span>").arg(n)
                                       : QStringLiteral("<span style=\"color:#b00020;\">（还没有）</span>");
        return link + QStringLiteral("：") + what + state;
    };
    lblFirstDay->setText(
        QStringLiteral("<b>欢迎使用！开始开单前，请先完成以下几步：</b><br>"
                       "1. <a href=\"gs\">公司设置</a>：填写公司名称、电话和地址（打印在维修单上）<br>")
        + QStringLiteral("2. ") + step("DW", QStringLiteral("<a href=\"dw\">单位设置</a>"), QStringLiteral("配件和服务的计量单位"))
        + QStringLiteral("<br>3. ")
        + step("XM", QStringLiteral("<a href=\"xm\">收费项目</a>"), QStringLiteral("常用的配件、服务项目和售价"))
        + QStringLiteral("<br>4. ")
        + step("YG", QStringLiteral("<a href=\"yg\">员工管理</a>"), QStringLiteral("维修技师和前台人员"))
        + QStringLiteral("<br>填好公司名称后，这条提示就不再显示。"));
    lblFirstDay->show();
    adjustSize();
}

void TfrmMain::btnXTCSHClick()
{
    // Shown once the work begins (after the question); the work keeps it painted and the window alive.
    std::unique_ptr<QProgressDialog> shown;
    SystemInitialize([&](int percent, const QString& step) {
        if (!shown) {
            shown = std::make_unique<QProgressDialog>(this);
            shown->setObjectName(QStringLiteral("dlgXTCSH"));
            shown->setWindowTitle(QStringLiteral("系统初始化"));
            shown->setCancelButton(nullptr);
            shown->setWindowModality(Qt::WindowModal);
            shown->setMinimumDuration(0);
            shown->setMinimumWidth(360);
        }
        if (!step.isEmpty())
            shown->setLabelText(step);
        // An unknown length shows as a moving bar.
        shown->setRange(0, percent < 0 ? 0 : 100);
        shown->setValue(percent < 0 ? 0 : percent);
        QCoreApplication::processEvents();
    });
}

namespace
{
TfrmMain::PathAsker g_diagnosticsAsker;
}

void TfrmMain::setDiagnosticsPathAsker(PathAsker asker)
{
    g_diagnosticsAsker = std::move(asker);
}

void TfrmMain::actZDXXClick()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = QDir::homePath();
    const QString suggested
        = QDir(dir).filePath(QStringLiteral("varnel-诊断信息-%1.zip").arg(Clock::now().toString(QStringLiteral("yyyyMMdd-HHmm"))));
    QString path = g_diagnosticsAsker
        ? g_diagnosticsAsker(this, suggested)
        : QFileDialog::getSaveFileName(this, QStringLiteral("导出诊断信息"), suggested, QStringLiteral("Zip 文件 (*.zip)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        path += QStringLiteral(".zip");
    QString error;
    if (!Diagnostics::exportTo(path, &error)) {
        Messages::show(error);
        return;
    }
    Messages::info(QStringLiteral("诊断信息已保存到 %1\n请把这个文件发给您的软件服务商。").arg(QDir::toNativeSeparators(path)));
}
