#pragma once

#include <QWidget>

#include <functional>
#include <future>
#include <thread>

class QAction;
class QLabel;
class QTimer;
class QMenu;
class QPushButton;
class QToolButton;
class TfrmDataM;

// Reads the font configuration and the list of installed fonts on a second thread while the application
// object is made, the data module opens the database and the main window makes its widgets: fontconfig
// reading its configuration and every font's description is most of what a first line of text costs.
// Made in main() before the application object; the list is read once applicationCreated() says it exists.
// Goes, waiting for its thread, before the application object does.
class StartupPreload
{
public:
    StartupPreload();
    ~StartupPreload();
    StartupPreload(const StartupPreload&) = delete;
    StartupPreload& operator=(const StartupPreload&) = delete;

    void applicationCreated();

private:
    std::promise<bool> m_application; // false: the program ends before it reads the list
    bool m_told = false;
    std::thread m_fonts;
};

// The main menu: a picture, a column of buttons and the contact line.
class TfrmMain : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmMain(TfrmDataM& dm, QWidget* parent = nullptr);
    ~TfrmMain() override;

    QLabel* Image1;
    QPushButton* btnGS;
    QPushButton* btnDYSZ; // 打印设置: this PC's receipt printer
    QPushButton* btnYG;
    QPushButton* btnFKFS;
    QPushButton* btnPJDW;
    QPushButton* btnFWXM;
    QPushButton* btnFWTC; // 服务套餐, beside 收费项目
    QPushButton* btnKHZL;
    QPushButton* btnWXKD;
    QPushButton* btnYJ; // 预检单
    QPushButton* btnXSCX;
    QPushButton* btnBF;
    QPushButton* btnSJBG; // 手机报工: the phones' address and the technicians' PINs
    QPushButton* btnTX;
    QPushButton* btnXS; // 销售单, beside 库存管理: parts sold over the counter
    QPushButton* btnYYDJ; // 预约登记, beside 客户提醒
    QPushButton* btnKC; // 库存管理
    QPushButton* btnHYK; // 会员卡
    QPushButton* btnBB; // 统计报表: the reports and the import, from its menu
    QPushButton* btnKB; // 车间看板
    QPushButton* btnBG; // 扫码报工
    QMenu* pmBB;
    QAction* actYYBB; // 营业报表
    QAction* actZLBB; // 应收账龄
    QAction* actTCBB; // 技师提成
    QAction* actXLBB = nullptr; // 技师效率
    QAction* actFXBB = nullptr; // 返修统计
    QAction* actMLBB; // 毛利分析
    QAction* actDR; // 数据导入
    QPushButton* btnYH; // 用户权限
    QPushButton* btnRZ; // 操作日志
    QPushButton* btnQHYH; // 切换用户
    QPushButton* btnXTCSH;
    QPushButton* btnTC;
    QLabel* cxLabel1;
    QToolButton* btnBZ; // 帮助, with its menu
    QMenu* pmBZ;
    QAction* actZDXX; // 导出诊断信息
    QLabel* lblUser; // who is signed in
    QLabel* lblTX; // vehicles due and not called yet, refreshed whenever the menu comes back
    QLabel* lblFirstDay; // the first steps on a new shop, until its name is set under 公司设置
    QLabel* lblJR = nullptr; // the day at a glance, where the picture was once the window is up
    // Reads the day at a glance again (the cars in the shop, today's orders and takings, reminders,
    // parts below safety stock).
    void refreshGlance();

    void btnGSClick();
    void btnYGClick();
    void btnFKFSClick();
    void btnPJDWClick();
    void btnFWXMClick();
    void btnKHZLClick();
    void btnWXKDClick();
    void btnYJClick();
    void btnXSCXClick();
    void btnBFClick();
    void btnTXClick();
    void btnKBClick();
    void btnBGClick();
    void btnKCClick();
    void btnHYKClick();
    void actYYBBClick();
    void actZLBBClick();
    void actTCBBClick();
    void actMLBBClick();
    void actDRClick();
    void showDueNotice();
    void showFirstSteps();
    void btnXTCSHClick();
    void btnYHClick();
    void btnRZClick();
    void btnQHYHClick();
    // 帮助 → 导出诊断信息: a zip of the log and the versions, where the user chooses.
    void actZDXXClick();
    // Tests answer the file dialog: the path chosen for `suggested`, empty for 取消.
    using PathAsker = std::function<QString(QWidget* parent, const QString& suggested)>;
    static void setDiagnosticsPathAsker(PathAsker asker);
    // Shows who is signed in and enables what their role may use.
    void applySession();

signals:
    // Once, just after the window is first painted: work that reads the database waits for it, so the
    // front desk sees the menu at once.
    void firstShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FormCreate();
    void centre();

    TfrmDataM* m_dm;
    bool m_painted = false;
    QTimer* m_glanceTimer = nullptr;
    qint64 m_glanceCount = -2;
    int m_glanceTicks = 0;
};
