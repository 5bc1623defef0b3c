#include "TestSupport.h"
#include "core/Clock.h"
#include "core/Code128.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "orders/OrderLogic.h"
#include "orders/OrderSearch.h"
#include "reports/Commission.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "stock/PurchaseOrders.h"
#include "workshop/JobClock.h"
#include "workshop/PartsAwaited.h"
#include "workshop/Warranty.h"
#include "workshop/WorkStatus.h"

#include <QTest>

using namespace Workshop;
using Rights::Role;

namespace
{

// An order saved as the editor saves it: header and one line.
void saveOrder(const QString& zdbh, const QString& skzt = QStringLiteral("1"))
{
    DataSet header, lines;
    header.setTable("WX");
    lines.setTable("WXL");
    lines.setCachedUpdates(true);
    QVERIFY(OpenQuery(header, "SELECT * FROM WX WHERE ZDBH=?", { zdbh }));
    QVERIFY(OpenQuery(lines, "SELECT * FROM WXL WHERE ZDBH=?", { zdbh }));
    QVERIFY(header.append());
    header.setValue("ZDBH", zdbh);
    header.setValue("ZDRQ", "2026-03-01");
    header.setValue("KHBH", "00001");
    header.setValue("SKZT", skzt);
    header.setValue("GZMS", "刹车异响");
    QVERIFY(lines.append());
    lines.setValue("ZDBH", zdbh);
    lines.setValue("XMBH", "A");
    lines.setValue("SL", Quantity::fromUnits(1).toVariant());
    QVERIFY(lines.post());
    QVERIFY(Orders::SaveOrder(header, lines));
}

QString statusOf(const QString& zdbh)
{
    return sqlValue("SELECT GZZT FROM WX WHERE ZDBH=?", { zdbh }).toString();
}

} // namespace

