// The order editor's line actions: redeeming a service line with a count card, and the technicians
// who share a line's commission.
#include "UiSupport.h"

#include "cards/CardLogic.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/uWX.h"
#include "orders/uWXLJS.h"
#include "reports/Commission.h"
#include "ui/uDataM.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace
{

// Customer 00001 owns an uncollected order WX1: one wash (80.00) by 张师傅 and two litres of oil.
void seed()
{
    sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, SJ, XMLX) VALUES ('XC', '洗车', '00001', 800000, '服务'), "
            "('JY', '机油', '00001', 500000, '配件')");
    stockUp("JY", 100);
    sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('00001', '张师傅'), ('00002', '李师傅')");
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生'), ('00002', '李女士')");
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, HJJE, SKZT) VALUES ('WX1', '2021-01-28', "
            "'2021-01-28 09:00:00', '00001', 1800000, '1')");
    sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE, FWRY) VALUES ('WX1', 'XC', 100, 800000, 800000, '00001'), "
            "('WX1', 'JY', 200, 500000, 1000000, '00002')");
    sqlExec("INSERT INTO KLX (KLXBH, KLXMC, KLB, JG, YXTS) VALUES ('00001', '洗车十次卡', '次卡', 3000000, 365)");
    sqlExec("INSERT INTO KLXXM (KLXBH, XMBH, CS) VALUES ('00001', 'XC', 10)");
}

qint64 left(const QString& hykh)
{
    return sqlValue("SELECT SYCS FROM HYKCS WHERE HYKH=? AND XMBH='XC'", { hykh }).toLongLong();
}

struct Editor {
    Editor()
    {
        gZDBH = QStringLiteral("WX1");
        w = std::make_unique<TfrmWX>(dm);
    }
    TfrmDataM dm;
    std::unique_ptr<TfrmWX> w;
};

} // namespace

