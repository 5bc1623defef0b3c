#include "UiSupport.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "ui/GridFooter.h"
#include "ui/uDataM.h"
#include "core/uSys.h"
#include "masterdata/uXM.h"
#include "orders/uWX.h"
#include "orders/uWXDPrint.h"
#include "orders/uXZCL.h"
#include "orders/uXZKH.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/Settings.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace
{

void seed()
{
    sqlExec("INSERT INTO XM (XMBH, XMMC, JC, PYJM, GG, DWBH, SJ, XMLX) VALUES "
            "('A001', '机油', '机油', 'JY', '5W-30', '00001', 450000, '配件'),"
            "('B002', '汽车清洗', '清洗', 'QCQX', NULL, '00005', 300000, '服务'),"
            "('C003', 'qc专用刷', '刷', 'qczys', NULL, '00001', 100000, '配件'),"
            "('D_04', '轮胎50%', '轮胎', 'LT', NULL, '00001', 4000000, '配件')");
    for (const char* part : { "A001", "C003", "D_04" })
        stockUp(QString::fromLatin1(part), 100);
    sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('00001', '张师傅'), ('00002', '李师傅')");
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生'), ('00002', '李女士')");
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '京A11111'), ('00001', '00002', '京A22222'),"
            " ('00002', '00003', '沪B33333')");
}

// An order of the customer 00001 with two lines (2 x 50 and 1 x 80).
void addOrder(const QString& zdbh, const QString& skzt = "1")
{
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, HJJE, SKZT) VALUES (?, '2021-01-28', "
            "'2021-01-28 09:00:00', '00001', '00002', 1800000, ?)",
        { zdbh, skzt });
    sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE, FWRY) VALUES (?, 'A001', 200, 500000, 1000000, '00001'),"
            " (?, 'B002', 100, 800000, 800000, '00002')",
        { zdbh, zdbh });
}

QString enabledButtons(TfrmWX& w)
{
    QStringList on;
    for (QToolButton* b : { w.BtnFirst, w.BtnPrior, w.BtnNext, w.BtnLast, w.BtnAdd, w.BtnEdit, w.BtnDelete, w.BtnSave,
             w.BtnCancel, w.BtnPrint, w.BtnClose })
        if (b->isEnabled())
            on << b->text().remove('&').left(2);
    return on.join(' ');
}

// The editor as the main menu opens it, with the data module of the program.
struct Editor {
    explicit Editor(const QString& zdbh = {})
    {
        gZDBH = zdbh;
        w = std::make_unique<TfrmWX>(dm);
    }
    void show()
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    TfrmDataM dm;
    std::unique_ptr<TfrmWX> w;
};

} // namespace