class TestWorkshop : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        Rights::clearSession();
        Clock::setFixed(QDateTime());
    }

    // A line waiting for its part on a purchase order puts the car at 待料 naming what it waits for; each
    // part's arrival against its order takes its line off, and once none waits the car goes back to where
    // it was, counted for the boards. A line taken out of the order waits no more.
    void linesWaitForPartsOnOrder()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生')");
        sqlExec("INSERT INTO GYS (GYSBH, GYSMC) VALUES ('00001', '恒通配件')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, XMLX) VALUES ('P1', '机油滤清器', '00001', '配件'), "
                "('P2', '刹车片', '00001', '配件'), ('P3', '雨刮', '00001', '配件')");
        Rights::setSession("小王", Role::FrontDesk);
        QString dd1, dd2, dd3;
        QVERIFY(PurchaseOrders::createOrder("00001", { { "P1", 200, Money::fromUnits(20) } }, QString(), &dd1));
        QVERIFY(PurchaseOrders::createOrder("00001", { { "P2", 100, Money::fromUnits(80) }, { "P3", 100, Money::fromUnits(5) } },
            QString(), &dd2));
        DataSet header, lines;
        header.setTable("WX");
        header.setUnwrittenFields({ "GZZT", "DLBZ", "JCSJ" }); // as the editor: the workshop's to write
        lines.setTable("WXL");
        lines.setCachedUpdates(true);
        QVERIFY(OpenQuery(header, "SELECT * FROM WX WHERE ZDBH=?", { "WX_1" }));
        QVERIFY(OpenQuery(lines, "SELECT * FROM WXL WHERE ZDBH=? ORDER BY ID", { "WX_1" }));
        QVERIFY(header.append());
        header.setValue("ZDBH", "WX_1");
        header.setValue("ZDRQ", "2026-03-01");
        header.setValue("KHBH", "00001");
        header.setValue("SKZT", "1");
        for (const char* xmbh : { "P1", "P2", "P3" }) {
            QVERIFY(lines.append());
            lines.setValue("ZDBH", "WX_1");
            lines.setValue("XMBH", xmbh);
            lines.setValue("SL", Quantity::fromUnits(1).toVariant());
            QVERIFY(lines.post());
        }
        rec.answer(true); // the parts are not on the shelf yet
        QVERIFY(Orders::SaveOrder(header, lines));
        QVERIFY(rec.takeOne().endsWith("保存后库存将小于0，确定继续吗？"));
        QString why;
        QVERIFY(setStatus("WX_1", InRepair, QString(), &why));
        auto line = [](const char* xmbh) { return sqlValue("SELECT ID FROM WXL WHERE XMBH=?", { xmbh }).toLongLong(); };

        QVector<OpenPurchaseOrder> open;
        QVERIFY(ordersBringing("P2", &open, &why));
        QCOMPARE(open.size(), 1);
        QCOMPARE(open[0].ddbh, dd2);
        QCOMPARE(open[0].left, 100);
        QVERIFY(awaitPart("WX_1", line("P1"), dd1, &why));
        QCOMPARE(statusOf("WX_1"), WaitingParts);
        QVERIFY(awaitPart("WX_1", line("P2"), dd2, &why));
        QVERIFY(awaitPart("WX_1", line("P3"), dd2, &why));
        QCOMPARE(sqlValue("SELECT DLBZ FROM WX").toString(), QString("机油滤清器 %1，刹车片 %2，雨刮 %2").arg(dd1, dd2));
        // An order without the part, or one no longer to come, is refused.
        QVERIFY(!awaitPart("WX_1", line("P1"), dd2, &why));
        QCOMPARE(why, QString("采购订单 %1 没有订购 P1").arg(dd2));
        QVERIFY(PurchaseOrders::createOrder("00001", { { "P1", 100, Money::fromUnits(20) } }, QString(), &dd3));
        QVERIFY(PurchaseOrders::cancelOrder(dd3));
        QVERIFY(!awaitPart("WX_1", line("P1"), dd3, &why));
        QCOMPARE(why, QString("采购订单 %1 的状态是“作废”，不能再等它到货").arg(dd3));

        // Part of the first order comes: its line waits no more, the others still do.
        const qint64 counted = changeCount();
        QVERIFY(PurchaseOrders::receive(dd1, { { "P1", 100, Money::fromUnits(20), QString() } }));
        QCOMPARE(statusOf("WX_1"), WaitingParts);
        QCOMPARE(sqlValue("SELECT DLBZ FROM WX").toString(), QString("刹车片 %1，雨刮 %1").arg(dd2));
        QVERIFY(changeCount() > counted);
        // The wiper is taken out of the order; then the brake pads arrive: back to 维修中.
        QVERIFY(lines.reopen());
        QVERIFY(header.edit());
        lines.moveTo(2);
        QVERIFY(lines.remove());
        QVERIFY(Orders::SaveOrder(header, lines));
        QCOMPARE(sqlValue("SELECT DLBZ FROM WX").toString(), QString("刹车片 %1").arg(dd2));
        QVERIFY(PurchaseOrders::receive(dd2, { { "P2", 100, Money::fromUnits(80), QString() } }));
        QCOMPARE(statusOf("WX_1"), InRepair);
        QVERIFY(sqlValue("SELECT DLBZ FROM WX").isNull());
        QCOMPARE(sqlValue("SELECT QZT || ' → ' || GZZT FROM GZZTLS ORDER BY ID DESC LIMIT 1").toString(),
            QString("待料 → 维修中"));
        // Deleting the order takes its links along.
        QVERIFY(Orders::DeleteOrder(header));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXDL").toInt(), 0);
        rec.take();
    }

    // A purchase order cancelled takes its waiting links along in the cancellation: the car keeps waiting
    // for what else it awaits and, once nothing is, goes back to where it was, logged and counted.
    void cancelledPurchaseOrderReleasesLines()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生')");
        sqlExec("INSERT INTO GYS (GYSBH, GYSMC) VALUES ('00001', '恒通配件')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, XMLX) VALUES ('P1', '机油滤清器', '00001', '配件'), "
                "('P2', '刹车片', '00001', '配件')");
        Rights::setSession("小王", Role::FrontDesk);
        QString dd1, dd2;
        QVERIFY(PurchaseOrders::createOrder("00001", { { "P1", 100, Money::fromUnits(20) } }, QString(), &dd1));
        QVERIFY(PurchaseOrders::createOrder("00001", { { "P2", 100, Money::fromUnits(80) } }, QString(), &dd2));
        DataSet header, lines;
        header.setTable("WX");
        lines.setTable("WXL");
        lines.setCachedUpdates(true);
        QVERIFY(OpenQuery(header, "SELECT * FROM WX WHERE ZDBH=?", { "WX_1" }));
        QVERIFY(OpenQuery(lines, "SELECT * FROM WXL WHERE ZDBH=? ORDER BY ID", { "WX_1" }));
        QVERIFY(header.append());
        header.setValue("ZDBH", "WX_1");
        header.setValue("ZDRQ", "2026-03-01");
        header.setValue("KHBH", "00001");
        header.setValue("SKZT", "1");
        for (const char* xmbh : { "P1", "P2" }) {
            QVERIFY(lines.append());
            lines.setValue("ZDBH", "WX_1");
            lines.setValue("XMBH", xmbh);
            lines.setValue("SL", Quantity::fromUnits(1).toVariant());
            QVERIFY(lines.post());
        }
        rec.answer(true); // not on the shelf
        QVERIFY(Orders::SaveOrder(header, lines));
        rec.take();
        QString why;
        QVERIFY(setStatus("WX_1", Inspection, QString(), &why));
        auto line = [](const char* xmbh) { return sqlValue("SELECT ID FROM WXL WHERE XMBH=?", { xmbh }).toLongLong(); };
        QVERIFY(awaitPart("WX_1", line("P1"), dd1, &why));
        QVERIFY(awaitPart("WX_1", line("P2"), dd2, &why));

        QVERIFY(PurchaseOrders::cancelOrder(dd1));
        QCOMPARE(statusOf("WX_1"), WaitingParts);
        QCOMPARE(sqlValue("SELECT DLBZ FROM WX").toString(), QString("刹车片 %1").arg(dd2));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXDL WHERE DDBH=?", { dd1 }).toInt(), 0);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ WHERE CZ='工作状态' AND NR LIKE ?", { "%" + dd1 + " 作废%机油滤清器%" }).toInt(), 1);
        const qint64 counted = changeCount();
        QVERIFY(PurchaseOrders::cancelOrder(dd2));
        QCOMPARE(statusOf("WX_1"), Inspection);
        QVERIFY(sqlValue("SELECT DLBZ FROM WX").isNull());
        QVERIFY(changeCount() > counted);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXDL").toInt(), 0);
        QCOMPARE(sqlValue("SELECT ZT FROM CGDD WHERE DDBH=?", { dd2 }).toString(), PurchaseOrders::Cancelled);
        QVERIFY(rec.take().isEmpty());
    }

    // A new order is taken in; each move is kept with who and when, audited and counted; 待料 says what
    // for; 交车 of an unpaid order is asked about and sets the delivery time.
    void statusFlowIsKept()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '甲')");
        sqlExec("INSERT INTO XM (XMBH, XMMC) VALUES ('A', 'A')");
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        Rights::setSession("小王", Role::FrontDesk);
        const qint64 counted = changeCount();
        saveOrder("WX_202603010001");
        QCOMPARE(statusOf("WX_202603010001"), TakenIn);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM GZZTLS").toInt(), 1);
        QVERIFY(changeCount() > counted);

        QString why;
        QVERIFY(!setStatus("WX_202603010001", WaitingParts, "  ", &why));
        QCOMPARE(why, QString("请注明在等什么配件"));
        QVERIFY(!setStatus("WX_202603010001", "修好了", {}, &why));
        QCOMPARE(statusOf("WX_202603010001"), TakenIn);

        const qint64 before = changeCount();
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(10, 30)));
        QVERIFY2(setStatus("WX_202603010001", WaitingParts, "刹车片", &why), qPrintable(why));
        QCOMPARE(sqlValue("SELECT DLBZ FROM WX").toString(), QString("刹车片"));
        QCOMPARE(changeCount(), before + 1);
        QCOMPARE(sqlValue("SELECT QZT || '>' || GZZT || '|' || BDSJ || '|' || YHMC || '|' || BZ FROM GZZTLS "
                          "ORDER BY ID DESC LIMIT 1")
                     .toString(),
            QString("接车>待料|2026-03-01 10:30:00|小王|刹车片"));
        QCOMPARE(sqlValue("SELECT CZ || '|' || DX || '|' || NR FROM RZ WHERE CZ='工作状态'").toString(),
            QString("工作状态|维修单 WX_202603010001|接车 → 待料（刹车片）"));
        QVERIFY(setStatus("WX_202603010001", InRepair, "ignored", &why));
        QVERIFY(sqlValue("SELECT DLBZ FROM WX").isNull());

        // Not paid: asked; declined leaves it; agreed delivers with the time.
        rec.answer(false);
        QVERIFY(!setStatus("WX_202603010001", Delivered, {}, &why));
        QVERIFY(why.isEmpty());
        QVERIFY(rec.takeOne().contains("尚未结清"));
        QCOMPARE(statusOf("WX_202603010001"), InRepair);
        rec.answer(true);
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(17, 5)));
        QVERIFY(setStatus("WX_202603010001", Delivered, {}, &why));
        rec.take();
        QCOMPARE(sqlValue("SELECT JCSJ FROM WX").toString(), QString("2026-03-01 17:05:00"));

        // Back past 交车: the owner's alone, and the delivery time goes.
        QVERIFY(!setStatus("WX_202603010001", Finished, {}, &why));
        QCOMPARE(why, QString("维修单已交车，只有老板可以改回之前的状态"));
        Rights::setSession("老张", Role::Owner);
        QVERIFY(setStatus("WX_202603010001", Finished, {}, &why));
        QVERIFY(sqlValue("SELECT JCSJ FROM WX").isNull());
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM GZZTLS WHERE ZDBH='WX_202603010001'").toInt(), 5);

        // A paid order is delivered without a question; a technician may move cars too.
        saveOrder("WX_202603010002", "3");
        Rights::setSession("小李", Role::Technician);
        QVERIFY(setStatus("WX_202603010002", Delivered, {}, &why));

        // The finder lists the orders of a status typed whole.
        Orders::FinderQuery q;
        QVERIFY(Orders::MakeFinderQuery("交车", &q));
        DataSet found;
        QVERIFY(found.open(q.sql, q.params));
        QCOMPARE(found.rowCount(), 1);
        QCOMPARE(found.text("ZDBH"), QString("WX_202603010002"));
        QCOMPARE(found.text("GZZT"), Delivered);

        // Deleting an order takes its history with it.
        Rights::setSession("老张", Role::Owner);
        QVERIFY(OpenQuery(found, "SELECT * FROM WX WHERE ZDBH='WX_202603010002'"));
        found.setTable("WX");
        QVERIFY(Orders::DeleteOrder(found));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM GZZTLS WHERE ZDBH='WX_202603010002'").toInt(), 0);
    }

    // The symbol's length follows from its parts: quiet zones, start, characters, check, stop; only
    // printable ASCII is encoded. Whether it scans is checked with a reader on the printed sheet.
    void code128Symbol()
    {
        QCOMPARE(Code128::modules("WX_202103010001").size(), 10 + 11 * (15 + 2) + 13 + 10);
        QVERIFY(Code128::modules("").isEmpty());
        QVERIFY(Code128::modules("京A").isEmpty());
        QCOMPARE(Code128::employeeOfBadge(Code128::badgeCode("00007")), QString("00007"));
        QVERIFY(Code128::employeeOfBadge("WX_202103010001").isEmpty());
    }

    // Badge then order starts the clock (the car goes 维修中); the same again stops it with its seconds;
    // starting another order stops the open one; the clock goes to the technician's own line.
    void jobClockByScans()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '甲')");
        sqlExec("INSERT INTO XM (XMBH, XMMC) VALUES ('A', 'A')");
        sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('00001', '张师傅'), ('00002', '李师傅')");
        saveOrder("WX_202603010001");
        saveOrder("WX_202603010002");
        sqlExec("UPDATE WXL SET FWRY='00002' WHERE ZDBH='WX_202603010002'");
        const QVariant line2 = sqlValue("SELECT ID FROM WXL WHERE ZDBH='WX_202603010002'");
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        ScanState s;
        struct Case {
            const char* code;
            ScanAnswer::Kind kind;
            const char* text;
        };
        const Case cases[] = {
            { "WX_202603010001", ScanAnswer::Refused, "请先扫描工牌" },
            { "YG00009", ScanAnswer::Refused, "工牌 YG00009 不是本店员工" },
            { "hello", ScanAnswer::Refused, "“hello”既不是工牌也不是派工单" },
            { "YG00002", ScanAnswer::Badge, "李师傅：请扫描派工单" },
            { "wx_202603010001", ScanAnswer::Started, "李师傅 开始 WX_202603010001" },
        };
        for (const Case& c : cases) {
            const ScanAnswer a = scan(c.code, &s);
            QCOMPARE(a.kind, c.kind);
            QCOMPARE(a.text, QString::fromUtf8(c.text));
        }
        QCOMPARE(statusOf("WX_202603010001"), InRepair);
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(10, 45)));
        scan("YG00002", &s);
        QCOMPARE(scan("WX_202603010002", &s).text, QString("李师傅 开始 WX_202603010002（已停止 WX_202603010001）"));
        QCOMPARE(sqlValue("SELECT SC FROM BGJL WHERE ZDBH='WX_202603010001'").toLongLong(), 45 * 60);
        QCOMPARE(sqlValue("SELECT WXLID FROM BGJL WHERE ZDBH='WX_202603010002'"), line2);
        QVERIFY(sqlValue("SELECT WXLID FROM BGJL WHERE ZDBH='WX_202603010001'").isNull());
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(12, 15)));
        QCOMPARE(clockedHours("WX_202603010002"), 1.5); // still running: counted to now
        scan("YG00002", &s);
        QCOMPARE(scan("WX_202603010002", &s).kind, ScanAnswer::Stopped);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM BGJL WHERE JSSJ IS NULL").toInt(), 0);
        QCOMPARE(clockedHours("WX_202603010002"), 1.5);

        // Nobody clocks on a delivered car.
        rec.answer(true);
        QString why;
        QVERIFY(setStatus("WX_202603010001", Delivered, {}, &why));
        rec.take();
        scan("YG00001", &s);
        QCOMPARE(scan("WX_202603010001", &s).kind, ScanAnswer::Refused);
    }

    // The vehicle's earlier orders with an item still under warranty by days or kilometres (both: the first
    // to end) are offered; the comeback mark is kept and audited.
    void warrantyAndComebacks()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '甲')");
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '京A1')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, BXTS, BXLC) VALUES ('D', '刹车', 30, NULL), ('K', '变速箱', 90, 5000), "
                "('N', '洗车', NULL, NULL)");
        struct Past {
            const char* zdbh;
            const char* day;
            int km;
            const char* item;
        };
        for (const Past& p : { Past { "WX_1", "2026-02-20", 10000, "D" }, Past { "WX_2", "2026-01-01", 10000, "D" },
                 Past { "WX_3", "2026-01-01", 9000, "K" }, Past { "WX_4", "2026-01-01", 13000, "K" },
                 Past { "WX_5", "2026-02-25", 10000, "N" } }) {
            sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, CLBH, SKZT, JCLC, GZZT) VALUES (?, ?, '00001', '00001', '3', ?, '交车')",
                { p.zdbh, p.day, p.km });
            sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL) VALUES (?, ?, 100)", { p.zdbh, p.item });
        }
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, CLBH, SKZT, JCLC, GZZT) VALUES ('WX_9', '2026-03-10', '00001', '00001', "
                "'1', 15000, '接车')");
        QVector<WarrantyOrder> under;
        QString why;
        QVERIFY(ordersUnderWarranty("00001", "WX_9", QDate(2026, 3, 10), 15000, &under, &why));
        QStringList found;
        for (const WarrantyOrder& o : under)
            found << o.zdbh + ":" + o.items;
        // WX_2's 30 days are over; WX_3's 5000 km are (9000 + 5000 < 15000); WX_5's item has none.
        QCOMPARE(found, QStringList({ "WX_1:刹车", "WX_4:变速箱" }));
        QVERIFY(markComeback("WX_9", "WX_1", &why));
        QCOMPARE(sqlValue("SELECT FXDH FROM WX WHERE ZDBH='WX_9'").toString(), QString("WX_1"));
        QCOMPARE(sqlValue("SELECT NR FROM RZ WHERE CZ='返修'").toString(), QString("WX_1"));
        QVERIFY(!markComeback("WX_9", "WX_9", &why));
        QVERIFY(markComeback("WX_9", "", &why));
        QVERIFY(sqlValue("SELECT FXDH FROM WX WHERE ZDBH='WX_9'").isNull());
    }

    // Commission by labour hours: the rule's sum for each billed hour (the line's, else its item's), split
    // by the technicians' shares.
    void commissionByLabourHours()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('00001', '张'), ('00002', '李')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, XMLX, GS) VALUES ('S', '大保养', '服务', 200)");
        sqlExec("INSERT INTO TCGZ (XMBH, FS, DE) VALUES ('S', '工时', 150000)"); // 15.00 an hour
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, SKZT, GZZT) VALUES ('WX_1', '2026-03-01', '3', '交车')");
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, JE, FWRY, GS) VALUES ('WX_1', 'S', 100, 0, '00001', 250), "
                "('WX_1', 'S', 100, 0, '00002', NULL)");
        QVector<Commission::Part> parts;
        QString why;
        QVERIFY2(Commission::parts(QDate(2026, 3, 1), QDate(2026, 3, 31), &parts, &why), qPrintable(why));
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0).commission, M("37.50")); // 2.5 hours typed on the line
        QCOMPARE(parts.at(1).commission, M("30")); // the item's 2 hours
        QCOMPARE(parts.at(0).rule, QString("工时 15.00/工时"));
    }

    // A copy of the order open on another PC saves after the status moved: the status stays.
    void staleSaveKeepsTheStatus()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '甲')");
        sqlExec("INSERT INTO XM (XMBH, XMMC) VALUES ('A', 'A')");
        saveOrder("WX_202603010001");
        DataSet header, lines;
        header.setTable("WX");
        header.setUnwrittenFields({ "GZZT", "DLBZ", "JCSJ" });
        lines.setTable("WXL");
        lines.setCachedUpdates(true);
        QVERIFY(OpenQuery(header, "SELECT * FROM WX WHERE ZDBH='WX_202603010001'"));
        QVERIFY(OpenQuery(lines, "SELECT * FROM WXL WHERE ZDBH='WX_202603010001'"));
        QString why;
        QVERIFY(setStatus("WX_202603010001", Inspection, {}, &why));
        QVERIFY(header.edit());
        header.setValue("BZ", "改了备注");
        QVERIFY(Orders::SaveOrder(header, lines));
        QCOMPARE(statusOf("WX_202603010001"), Inspection);
        QCOMPARE(sqlValue("SELECT BZ FROM WX").toString(), QString("改了备注"));
    }

    // Orders of a file from before start as delivered once collection began, else as taken in.
    void olderFileStartsEveryOrderSomewhere()
    {
        SKIP_ON_SERVER("a server database starts at the version that brought the server");
        MessageRecorder rec;
        TempDatabase db;
        for (const QString& sql : olderVersionStatements(Store::WorkshopVersion - 1))
            sqlExec(sql);
        sqlExec("INSERT INTO WX (ZDBH, ZDRQ, SKZT) VALUES ('WX_1', '2020-01-01', '1'), ('WX_2', '2020-01-01', '2'), "
                "('WX_3', '2020-01-01', '3')");
        Store::closeDatabase();
        QString error;
        QVERIFY2(Store::openDatabase(db.path(), &error), qPrintable(error));
        QCOMPARE(sqlValue("SELECT group_concat(ZDBH || ':' || GZZT, ',') FROM (SELECT * FROM WX ORDER BY ZDBH)").toString(),
            QString("WX_1:接车,WX_2:交车,WX_3:交车"));
        QCOMPARE(Store::schemaVersion(Store::connection()), Store::SchemaVersion);
    }
};

QTEST_GUILESS_MAIN(TestWorkshop)
#include "test_workshop.moc"