class TestLineActions : public QObject
{
    Q_OBJECT
private slots:
    // Whatever these writes leave must be what the program keeps.
    void initTestCase() { TempDatabase::checkConsistencyOnClose(); }
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30))); }
    void cleanup() { Clock::setFixed({}); }

    // Ctrl+K on a service line puts the customer's count card on it: the line costs nothing, the total
    // drops, saving uses one count; taking the card off charges the price again and gives the count back.
    void countCardRedeemsALine()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QVERIFY(Cards::issueCard({ "C1", "00001", "00001", M("300"), "00001", "" }));
        Editor e;
        TfrmWX& w = *e.w;
        QVERIFY(showActive(w));
        const int cardColumn = w.qryWXL->fieldIndex("HYKH");
        QVERIFY(!w.lines->isColumnHidden(cardColumn));
        QCOMPARE(w.qryWXL->model()->headerData(cardColumn, Qt::Horizontal).toString(), QString("会员卡"));

        clickCell(w.lines, 0, w.qryWXL->fieldIndex("XMMC"));
        QTest::keyClick(w.lines, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(rec.takeOne(), QString("请先点“新增”或“修改”，再用会员卡抵扣"));

        click(w.BtnEdit);
        clickCell(w.lines, 0, w.qryWXL->fieldIndex("XMMC"));
        QTest::keyClick(w.lines, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(rec.take().isEmpty());
        QCOMPARE(w.qryWXL->text("HYKH"), QString("C1"));
        QCOMPARE(Money::fromVariant(w.qryWXL->value("JE")), Money());
        QCOMPARE(w.dbtxtHJJE->text().remove(',').toDouble(), 100.0);
        click(w.BtnSave);
        QVERIFY(rec.take().isEmpty());
        QCOMPARE(left("C1"), 9);
        QCOMPARE(sqlValue("SELECT HJJE FROM WX WHERE ZDBH='WX1'").toLongLong(), M("100").raw());
        QCOMPARE(sqlValue("SELECT HYKH FROM WXL WHERE ZDBH='WX1' AND XMBH='XC'").toString(), QString("C1"));

        // The parts line is no service of the card.
        click(w.BtnEdit);
        clickCell(w.lines, 1, w.qryWXL->fieldIndex("XMMC"));
        QTest::keyClick(w.lines, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(rec.takeOne().startsWith("该客户没有可抵扣此项目的次卡"));
        QVERIFY(w.qryWXL->text("HYKH").isEmpty());

        clickCell(w.lines, 0, w.qryWXL->fieldIndex("XMMC"));
        rec.answer(true);
        QTest::keyClick(w.lines, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(rec.takeOne().contains("取消该明细用会员卡 C1 的抵扣"));
        QVERIFY(w.qryWXL->text("HYKH").isEmpty());
        QCOMPARE(Money::fromVariant(w.qryWXL->value("JE")), M("80"));
        click(w.BtnSave);
        QVERIFY(rec.take().isEmpty());
        QCOMPARE(left("C1"), 10);
        QCOMPARE(sqlValue("SELECT HJJE FROM WX WHERE ZDBH='WX1'").toLongLong(), M("180").raw());
    }

    // With two usable cards the desk chooses; a lost card is not offered; deleting the order gives the
    // count back.
    void choosingAmongCards()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QVERIFY(Cards::issueCard({ "C1", "00001", "00001", M("300"), "00001", "" }));
        QVERIFY(Cards::issueCard({ "C2", "00001", "00001", M("300"), "00001", "" }));
        QVERIFY(Cards::issueCard({ "C3", "00001", "00001", M("300"), "00001", "" }));
        QVERIFY(Cards::reportLoss("C3"));
        rec.take();
        Editor e;
        TfrmWX& w = *e.w;
        QVERIFY(showActive(w));
        click(w.BtnEdit);
        clickCell(w.lines, 0, w.qryWXL->fieldIndex("XMMC"));
        QStringList offered;
        bool ran = false;
        whenShown<QInputDialog>(
            [&](QInputDialog* d) {
                offered = d->comboBoxItems();
                d->setTextValue(offered.value(1));
                d->accept();
            },
            &ran);
        QTest::keyClick(w.lines, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(ran);
        QCOMPARE(offered.size(), 2);
        QVERIFY(offered.at(1).startsWith("C2 洗车十次卡 剩10次"));
        QCOMPARE(w.qryWXL->text("HYKH"), QString("C2"));
        click(w.BtnSave);
        QVERIFY(rec.take().isEmpty());
        QCOMPARE(left("C2"), 9);
        QCOMPARE(left("C1"), 10);

        rec.answer(true);
        click(w.BtnDelete);
        rec.take();
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX").toInt(), 0);
        QCOMPARE(left("C2"), 10);
    }

    // Ctrl+J on a saved line names its technicians: it starts from the line's 服务人员, shares are split
    // evenly and must make 100%; the shares drive the commission and go when the line goes.
    void techniciansShareALine()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        sqlExec("INSERT INTO TCGZ (XMLX, FS, BL) VALUES ('服务', '比例', ?)",
            { QVariant::fromValue<qlonglong>(Rate::Scale / 10) });
        Editor e;
        TfrmWX& w = *e.w;
        QVERIFY(showActive(w));
        clickCell(w.lines, 0, w.qryWXL->fieldIndex("XMMC"));

        bool ran = false;
        whenShown<TfrmWXLJS>(
            [&](TfrmWXLJS* d) {
                QCOMPARE(d->grdJS->rowCount(), 1);
                QCOMPARE(static_cast<QComboBox*>(d->grdJS->cellWidget(0, 0))->currentText(), QString("张师傅"));
                click(d->btnTJ);
                QCOMPARE(d->grdJS->rowCount(), 2);
                QCOMPARE(static_cast<QDoubleSpinBox*>(d->grdJS->cellWidget(1, 1))->value(), 50.0);
                // Still no technician on the new row: refused, the dialog stays.
                click(d->btnQD);
                QCOMPARE(rec.takeOne(), QString("第2行没有选择技师"));
                auto* who = static_cast<QComboBox*>(d->grdJS->cellWidget(1, 0));
                who->setCurrentIndex(who->findText("李师傅"));
                static_cast<QDoubleSpinBox*>(d->grdJS->cellWidget(1, 1))->setValue(40);
                click(d->btnQD);
                QCOMPARE(rec.takeOne(), QString("各技师的份额合计必须是100%"));
                click(d->btnJF);
                click(d->btnQD);
            },
            &ran);
        QTest::keyClick(w.lines, Qt::Key_J, Qt::ControlModifier);
        QVERIFY(ran);
        QVERIFY(rec.take().isEmpty());
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("YGBH") + " FROM (SELECT YGBH FROM WXLJS ORDER BY ID) AS T")
                     .toString(),
            QString("00001,00002"));
        QVector<Commission::Part> parts;
        QString error;
        QVERIFY(Commission::parts(QDate(2021, 1, 1), QDate(2021, 1, 31), &parts, &error));
        Money zhang, li;
        for (const Commission::Part& p : parts)
            (p.ygbh == "00001" ? zhang : li) += p.commission;
        QCOMPARE(zhang, M("4")); // half of 10% of the wash
        QCOMPARE(li, M("4"));

        // Not while the order is being changed; deleting the line takes its shares.
        w.activateWindow(); // back from the dialog
        QVERIFY(QTest::qWaitForWindowActive(&w));
        click(w.BtnEdit);
        clickCell(w.lines, 0, w.qryWXL->fieldIndex("XMMC"));
        QTest::keyClick(w.lines, Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(rec.takeOne(), QString("请先保存维修单，再分配技师"));
        rec.answer(true);
        QTest::keyClick(w.lines, Qt::Key_Delete, Qt::ControlModifier);
        rec.take();
        click(w.BtnSave);
        QVERIFY(rec.take().isEmpty());
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXLJS").toInt(), 0);
    }
};

QTEST_MAIN(TestLineActions)
#include "test_line_actions.moc"