class TestOrdersEditor : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30))); }
    void cleanup()
    {
        Clock::setFixed({});
        gZDBH.clear();
        SetPrintHandler({});
    }

    void layoutAndCaptions()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        Editor e;
        TfrmWX& w = *e.w;
        QCOMPARE(w.windowTitle(), QString("维修开单"));
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        QStringList captions;
        for (QToolButton* b : { w.BtnFirst, w.BtnPrior, w.BtnNext, w.BtnLast, w.BtnAdd, w.BtnEdit, w.BtnDelete,
                 w.BtnSave, w.BtnCancel, w.BtnPrint, w.BtnClose })
            captions << b->text();
        QCOMPARE(captions.join(' '),
            QString("首条&F 上条&P 下条&N 尾条&L 新增&A 修改&E 删除&D 保存&S 取消&C 打印&R 退出&X"));
        QCOMPARE(w.BtnPrint->toolTip(), QString("打印R"));
        QStringList menu;
        for (QAction* a : w.pmPrint->actions())
            menu << a->objectName() + ":" + a->text();
        QCOMPARE(menu, QStringList({ "dxbrPrint:打印", "dxbrPreview:预览", "dxbrDesign:设计" }));

        // Shown columns in order, with their captions; the footer counts lines and sums amounts.
        QStringList shown;
        const QHeaderView* h = w.cxGrid1->horizontalHeader();
        for (int v = 0; v < h->count(); ++v)
            if (!h->isSectionHidden(h->logicalIndex(v)))
                shown << w.qryWXL->model()->headerData(h->logicalIndex(v), Qt::Horizontal).toString();
        QCOMPARE(shown.join(' '), QString("项目编号 项目名称 规格 单位 数量 单价 金额 折扣率 服务人员 备注 项目类型"));
        // The lines are read with every column they store, or a save would drop what it did not read.
        for (const QString& column : Store::columnNames("WXL"))
            QVERIFY2(w.qryWXL->fieldIndex(column) >= 0, qPrintable(column));
        auto shownAt = [&](int row, const char* field) {
            return w.cxGrid1->model()->index(row, w.qryWXL->fieldIndex(field)).data().toString();
        };
        QCOMPARE(shownAt(0, "XMMC") + shownAt(0, "GG") + shownAt(0, "DWMC") + shownAt(1, "XMLX"),
            QString("机油5W-30个服务"));
        QCOMPARE(shownAt(0, "JE"), QString("100.00"));
        QCOMPARE(w.cxGrid1->model()->rowCount(), 3); // two lines and the new-line row
        QCOMPARE(w.footer->text(w.qryWXL->fieldIndex("XMBH")), QString("2"));
        QCOMPARE(w.footer->text(w.qryWXL->fieldIndex("JE")), QString("180.00"));
        QCOMPARE(w.dbtxtHJJE->text(), QString("180.00"));
        QCOMPARE(w.cbbKHBH->text(), QString("王先生"));
        QCOMPARE(w.cbbCLBH->text(), QString("京A22222"));
        w.cbbCLBH->dropDown();
        QCOMPARE(w.cbbCLBH->rowCount(), 2); // the customer's vehicles only
        w.cbbCLBH->hideList();
        QCOMPARE(w.dbdtZDBH->text(), QString("WX_202101280001"));
        QCOMPARE(w.dbdtZDSJ->date(), QDate(2021, 1, 28));
    }

    void enablingByStatusAndSet_data()
    {
        QTest::addColumn<QString>("zdbh"); // handed over; empty: all orders
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("all, newest uncollected") << ""
                                                 << "1"
                                                 << "首条 上条 新增 修改 删除 打印 退出";
        QTest::newRow("all, newest with debt") << ""
                                               << "2"
                                               << "首条 上条 新增 删除 打印 退出";
        QTest::newRow("all, newest collected") << ""
                                               << "3"
                                               << "首条 上条 新增 删除 打印 退出";
        QTest::newRow("one order") << "WX_202101280002"
                                   << "1"
                                   << "新增 修改 删除 打印 退出";
        QTest::newRow("an order that is not there") << "WX_209901010001"
                                                    << "1"
                                                    << "新增 退出";
    }
    void enablingByStatusAndSet()
    {
        QFETCH(QString, zdbh);
        QFETCH(QString, status);
        QFETCH(QString, enabled);
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        addOrder("WX_202101280002", status);
        Editor e(zdbh);
        QCOMPARE(enabledButtons(*e.w), enabled);
        gZDBH = "changed later"; // read once, at opening
        if (e.w->BtnEdit->isEnabled()) {
            click(e.w->BtnEdit);
            QCOMPARE(enabledButtons(*e.w), QString("保存 取消"));
            QVERIFY(e.w->btnXZKH->isEnabled());
            QVERIFY(e.w->cbbKHBH->isEnabled());
        } else {
            e.w->btnEditClick(); // the lock holds even without the button
            QCOMPARE(e.w->qryWX->state(), DataSet::State::Browse);
            QVERIFY(!e.w->btnXZKH->isEnabled());
        }
    }

    // The editor holds the order shown, never the list of every order: each move reads one order by key,
    // over gaps left by orders deleted elsewhere, and the edges are found by the database.
    void keyedMovesAcrossDeletedOrders()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        for (const char* n : { "WX_202101280001", "WX_202101280002", "WX_202101280003", "WX_202101280004",
                 "WX_202101280005" })
            addOrder(n);
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_202101280003', 'C003', 100, 100000, 100000)");
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        auto shown = [&] { return w.qryWX->text("ZDBH").right(1) + QString::number(w.qryWX->rowCount()); };
        QCOMPARE(shown(), QString("51")); // the newest, alone
        QCOMPARE(w.qryWXL->rowCount(), 2);
        // Moving refills the lines in place: the grid is never reset.
        QAbstractItemModelTester tester(w.qryWXL->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(w.qryWXL->model(), &QAbstractItemModel::modelReset);
        QCOMPARE(enabledButtons(w), QString("首条 上条 新增 修改 删除 打印 退出"));
        // Another copy deletes the 4th and the 1st: prior steps over the gap, the edge moves.
        sqlExec("DELETE FROM WX WHERE ZDBH IN ('WX_202101280004', 'WX_202101280001')");
        click(w.BtnPrior);
        QCOMPARE(shown(), QString("31"));
        QCOMPARE(w.qryWXL->text("ZDBH"), QString("WX_202101280003"));
        QCOMPARE(w.cxGrid1->model()->rowCount(), 4); // three lines and the new-line row
        click(w.BtnPrior);
        QCOMPARE(shown(), QString("21"));
        QCOMPARE(enabledButtons(w), QString("下条 尾条 新增 修改 删除 打印 退出"));
        click(w.BtnNext);
        QCOMPARE(shown(), QString("31"));
        click(w.BtnLast);
        QCOMPARE(shown(), QString("51"));
        QVERIFY(!w.BtnNext->isEnabled() && !w.BtnLast->isEnabled());
        click(w.BtnFirst);
        QCOMPARE(shown(), QString("21"));
        // The order before is deleted elsewhere while shown: 上条 stays put.
        sqlExec("DELETE FROM WX WHERE ZDBH='WX_202101280003'");
        click(w.BtnNext);
        QCOMPARE(shown(), QString("51"));
        sqlExec("DELETE FROM WX WHERE ZDBH='WX_202101280002'");
        click(w.BtnPrior);
        QCOMPARE(shown(), QString("51"));
        QCOMPARE(rec.count(), 0);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(w.cxGrid1->model()->index(1, w.qryWXL->fieldIndex("XMBH")).data().toString(), QString("B002"));

        // 新增 then 取消 returns to the order shown, with its lines; a saved order joins the end.
        click(w.BtnAdd);
        QCOMPARE(w.qryWXL->rowCount(), 0);
        click(w.BtnCancel);
        QCOMPARE(shown(), QString("51"));
        QCOMPARE(w.qryWXL->rowCount(), 2);
        QCOMPARE(enabledButtons(w), QString("新增 修改 删除 打印 退出"));
        click(w.BtnAdd);
        QVERIFY(searchAndPick(w.cbbKHBH, "李女士"));
        resets.clear();
        click(w.BtnSave);
        QCOMPARE(w.qryWX->text("ZDBH"), QString("WX_202101290001"));
        QCOMPARE(resets.count(), 0); // numbered and saved without resetting the lines grid
        QCOMPARE(enabledButtons(w), QString("首条 上条 新增 修改 删除 打印 退出"));
        click(w.BtnPrior);
        QCOMPARE(shown(), QString("51"));
        QCOMPARE(enabledButtons(w), QString("下条 尾条 新增 修改 删除 打印 退出"));
    }

    // Opened on one order, the set is that order and those added in the window.
    // The status beside the number reads in its own colour.
    void statusInItsColour_data()
    {
        QTest::addColumn<QString>("skzt");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("uncollected") << "1" << "未收" << "#1f5fbf";
        QTest::newRow("owing") << "2" << "欠款" << "#c26a00";
        QTest::newRow("paid") << "3" << "已收" << "#1a7f37";
    }
    void statusInItsColour()
    {
        QFETCH(QString, skzt);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001", skzt);
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        QCOMPARE(w.lblSKZT->text(), text);
        const QImage badge = w.lblSKZT->grab().toImage();
        QCOMPARE(badge.pixelColor(3, badge.height() / 2).name(), colour);
    }

    void oneOrderSetGrowsByAdditions()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        addOrder("WX_202101280002");
        Editor e("WX_202101280001");
        e.show();
        TfrmWX& w = *e.w;
        QCOMPARE(enabledButtons(w), QString("新增 修改 删除 打印 退出"));
        click(w.BtnAdd);
        QVERIFY(searchAndPick(w.cbbKHBH, "李女士"));
        click(w.BtnSave);
        QCOMPARE(enabledButtons(w), QString("首条 上条 新增 修改 删除 打印 退出"));
        click(w.BtnPrior);
        QCOMPARE(w.qryWX->text("ZDBH"), QString("WX_202101280001")); // not the order between
        QCOMPARE(enabledButtons(w), QString("下条 尾条 新增 修改 删除 打印 退出"));
        rec.answer(true);
        click(w.BtnDelete);
        QCOMPARE(rec.take(), QStringList({ "确实删除该数据？" }));
        QCOMPARE(w.qryWX->text("ZDBH"), QString("WX_202101290001"));
        QCOMPARE(enabledButtons(w), QString("新增 修改 删除 打印 退出"));
    }

    void numberingAndNewOrder()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        click(w.BtnAdd);
        QCOMPARE(w.qryWX->state(), DataSet::State::Insert);
        QCOMPARE(w.qryWX->text("ZDBH"), QString("WX_202101290001"));
        QCOMPARE(w.qryWX->text("ZDRQ"), QString("2021-01-29"));
        QCOMPARE(w.qryWX->text("ZDSJ"), QString("2021-01-29 10:30:00"));
        QCOMPARE(w.qryWX->text("SKZT"), QString("1"));
        QCOMPARE(focusName(), QString("cbbKHBH"));
        QCOMPARE(w.qryWXL->rowCount(), 0); // a new order starts without lines
        w.cbbCLBH->dropDown();
        QCOMPARE(w.cbbCLBH->rowCount(), 0); // and without vehicles until a customer is chosen
        QCOMPARE(enabledButtons(w), QString("保存 取消"));

        // Saving without a customer is refused; a cancelled addition uses no number.
        click(w.BtnSave);
        QCOMPARE(rec.takeOne(), QString("客户名称不能为空值"));
        QCOMPARE(focusName(), QString("cbbKHBH"));
        click(w.BtnCancel);
        QCOMPARE(w.qryWX->text("ZDBH"), QString("WX_202101280001"));
        QCOMPARE(w.qryWXL->rowCount(), 2);
        click(w.BtnAdd);
        QCOMPARE(w.qryWX->text("ZDBH"), QString("WX_202101290001"));
        QVERIFY(searchAndPick(w.cbbKHBH, "王先生"));
        QCOMPARE(w.qryWX->text("KHBH"), QString("00001"));
        QCOMPARE(focusName(), QString("cbbCLBH")); // two vehicles: the plate is asked for next
        typeText(w.dbedtBZ, "客户's 车");
        click(w.BtnSave);
        QCOMPARE(w.qryWX->state(), DataSet::State::Browse);
        QCOMPARE(sqlValue("SELECT KHBH || BZ || SKZT || ZDRQ FROM WX WHERE ZDBH='WX_202101290001'").toString(),
            QString("00001客户's 车12021-01-29"));
        QVERIFY(sqlValue("SELECT HJJE IS NULL FROM WX WHERE ZDBH='WX_202101290001'").toBool()); // no lines
        click(w.BtnAdd);
        QCOMPARE(w.qryWX->text("ZDBH"), QString("WX_202101290002"));
        click(w.BtnCancel);
        Clock::setFixed(QDateTime(QDate(2021, 1, 30), QTime(8, 0)));
        click(w.BtnAdd);
        QCOMPARE(w.qryWX->text("ZDBH"), QString("WX_202101300001")); // each day starts again
        click(w.BtnCancel);
        QCOMPARE(enabledButtons(w), QString("首条 上条 新增 修改 删除 打印 退出"));
    }

    void linesByKeyboardWithAmountsAndTotal()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        QAbstractItemModelTester tester(w.qryWXL->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(enabledButtons(w), QString("新增 退出"));
        click(w.BtnAdd);
        QVERIFY(searchAndPick(w.cbbKHBH, "王先生"));
        // Enter walks the header to the grid, where it stays.
        w.dbedtGZMS->setFocus(); // the last box of the header
        enter();
        QCOMPARE(focusName(), QString("edtXMBH")); // the first line\'s item cell, open
        QCOMPARE(w.cxGrid1->currentIndex().row(), 0); // the new-line row
        QCOMPARE(w.cxGrid1->currentIndex().column(), w.qryWXL->fieldIndex("XMBH"));

        keys("A001");
        enter(); // picked from the list: the line is added, the cursor goes to 数量
        QTRY_COMPARE(focusName(), QString("edtSL"));
        QCOMPARE(w.qryWXL->state(), DataSet::State::Insert);
        QCOMPARE(w.qryWXL->text("ZDBH"), QString("WX_202101290001"));
        QCOMPARE(w.qryWXL->text("XMMC"), QString("机油"));
        QCOMPARE(focusName(), QString("edtSL"));
        keys("2");
        enter();
        keys("50");
        enter();
        QCOMPARE(w.qryWXL->money("JE").toPlain(), QString("100"));
        QCOMPARE(focusName(), QString("edtJE"));
        enter();
        keys("0.9");
        enter();
        QCOMPARE(w.qryWXL->money("JE").toPlain(), QString("90"));
        QCOMPARE(focusName(), QString("cbbFWRY"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        enter();
        QCOMPARE(w.qryWXL->text("FWRY"), QString("00001"));
        keys("it's");
        enter(); // from the last cell of the line to the first of the next
        QCOMPARE(w.qryWXL->state(), DataSet::State::Browse);
        QCOMPARE(w.cxGrid1->currentIndex().row(), 1);
        QCOMPARE(w.cxGrid1->currentIndex().column(), w.qryWXL->fieldIndex("XMBH"));
        QCOMPARE(w.qryWX->money("HJJE").toPlain(), QString("90"));
        QCOMPARE(w.dbtxtHJJE->text(), QString("90.00"));
        QCOMPARE(w.footer->text(w.qryWXL->fieldIndex("XMBH")), QString("1"));
        QCOMPARE(w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex("FWRY")).data().toString(), QString("00001"));

        // Changing the quantity multiplies again without the rate: 150, not 135.
        w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex("SL")));
        keys("3");
        enter();
        QCOMPARE(w.qryWXL->money("JE").toPlain(), QString("150"));
        // A second line, then the header total covers both.
        w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(1, w.qryWXL->fieldIndex("XMBH")));
        keys("B002");
        enter();
        keys("1");
        enter();
        keys("0.005"); // half a fen: the amount is whole fen, as it is paid
        enter();
        QCOMPARE(w.qryWXL->money("JE").toPlain(), QString("0.01"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // leaves the cell editor
        QTest::keyClick(w.cxGrid1, Qt::Key_Up); // posts the line
        QCOMPARE(w.qryWX->money("HJJE").toPlain(), QString("150.01"));
        QCOMPARE(w.footer->text(w.qryWXL->fieldIndex("JE")), QString("150.01"));

        // F5 inside the grid asks to close, and the close guard keeps the order being edited; Esc does nothing.
        QTest::keyClick(w.cxGrid1, Qt::Key_F5);
        QCOMPARE(rec.takeOne(), QString("数据正在编辑状态,不能退出!"));
        QTest::keyClick(w.cxGrid1, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QSignalSpy resets(w.cxGrid1->model(), &QAbstractItemModel::modelReset);
        click(w.BtnSave);
        QCOMPARE(sqlValue("SELECT group_concat(XMBH || ':' || SL || ':' || DJ || ':' || JE || ':' || COALESCE(ZKL, '') "
                          "|| ':' || COALESCE(FWRY, '') || ':' || COALESCE(BZ, ''), ',') FROM "
                          "(SELECT * FROM WXL WHERE ZDBH='WX_202101290001' ORDER BY ID)")
                     .toString(),
            QString("A001:300:500000:1500000:900000000000000:00001:it's,B002:100:50:100:::"));
        QCOMPARE(sqlValue("SELECT HJJE FROM WX").toLongLong(), 1500100);
        QCOMPARE(w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex("JE")).data().toString(), QString("150.00"));
        QCOMPARE(resets.count(), 0); // numbered and saved: the grid keeps its rows
        QCOMPARE(rec.take(), QStringList());
        // Closed by F5 once saved.
        w.dbedtBZ->setFocus();
        QTest::keyClick(w.dbedtBZ, Qt::Key_F5);
        QVERIFY(!w.isVisible());
    }

    // A new shop's editor says where items and customers come from; the hints go once there are some.
    void emptyListsSayWhatToDo()
    {
        MessageRecorder rec;
        TempDatabase db;
        {
            Editor e;
            e.show();
            TfrmWX& w = *e.w;
            FIND(QLabel, hint, &w, "lblHint");
            QVERIFY(hint->isVisible());
            QCOMPARE(hint->text(), QString("请先添加收费项目（主窗口“收费项目”）；还没有客户：开单时点“添加客户”"));
            QCOMPARE(w.cbbKHBH->placeholderText(), QString("还没有客户，请点“添加客户”"));
            click(w.BtnAdd);
            w.cxGrid1->setFocus();
            w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex("XMBH")));
            QTest::keyClick(w.cxGrid1, Qt::Key_F2);
            QTRY_COMPARE(focusName(), QString("edtXMBH"));
            QCOMPARE(qobject_cast<QLineEdit*>(QApplication::focusWidget())->placeholderText(), QString("请先添加收费项目"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            click(w.BtnCancel);
        }
        seed();
        Editor e;
        e.show();
        QVERIFY(!e.w->findChild<QLabel*>("lblHint")->isVisible());
    }

    // The shop's first customer, added from the order: the hint goes at once, and the plate typed by an
    // input method is stored in the one form.
    void firstCustomerEndsItsHint()
    {
        MessageRecorder rec;
        TempDatabase db;
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        FIND(QLabel, hint, &w, "lblHint");
        QVERIFY(hint->text().contains("还没有客户"));
        click(w.BtnAdd);
        whenShown<TfrmXZKH>([](TfrmXZKH* k) {
            typeText(k->dtKHMC, "赵六");
            whenShown<TfrmXZCL>([](TfrmXZCL* c) {
                typeText(c->dtCPHM, "粤c５５５ ５５");
                c->btn1Click();
            });
            k->btn1Click();
        });
        QTest::mouseClick(w.btnXZKH, Qt::LeftButton);
        QCOMPARE(w.cbbCLBH->text(), QString("粤C55555"));
        QCOMPARE(sqlValue("SELECT CPHM FROM CL").toString(), QString("粤C55555"));
        QVERIFY2(!hint->text().contains("还没有客户"), qPrintable(hint->text()));
        QCOMPARE(w.cbbKHBH->placeholderText(), QString("名称、拼音、电话或车牌"));
        click(w.BtnCancel);
    }

    // 合计金额 shows what the footer shows after every cell taken, not one line late; and the first key
    // typed right after clicking a new order's item cell is kept.
    void totalFollowsEachCellAndFirstKeyIsKept()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, XMLX) VALUES ('78', '补胎', '00001', '服务')");
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        click(w.BtnAdd);
        QVERIFY(searchAndPick(w.cbbKHBH, "王先生"));
        const int item = w.qryWXL->fieldIndex("XMBH");
        // The new-line row's item cell is current: a click on it, then keys at once.
        w.cxGrid1->setFocus();
        w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(0, item));
        clickCell(w.cxGrid1, 0, item);
        keys("78");
        QTRY_VERIFY(w.cxGrid1->findChild<QLineEdit*>("edtXMBH"));
        QCOMPARE(w.cxGrid1->findChild<QLineEdit*>("edtXMBH")->text(), QString("78"));
        enter();
        QTRY_COMPARE(focusName(), QString("edtSL"));
        QCOMPARE(w.qryWXL->text("XMBH"), QString("78"));

        const auto footerTotal = [&] { return w.footer->text(w.qryWXL->fieldIndex("JE")); };
        const QList<QPair<QString, QString>> steps = {
            { "SL", "3" }, // no price yet: nothing to add up
            { "DJ", "25.5" }, // 76.50
            { "JE", "70" }, // typed over
            { "ZKL", "0.5" }, // 3 x 25.5 x 0.5
        };
        const QStringList shown = { "0.00", "76.50", "70.00", "38.25" };
        for (int i = 0; i < steps.size(); ++i) {
            w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex(steps[i].first)));
            keys(steps[i].second);
            enter();
            QCOMPARE(w.qryWXL->state(), DataSet::State::Insert); // the line is still being entered
            QCOMPARE(footerTotal(), shown[i]);
            QCOMPARE(w.dbtxtHJJE->text(), footerTotal());
        }
        click(w.BtnSave);
        QCOMPARE(rec.take(), QStringList());
        QCOMPARE(sqlValue("SELECT HJJE FROM WX").toLongLong(), 382500);
    }

    // A chosen item brings its price for one of it; litres and fen, typed in full width too, are exact.
    void linesFillThemselves()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        {
            Editor e;
            e.show();
            TfrmWX& w = *e.w;
            click(w.BtnAdd);
            QVERIFY(searchAndPick(w.cbbKHBH, "王先生"));
            w.cxGrid1->setFocus();
            keys("A001");
            enter();
            QTRY_COMPARE(focusName(), QString("edtSL"));
            const auto cell = [&](const char* field) {
                return w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex(field)).data().toString();
            };
            QCOMPARE(static_cast<QLineEdit*>(QApplication::focusWidget())->text(), QString("1"));
            QCOMPARE(cell("DJ"), QString("45.00"));
            QCOMPARE(cell("JE"), QString("45.00"));
            keys("１．５"); // an input method's full-width digits and point
            enter();
            QCOMPARE(cell("SL"), QString("1.5"));
            QCOMPARE(cell("JE"), QString("67.50"));
            keys("３９８。５"); // the price stays editable
            enter();
            QCOMPARE(cell("JE"), QString("597.75"));
            click(w.BtnSave);
            QCOMPARE(rec.take(), QStringList());
            QCOMPARE(sqlValue("SELECT SL || ':' || DJ || ':' || JE FROM WXL").toString(), QString("150:3985000:5977500"));
            QCOMPARE(sqlValue("SELECT HJJE FROM WX").toLongLong(), 5977500);
        }
        {
            // Turned off in KVSet.ini: the price is typed, the quantity still starts at 1.
            QSettings(Store::settingsPath(), QSettings::IniFormat).setValue("KV/DJ", "0");
            Editor e;
            e.show();
            TfrmWX& w = *e.w;
            click(w.BtnEdit);
            w.cxGrid1->setFocus();
            w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(1, w.qryWXL->fieldIndex("XMBH")));
            keys("B002");
            enter();
            QTRY_COMPARE(focusName(), QString("edtSL"));
            QCOMPARE(w.qryWXL->value("SL").toLongLong(), 100);
            QVERIFY(w.qryWXL->value("DJ").isNull());
            keys("2.255"); // a third decimal is not a quantity: kept as typed, and said so
            enter();
            QTRY_COMPARE(rec.count(), 1);
            QCOMPARE(rec.takeOne(), QString("数量必须是不小于0的数字，最多两位小数"));
            QCOMPARE(w.cxGrid1->model()->index(1, w.qryWXL->fieldIndex("SL")).data().toString(), QString("2.255"));
        }
    }

    void badCellInputIsKeptAndRefused()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        click(w.BtnAdd);
        QVERIFY(searchAndPick(w.cbbKHBH, "王先生"));
        w.cxGrid1->setFocus();
        keys("ZZZ");
        enter();
        QTRY_COMPARE(rec.count(), 1);
        QCOMPARE(rec.takeOne(), QString("项目编号“ZZZ”不存在"));
        QCOMPARE(w.qryWXL->text("XMMC") + w.qryWXL->text("XMLX"), QString()); // an unknown code shows no item
        keys("abc");
        enter();
        QTRY_COMPARE(rec.count(), 1);
        QCOMPARE(rec.takeOne(), QString("数量必须是不小于0的数字，最多两位小数"));
        QCOMPARE(w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex("SL")).data().toString(), QString("abc"));
        keys("50");
        enter();
        QVERIFY(w.qryWXL->value("JE").isNull()); // no amount from a quantity that is not a number
        enter();
        keys("1.5");
        enter();
        QTRY_COMPARE(rec.count(), 1);
        QCOMPARE(rec.takeOne(), QString("折扣率必须是0到1之间的数字"));

        // Saving names the first problem and puts the cursor on it; nothing is written.
        click(w.BtnSave);
        QCOMPARE(rec.take(), QStringList({ "第1行：项目编号“ZZZ”不存在" }));
        QCOMPARE(w.cxGrid1->currentIndex().column(), w.qryWXL->fieldIndex("XMBH"));
        QCOMPARE(focusName(), QString("cxGrid1"));
        keys("A001");
        enter();
        QTRY_COMPARE(focusName(), QString("edtSL"));
        QCOMPARE(w.qryWXL->text("XMMC") + w.qryWXL->text("XMLX"), QString("机油配件")); // the item's columns follow
        click(w.BtnSave);
        QCOMPARE(rec.takeOne(), QString("第1行：数量必须是不小于0的数字，最多两位小数"));
        QCOMPARE(w.cxGrid1->currentIndex().column(), w.qryWXL->fieldIndex("SL"));
        keys("99999999999"); // beyond a whole number of the column
        enter();
        QTRY_COMPARE(rec.count(), 1);
        QCOMPARE(rec.takeOne(), QString("数量必须是不小于0的数字，最多两位小数"));
        QCOMPARE(QueryCount("SELECT * FROM WX"), 0);
        QCOMPARE(w.qryWX->state(), DataSet::State::Insert);

        w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex("SL")));
        keys("2");
        enter();
        w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex("ZKL")));
        QTest::keyClick(keyTarget(), Qt::Key_F2);
        QCOMPARE(focusName(), QString("edtZKL"));
        QTest::keyClick(keyTarget(), Qt::Key_Backspace); // the text was selected on opening
        QCOMPARE(static_cast<QLineEdit*>(keyTarget())->text(), QString());
        enter(); // an emptied rate counts as 0
        QCOMPARE(w.qryWXL->money("JE").toPlain(), QString("0"));
        click(w.BtnSave);
        QCOMPARE(w.qryWX->state(), DataSet::State::Browse);
        QCOMPARE(sqlValue("SELECT JE FROM WXL").toLongLong(), 0);
    }

    void failedSaveWritesNothingAndKeepsInput()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        click(w.BtnAdd);
        QVERIFY(searchAndPick(w.cbbKHBH, "王先生"));
        typeText(w.dbedtBZ, "备注");
        w.cxGrid1->setFocus();
        keys("A001");
        enter();
        keys("2");
        enter();
        keys("50");
        enter();
        // The store refuses the order (a full disk).
        sqlRefuse("no_orders", "WX", "INSERT", "disk full");
        click(w.BtnSave);
        QCOMPARE(rec.takeOne(), QString("录入的资料有重复或无效,请检查!"));
        QCOMPARE(w.qryWX->state(), DataSet::State::Insert);
        QCOMPARE(w.dbedtBZ->text(), QString("备注"));
        QCOMPARE(w.qryWXL->rowCount(), 1);
        QCOMPARE(w.qryWXL->money("JE").toPlain(), QString("100"));
        QCOMPARE(QueryCount("SELECT * FROM WXL WHERE ZDBH='WX_202101290001'"), 0);
        QCOMPARE(QueryCount("SELECT * FROM WX WHERE KHBH='00001' AND ZDBH='WX_202101290001'"), 0);

        // The close guard holds, by F5 and by the close box.
        w.dbedtBZ->setFocus();
        QTest::keyClick(w.dbedtBZ, Qt::Key_F5);
        w.close();
        QVERIFY(w.isVisible());
        QCOMPARE(rec.take(), QStringList({ "数据正在编辑状态,不能退出!", "数据正在编辑状态,不能退出!" }));

        // The disk has room again: the same order now saves with everything typed.
        sqlDropRefusal("no_orders", "WX");
        click(w.BtnSave);
        QCOMPARE(w.qryWX->state(), DataSet::State::Browse);
        QCOMPARE(sqlValue("SELECT BZ || HJJE FROM WX WHERE ZDBH='WX_202101290001'").toString(), QString("备注1000000"));
        QCOMPARE(QueryCount("SELECT * FROM WXL WHERE ZDBH='WX_202101290001'"), 1);
    }

    // Another copy of the program collected the order while it was open here: saving the old header
    // would undo the collection, so it is refused and the collection stays.
    void orderCollectedMeanwhileIsNotOverwritten()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        click(w.BtnEdit);
        typeText(w.dbedtBZ, "改");
        sqlExec("UPDATE WX SET YSJE=1800000, YHJE=0, SSJE=1000000, QKJE=800000, SKZT='2'");
        sqlExec("INSERT INTO SK (SKBH, YDBH, SK, QK, SKLB) VALUES ('SK_202101290001', 'WX_202101280001', 1000000, "
                "800000, '1')");
        click(w.BtnSave);
        QCOMPARE(rec.take(), QStringList({ "此维修单已做过账款处理，不能修改！" }));
        QCOMPARE(w.qryWX->state(), DataSet::State::Edit);
        QCOMPARE(sqlValue("SELECT SKZT || ',' || SSJE || ',' || QKJE || ',' || COALESCE(BZ, '') FROM WX").toString(),
            QString("2,1000000,800000,"));
        click(w.BtnCancel);
        QCOMPARE(w.qryWX->state(), DataSet::State::Browse);
    }

    // Collected by another copy of the program while the deletion was being confirmed: the order and
    // its receipt stay.
    void orderCollectedDuringDeleteQuestionStays()
    {
        struct CollectingSink final : Messages::Sink {
            QStringList texts;
            void show(const QString&, const QString& text) override { texts << text; }
            bool confirm(const QString&, const QString& text) override
            {
                texts << text;
                sqlExec("UPDATE WX SET YSJE=1800000, SSJE=1800000, QKJE=0, SKZT='3'");
                sqlExec("INSERT INTO SK (SKBH, YDBH, SK, QK, SKLB) VALUES ('SK_202101290001', 'WX_202101280001', "
                        "1800000, 0, '1')");
                return true;
            }
        };
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        CollectingSink sink;
        Messages::Sink* before = Messages::sink();
        Messages::setSink(&sink);
        {
            Editor e;
            click(e.w->BtnDelete);
        }
        Messages::setSink(before);
        QCOMPARE(sink.texts, QStringList({ "确实删除该数据？", "此维修单已做过账款处理，不能删除！" }));
        QCOMPARE(QueryCount("SELECT * FROM WX"), 1);
        QCOMPARE(QueryCount("SELECT * FROM WXL"), 2);
    }

    void cancelDropsEveryLineChange()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        click(w.BtnEdit);
        w.cxGrid1->setFocus();
        w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex("SL")));
        keys("5");
        enter();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(w.cxGrid1, Qt::Key_Down); // line 1 posted into the cache
        QCOMPARE(w.qryWX->money("HJJE").toPlain(), QString("330"));
        QAbstractItemModelTester tester(w.cxGrid1->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(w.cxGrid1->model(), &QAbstractItemModel::modelReset);
        rec.answer(true);
        QTest::keyClick(w.cxGrid1, Qt::Key_Delete, Qt::ControlModifier); // line 2 deleted in the cache
        QCOMPARE(rec.take(), QStringList({ "确实删除该明细？" }));
        QCOMPARE(w.qryWXL->rowCount(), 1);
        QCOMPARE(resets.count(), 0); // only the deleted line leaves the grid
        QCOMPARE(w.cxGrid1->currentIndex().row(), 0); // on the line above, as the order has it
        QCOMPARE(w.qryWX->money("HJJE").toPlain(), QString("250"));
        QCOMPARE(w.dbtxtHJJE->text(), QString("250.00"));

        click(w.BtnCancel);
        QCOMPARE(w.qryWX->state(), DataSet::State::Browse);
        QCOMPARE(w.qryWXL->rowCount(), 2);
        QCOMPARE(w.qryWXL->value(0, "SL").toInt(), 200);
        QCOMPARE(w.qryWX->money("HJJE").toPlain(), QString("180"));
        QVERIFY(!w.qryWXL->hasPendingUpdates());
        // A later save of the same order sends nothing that was cancelled.
        click(w.BtnEdit);
        click(w.BtnSave);
        QCOMPARE(sqlValue("SELECT group_concat(SL, ',') FROM WXL").toString(), QString("200,100"));
        QCOMPARE(sqlValue("SELECT HJJE FROM WX").toLongLong(), 1800000);

        // Deleting every line sets the total to 0; lines cannot be deleted while browsing.
        QTest::keyClick(w.cxGrid1, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(w.qryWXL->rowCount(), 2);
        click(w.BtnEdit);
        w.cxGrid1->setFocus();
        for (int i = 0; i < 2; ++i) {
            w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex("XMBH")));
            rec.answer(true);
            QTest::keyClick(w.cxGrid1, Qt::Key_Delete, Qt::ControlModifier);
        }
        QCOMPARE(w.qryWXL->rowCount(), 0);
        QCOMPARE(rec.take(), QStringList({ "确实删除该明细？", "确实删除该明细？" }));
        click(w.BtnSave);
        QCOMPARE(sqlValue("SELECT HJJE FROM WX").toLongLong(), 0);
        QCOMPARE(QueryCount("SELECT * FROM WXL"), 0);
    }

    void deleteGuardAndDelete()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        addOrder("WX_202101280002");
        addOrder("WX_202101280003");
        sqlExec("INSERT INTO SK (SKBH, YDBH) VALUES ('SK_202101280001', 'WX_202101280003')");
        Editor e;
        TfrmWX& w = *e.w;
        click(w.BtnDelete);
        QCOMPARE(rec.take(), QStringList({ "此维修单已做过账款处理，不能删除！" })); // no question
        click(w.BtnPrior);
        rec.answer(false);
        click(w.BtnDelete);
        QCOMPARE(rec.titles(), QStringList({ "删除" }));
        QCOMPARE(rec.take(), QStringList({ "确实删除该数据？" }));
        QCOMPARE(QueryCount("SELECT * FROM WX"), 3);
        rec.answer(true);
        click(w.BtnDelete);
        QCOMPARE(rec.take(), QStringList({ "确实删除该数据？" }));
        QCOMPARE(QueryCount("SELECT * FROM WX WHERE ZDBH='WX_202101280002'"), 0);
        QCOMPARE(QueryCount("SELECT * FROM WXL WHERE ZDBH='WX_202101280002'"), 0);
        QCOMPARE(QueryCount("SELECT * FROM WXL"), 4);
        QCOMPARE(w.qryWX->text("ZDBH"), QString("WX_202101280003")); // the next order, with its lines
        QCOMPARE(w.qryWXL->rowCount(), 2);
        QCOMPARE(w.qryWXL->text("ZDBH"), QString("WX_202101280003"));

        // A receipts test that fails blocks the deletion too.
        click(w.BtnFirst);
        sqlExec("ALTER TABLE SK RENAME TO SK_OLD");
        click(w.BtnDelete);
        const QStringList shown = rec.take();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0].contains("SK"));
        QCOMPARE(shown[1], QString("无法确认此维修单是否已做过账款处理，不能删除！"));
        QCOMPARE(QueryCount("SELECT * FROM WX"), 2);
    }

    void vehiclesFollowTheCustomer()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        QCOMPARE(w.cbbCLBH->text(), QString("京A22222"));
        click(w.BtnEdit);
        // 李女士 has one vehicle: it takes the place of the other customer's.
        QVERIFY(searchAndPick(w.cbbKHBH, "李女士"));
        QCOMPARE(w.qryWX->text("KHBH"), QString("00002"));
        QCOMPARE(w.qryWX->text("CLBH"), QString("00003"));
        QCOMPARE(w.cbbCLBH->text(), QString("沪B33333"));
        click(w.BtnSave);
        QCOMPARE(sqlValue("SELECT KHBH || CLBH FROM WX").toString(), QString("0000200003"));
        // Back to 王先生, who has two: neither is chosen for the user, and hers does not stay.
        click(w.BtnEdit);
        QVERIFY(searchAndPick(w.cbbKHBH, "王先"));
        QCOMPARE(w.qryWX->text("KHBH"), QString("00001"));
        QVERIFY(w.qryWX->value("CLBH").isNull());
        QCOMPARE(focusName(), QString("cbbCLBH"));
        QVERIFY(searchAndPick(w.cbbCLBH, "222"));
        QCOMPARE(w.qryWX->text("CLBH"), QString("00002"));
        click(w.BtnSave);
        QCOMPARE(sqlValue("SELECT KHBH || CLBH FROM WX").toString(), QString("0000100002"));
        // A new order for her: her only vehicle is on it before anything else is typed.
        click(w.BtnAdd);
        QVERIFY(w.qryWX->value("CLBH").isNull());
        QVERIFY(searchAndPick(w.cbbKHBH, "李女士"));
        QCOMPARE(w.cbbCLBH->text(), QString("沪B33333"));
        QCOMPARE(focusName(), QString("dbedtBZ"));
        click(w.BtnSave);
        QCOMPARE(rec.take(), QStringList());
        QCOMPARE(sqlValue("SELECT KHBH || CLBH FROM WX WHERE ZDBH='WX_202101290001'").toString(), QString("0000200003"));
    }

    void itemDropDownFiltersAsTyped()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        ItemFilterModel* items = w.itemFilter;
        QCOMPARE(items->rowCount(), 0); // browsing reads no drop-down list
        click(w.BtnAdd);
        QCOMPARE(items->rowCount(), 4);
        QVERIFY(searchAndPick(w.cbbKHBH, "王先生"));
        w.cxGrid1->setFocus();

        // Each text: how many items stay (any column holding it literally, ignoring case).
        const QList<QPair<QString, int>> cases = {
            { "QC", 2 }, // 汽车清洗 by its initials, qc专用刷
            { "qc", 2 },
            { "jy", 1 }, // 机油 by its initials in small letters
            { "B", 1 }, // B002
            { "0", 4 }, // every code
            { "50%", 1 }, // 轮胎50%: "%" is a plain character
            { "5%", 0 },
            { "D_", 1 }, // D_04: "_" is a plain character
            { "A_0", 0 },
            { "xyz", 0 },
        };
        keys("Q");
        QWidget* editor = QApplication::focusWidget();
        QCOMPARE(editor->objectName(), QString("edtXMBH"));
        auto* edit = static_cast<QLineEdit*>(editor);
        QAbstractItemView* popup = edit->completer()->popup();
        QCOMPARE(popup->objectName(), QString("cxGrid1DBTableView3"));
        QTRY_VERIFY(popup->isVisible());
        for (const auto& [typed, expected] : cases) {
            edit->clear();
            keys(typed);
            QVERIFY(items->isFiltering());
            QCOMPARE(items->rowCount(), expected);
        }
        // The list shows the hidden short name's column only as data; the footer counts the items shown.
        edit->clear();
        keys("A");
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(items->rowCount(), 1);
        auto* count = popup->findChild<GridFooter*>("cxGrid1DBTableView3Footer");
        QVERIFY(count);
        QCOMPARE(count->text(0), QString("1"));
        // Closing the list shows every item again.
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
        QTRY_COMPARE(items->rowCount(), 4);
        QVERIFY(!items->isFiltering());

        // Choosing from the list sets the code on the line.
        edit->clear();
        keys("清洗");
        QTRY_VERIFY(popup->isVisible());
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(w.qryWXL->text("XMBH"), QString("B002"));
        QCOMPARE(w.qryWXL->text("XMMC"), QString("汽车清洗"));
        // Its selling price becomes the unit price, for one of it.
        QCOMPARE(w.qryWXL->money("DJ").toPlain(), QString("30"));
        QCOMPARE(w.qryWXL->money("JE").toPlain(), QString("30"));
        QTRY_COMPARE(focusName(), QString("edtSL")); // and the cursor goes on
    }

    // The item box finds an item by any reading of its name, the likely reading's items first; the
    // technician's box picks an employee by the initials of the name, closed or open.
    void itemsAndTechniciansByTheirReadings()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        // 空调清洗 reads KTQX, and KDQX only by its other reading; 开单清洗 reads KDQX.
        for (const char* name : { "空调清洗", "开单清洗" })
            sqlExec("INSERT INTO XM (XMBH, XMMC, PYJM, PYQT, DWBH, SJ, XMLX) VALUES (?, ?, ?, ?, '00005', 100000, '服务')",
                { QString(name) == "空调清洗" ? "K001" : "K002", name, PinyinInitials(name, PinyinName::Thing),
                    PinyinOtherReadings(name, PinyinName::Thing) });
        for (const char* name : { "曾伟", "单雄" })
            sqlExec("INSERT INTO YG (YGBH, YGXM, PYJM) VALUES (?, ?, ?)",
                { QString(name) == "曾伟" ? "00003" : "00004", name, PinyinInitials(name, PinyinName::Person) });
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        click(w.BtnAdd);
        QVERIFY(searchAndPick(w.cbbKHBH, "王先生"));
        w.dbedtGZMS->setFocus();
        enter();
        QCOMPARE(focusName(), QString("edtXMBH"));
        auto* edit = static_cast<QLineEdit*>(QApplication::focusWidget());
        QAbstractItemView* popup = edit->completer()->popup();
        const auto listed = [&] {
            QStringList out;
            for (int r = 0; r < popup->model()->rowCount(); ++r)
                out << popup->model()->index(r, w.qryXM->fieldIndex("XMMC")).data().toString();
            return out;
        };
        keys("ktqx");
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(listed(), QStringList { "空调清洗" });
        edit->clear();
        keys("kdqx");
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(listed(), QStringList({ "开单清洗", "空调清洗" }));
        // The other readings are searched, never shown.
        auto* table = qobject_cast<QTableView*>(popup);
        QVERIFY(table && table->isColumnHidden(w.qryXM->fieldIndex("PYQT")));
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(w.qryWXL->text("XMMC"), QString("空调清洗"));
        QTRY_COMPARE(focusName(), QString("edtSL"));

        w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex("FWRY")));
        QTest::keyClick(w.cxGrid1, Qt::Key_F2);
        QTRY_COMPARE(focusName(), QString("cbbFWRY"));
        auto* who = static_cast<QComboBox*>(QApplication::focusWidget());
        keys("zw");
        QCOMPARE(who->currentText(), QString("曾伟"));
        // In the open list the keys go to the list, and Enter takes the one they found.
        QTest::keyClick(who, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(who->view()->isVisible());
        QTest::qWait(QApplication::keyboardInputInterval() + 50); // a new word, not zws
        keys("sx");
        QCOMPARE(who->view()->currentIndex().data().toString(), QString("单雄"));
        QTest::keyClick(who->view(), Qt::Key_Return);
        QTRY_VERIFY(!who->view()->isVisible());
        QCOMPARE(who->currentText(), QString("单雄"));
        enter();
        QCOMPARE(w.qryWXL->text("FWRY"), QString("00004"));
        QCOMPARE(rec.count(), 0);
    }

    // Text longer than its column is refused whole with the field's name, in the header and the lines.
    void tooLongTextIsRefusedNotCut()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        click(w.BtnEdit);
        const QString tooLong(256, QChar(u'长'));
        w.dbedtBZ->setFocus();
        typeText(w.dbedtBZ, tooLong);
        click(w.BtnSave);
        QCOMPARE(rec.take(), QStringList { "备注不能超过255个字符" });
        QCOMPARE(focusName(), QString("dbedtBZ"));
        QCOMPARE(w.dbedtBZ->text(), tooLong);
        w.dbedtBZ->clear();
        typeText(w.dbedtBZ, "ok");
        w.cxGrid1->setFocus();
        w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex("BZ")));
        keys(tooLong);
        enter();
        click(w.BtnSave);
        QCOMPARE(rec.take(), QStringList { "第1行：备注不能超过255个字符" });
        QCOMPARE(w.qryWX->state(), DataSet::State::Edit);
        QVERIFY(sqlValue("SELECT COUNT(*) FROM WXL WHERE BZ IS NOT NULL").toInt() == 0);
    }

    // A save that another PC's write holds up past the wait says so, and the order stays as typed.
    void lockedSaveSaysSo()
    {
        if (TempDatabase::onServer())
            QSKIP("made with SQLite's own means");
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        click(w.BtnEdit);
        typeText(w.dbedtBZ, "改");
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "holder");
            other.setDatabaseName(db.path());
            QVERIFY(other.open());
            QVERIFY(QSqlQuery(other).exec("BEGIN IMMEDIATE"));
            click(w.BtnSave);
            const QString shown = rec.takeOne();
            QVERIFY2(shown.startsWith(Store::causeText(Store::ErrorCause::Locked)), qPrintable(shown));
            QCOMPARE(w.qryWX->state(), DataSet::State::Edit);
            QSqlQuery(other).exec("ROLLBACK");
            other.close();
        }
        QSqlDatabase::removeDatabase("holder");
        click(w.BtnSave);
        QCOMPARE(rec.take(), QStringList());
        QCOMPARE(sqlValue("SELECT BZ FROM WX").toString(), QString("改"));
    }

    void quickCustomerAndVehicle()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        QVERIFY(!w.btnXZKH->isEnabled());
        click(w.BtnEdit);

        // Customer confirmed, vehicle left: nothing is written and the order is unchanged.
        whenShown<TfrmXZKH>([](TfrmXZKH* k) {
            QCOMPARE(k->dtKHBH->text(), QString("00003"));
            typeText(k->dtKHMC, "赵六");
            whenShown<TfrmXZCL>([](TfrmXZCL* c) { c->btnTCClick(); });
            k->btn1Click();
        });
        QTest::mouseClick(w.btnXZKH, Qt::LeftButton);
        QVERIFY(!gOK);
        QCOMPARE(QueryCount("SELECT * FROM KH"), 2);
        QCOMPARE(QueryCount("SELECT * FROM CL"), 3);
        QCOMPARE(w.qryWX->text("KHBH"), QString("00001"));

        // Both confirmed: customer and vehicle are written and put on the order, which stays in editing.
        whenShown<TfrmXZKH>([](TfrmXZKH* k) {
            QCOMPARE(k->dtKHBH->text(), QString("00003")); // the same code is offered again
            typeText(k->dtKHMC, "赵六");
            whenShown<TfrmXZCL>([](TfrmXZCL* c) {
                typeText(c->dtCPHM, "粤C55555");
                c->dtXCBY->setDate(QDate(2021, 7, 1));
                c->btn1Click();
            });
            k->btn1Click();
        });
        QTest::mouseClick(w.btnXZKH, Qt::LeftButton);
        QCOMPARE(sqlValue("SELECT KHMC FROM KH WHERE KHBH='00003'").toString(), QString("赵六"));
        QCOMPARE(sqlValue("SELECT KHBH || CPHM || XSLC || XCBY FROM CL WHERE CLBH='00004'").toString(),
            QString("00003粤C555550.02021-07-01"));
        QVERIFY(sqlValue("SELECT NJSJ IS NULL AND CXDQ IS NULL FROM CL WHERE CLBH='00004'").toBool());
        QCOMPARE(w.qryWX->state(), DataSet::State::Edit);
        QCOMPARE(w.cbbKHBH->text(), QString("赵六"));
        QCOMPARE(w.cbbCLBH->text(), QString("粤C55555"));
        // Cancelling the order keeps the new customer and vehicle.
        click(w.BtnCancel);
        QCOMPARE(w.qryWX->text("KHBH"), QString("00001"));
        QCOMPARE(QueryCount("SELECT * FROM KH WHERE KHBH='00003'"), 1);

        // The same customer again (name, no phone): taken when asked, with her only vehicle; nothing written.
        click(w.BtnEdit);
        whenShown<TfrmXZKH>([&rec](TfrmXZKH* k) {
            typeText(k->dtKHMC, "李女士");
            rec.answer(true);
            k->btn1Click();
        });
        click(w.btnXZKH);
        QCOMPARE(rec.take().size(), 1);
        QCOMPARE(w.qryWX->text("KHBH"), QString("00002"));
        QCOMPARE(w.qryWX->text("CLBH"), QString("00003"));
        QCOMPARE(QueryCount("SELECT * FROM KH"), 3);
        // A plate a vehicle has: that vehicle and its owner are taken, the customer typed is not entered.
        whenShown<TfrmXZKH>([&rec](TfrmXZKH* k) {
            typeText(k->dtKHMC, "钱七");
            whenShown<TfrmXZCL>([&rec](TfrmXZCL* c) {
                typeText(c->dtCPHM, "京a11111");
                rec.answer(true);
                c->btn1Click();
            });
            k->btn1Click();
        });
        click(w.btnXZKH);
        QCOMPARE(rec.take(), QStringList { "车牌号码 京A11111 已登记在客户 王先生（编号 00001）名下。\n\n按“确定”改用这辆车，按“取消”仍然新建。" });
        QCOMPARE(w.qryWX->text("KHBH"), QString("00001"));
        QCOMPARE(w.qryWX->text("CLBH"), QString("00001"));
        QCOMPARE(w.cbbCLBH->text(), QString("京A11111"));
        QCOMPARE(QueryCount("SELECT * FROM KH"), 3);
        QCOMPARE(QueryCount("SELECT * FROM CL"), 4);
        click(w.BtnCancel);
    }

    // An item the shop has not entered yet is added from the order, in the items screen opened over it,
    // and lands in the line with its price; cancelling that screen changes nothing.
    void newItemFromTheOrder()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        QVERIFY(!w.btnXZXM->isEnabled());
        click(w.BtnEdit);
        const int lines = w.qryWXL->rowCount();

        bool ran = false;
        whenShown<TfrmXM>([](TfrmXM* x) { click(x->BtnCancel); }, &ran);
        click(w.btnXZXM);
        QVERIFY(ran);
        QCOMPARE(w.qryWXL->rowCount(), lines);

        whenShown<TfrmXM>(
            [](TfrmXM* x) {
                QCOMPARE(x->list()->state(), DataSet::State::Insert); // straight to a new item
                typeText(x->dbdtXMBH, "E005");
                typeText(x->dbdtXMMC, "雨刮片");
                QTest::keyClick(x->cbbSHBH, Qt::Key_Down);
                typeText(x->dbdtSJ, "35.50");
                click(x->BtnSave);
                QCOMPARE(x->list()->state(), DataSet::State::Browse);
            },
            &ran);
        ran = false;
        click(w.btnXZXM);
        QVERIFY(ran);
        QCOMPARE(rec.take(), QStringList());
        QCOMPARE(w.qryWXL->rowCount(), lines + 1);
        QCOMPARE(w.qryWXL->text("XMBH"), QString("E005"));
        QCOMPARE(w.qryWXL->text("XMMC"), QString("雨刮片"));
        QCOMPARE(w.qryWXL->money("DJ"), Money::fromRaw(355000));
        QCOMPARE(w.qryWXL->money("JE"), Money::fromRaw(355000));
        QCOMPARE(focusName(), QString("cxGrid1"));
        rec.answer(true); // a new part has no stock yet
        click(w.BtnSave);
        QVERIFY(rec.takeOne().startsWith("库存不足"));
        QCOMPARE(sqlValue("SELECT SUM(JE) FROM WXL WHERE ZDBH='WX_202101280001'").toLongLong(), 1800000 + 355000);
    }

    void printMenu()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        QStringList prints;
        SetPrintHandler([&](const QString& zdbh, PrintMode mode) { prints << zdbh + "/" + printModeCode(mode); });
        Editor e;
        TfrmWX& w = *e.w;
        QCOMPARE(w.BtnPrint->popupMode(), QToolButton::InstantPopup);
        w.dxbrPrint->trigger();
        w.dxbrPreview->trigger();
        w.dxbrDesign->trigger();
        QCOMPARE(prints, QStringList({ "WX_202101280001/1", "WX_202101280001/2", "WX_202101280001/3" }));
    }

    void saveWithACellStillOpen()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        addOrder("WX_202101280001");
        Editor e;
        e.show();
        TfrmWX& w = *e.w;
        click(w.BtnEdit);
        w.cxGrid1->setFocus();
        w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(0, w.qryWXL->fieldIndex("SL")));
        keys("5");
        QCOMPARE(focusName(), QString("edtSL"));
        click(w.BtnSave);
        QCOMPARE(w.qryWX->state(), DataSet::State::Browse);
        QCOMPARE(sqlValue("SELECT SL FROM WXL WHERE XMBH='A001'").toInt(), 500);
        QCOMPARE(sqlValue("SELECT HJJE FROM WX").toLongLong(), 3300000);

        // The same with a new line whose remark is still being typed.
        click(w.BtnEdit);
        w.cxGrid1->setFocus();
        w.cxGrid1->setCurrentIndex(w.cxGrid1->model()->index(2, w.qryWXL->fieldIndex("XMBH")));
        keys("C003");
        enter();
        QTRY_COMPARE(focusName(), QString("edtSL"));
        keys("3");
        QTest::keyClick(keyTarget(), Qt::Key_Tab);
        keys("10");
        click(w.BtnSave);
        QCOMPARE(w.qryWX->state(), DataSet::State::Browse);
        QCOMPARE(sqlValue("SELECT SL || ':' || DJ || ':' || JE FROM WXL WHERE XMBH='C003'").toString(),
            QString("300:100000:300000"));
        QCOMPARE(sqlValue("SELECT HJJE FROM WX").toLongLong(), 3600000);
    }
};

QTEST_MAIN(TestOrdersEditor)
#include "test_orders_editor.moc"
