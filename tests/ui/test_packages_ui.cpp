// Service packages at the desk: kept on their screen, added to an order by typing their code or name in
// the item cell or through 套餐, priced as the package says, and held by a count card.
#include "UiSupport.h"

#include "cards/uKLX.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "masterdata/uFWTC.h"
#include "orders/uWX.h"
#include "ui/uDataM.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace
{

// 王先生's 卡罗拉 has an uncollected order WX1 with one wash. 小保养 (TC01): four litres of oil, a filter
// and the labour, 310.00 listed, 180.00 as a package, for 卡罗拉 and 思域 only.
void seed()
{
    sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, SJ, XMLX) VALUES ('XC', '洗车', '00001', 300000, '服务'), "
            "('JY', '机油', '00001', 500000, '配件'), ('JL', '机滤', '00001', 300000, '配件'), "
            "('BYGS', '保养工时', '00001', 800000, '服务')");
    stockUp("JY", 20);
    stockUp("JL", 5);
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生')");
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM, QCXH) VALUES ('00001', '00001', '粤A12345', '丰田卡罗拉1.8L'), "
            "('00001', '00002', '粤A99999', '大众朗逸')");
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, CLBH, HJJE, SKZT) VALUES ('WX1', '2021-01-28', "
            "'2021-01-28 09:00:00', '00001', '00001', 300000, '1')");
    sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX1', 'XC', 100, 300000, 300000)");
    sqlExec("INSERT INTO TC (TCBH, TCMC, SYCX, JGFS, TCJ) VALUES ('TC01', '小保养', '卡罗拉；思域', '套餐价', 1800000)");
    sqlExec("INSERT INTO TCL (TCBH, XMBH, SL) VALUES ('TC01', 'JY', 400), ('TC01', 'JL', 100), ('TC01', 'BYGS', 100)");
}

struct Editor {
    explicit Editor(const char* zdbh = "WX1")
    {
        gZDBH = QString::fromLatin1(zdbh);
        w = std::make_unique<TfrmWX>(dm);
    }
    TfrmDataM dm;
    std::unique_ptr<TfrmWX> w;
};

// Types into the item cell of the lines' new-line row and leaves it with Enter.
void typeItem(TfrmWX& w, const QString& typed)
{
    clickCell(w.lines, w.qryWXL->rowCount(), w.qryWXL->fieldIndex("XMBH"));
    QTest::keyClick(w.lines, Qt::Key_F2);
    keys(typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

QStringList itemsOf(const DataSet* lines)
{
    QStringList out;
    for (int r = 0; r < lines->rowCount(); ++r)
        out << lines->value(r, QStringLiteral("XMBH")).toString() + QLatin1Char('/') + lines->value(r, QStringLiteral("TCBH")).toString();
    return out;
}

} // namespace

class TestPackagesUi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TempDatabase::checkConsistencyOnClose(); }
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30))); }
    void cleanup()
    {
        Clock::setFixed({});
        Rights::setSession(QString(), Rights::Role::Unrestricted);
    }

    // The package's code typed as an item puts every one of its items on the order, the typed line
    // taking the first; the lines come to the package price; the save issues the parts.
    void typedCodeAddsEveryLine()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Editor e;
        TfrmWX& w = *e.w;
        QVERIFY(showActive(w));
        click(w.BtnEdit);
        typeItem(w, "TC01");
        QTRY_COMPARE(w.qryWXL->rowCount(), 4);
        QCOMPARE(itemsOf(w.qryWXL), QStringList({ "XC/", "JY/TC01", "JL/TC01", "BYGS/TC01" }));
        QCOMPARE(Quantity::fromVariant(w.qryWXL->value(1, "SL")), Quantity::fromUnits(4));
        QCOMPARE(w.qryWXL->value(2, "XMMC").toString(), QString("机滤"));
        Money package;
        for (int r = 1; r < 4; ++r)
            package += Money::fromVariant(w.qryWXL->value(r, "JE"));
        QCOMPARE(package, M("180"));
        QCOMPARE(w.dbtxtHJJE->text(), QString("210.00"));
        click(w.BtnSave);
        QVERIFY(rec.take().isEmpty());
        QCOMPARE(sqlValue("SELECT HJJE FROM WX WHERE ZDBH='WX1'").toLongLong(), M("210").raw());
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXL WHERE ZDBH='WX1' AND TCBH='TC01'").toInt(), 3);
        QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='JY'").toLongLong(), Quantity::fromUnits(16).raw());
        QCOMPARE(sqlValue("SELECT KCSL FROM XM WHERE XMBH='JL'").toLongLong(), Quantity::fromUnits(4).raw());
    }

    // By name too, through 套餐 as well; a car the package is not for is told and gets nothing.
    void byNameByButtonAndModels()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Editor e;
        TfrmWX& w = *e.w;
        QVERIFY(showActive(w));
        QVERIFY(!w.btnFWTC->isEnabled()); // lines are added while the order is being changed

        click(w.BtnEdit);
        w.qryWX->setValue("CLBH", "00002"); // the 朗逸
        typeItem(w, "小保养");
        QTRY_COMPARE(rec.count(), 1);
        QCOMPARE(rec.takeOne(), QString("套餐“小保养”只适用于车型：卡罗拉；思域，本车型号为“大众朗逸”"));
        QTRY_VERIFY(w.qryWXL->value(w.qryWXL->rowCount() - 1, "XMBH").isNull());
        QCOMPARE(w.qryWXL->value(0, "XMBH").toString(), QString("XC"));

        w.qryWX->setValue("CLBH", "00001");
        bool ran = false;
        whenShown<QInputDialog>([](QInputDialog* ask) {
            QCOMPARE(ask->objectName(), QString("dlgFWTC"));
            QCOMPARE(ask->comboBoxItems(), QStringList({ "TC01  小保养（卡罗拉；思域）" }));
            QTest::keyClick(ask, Qt::Key_Return);
        }, &ran);
        click(w.btnFWTC);
        QVERIFY(ran);
        QVERIFY(rec.take().isEmpty());
        QCOMPARE(itemsOf(w.qryWXL).mid(0, 4), QStringList({ "XC/", "JY/TC01", "JL/TC01", "BYGS/TC01" }));
        click(w.BtnSave);
        QVERIFY(rec.take().isEmpty());
        QCOMPARE(sqlValue("SELECT HJJE FROM WX WHERE ZDBH='WX1'").toLongLong(), M("210").raw());
    }

    // The package's discount is the shop's: a front desk beyond its discount limit may still sell it,
    // but not give a package line more off by hand.
    void frontDeskSellsThePackageNotMore()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Rights::setSession("小王", Rights::Role::FrontDesk);
        Editor e;
        TfrmWX& w = *e.w;
        QVERIFY(showActive(w));
        click(w.BtnEdit);
        typeItem(w, "TC01");
        QTRY_COMPARE(w.qryWXL->rowCount(), 4);
        click(w.BtnSave);
        QVERIFY(rec.take().isEmpty());
        QCOMPARE(sqlValue("SELECT HJJE FROM WX WHERE ZDBH='WX1'").toLongLong(), M("210").raw());

        click(w.BtnEdit);
        QVERIFY(w.qryWXL->moveTo(1));
        QVERIFY(w.qryWXL->edit());
        w.qryWXL->setValue("ZKL", QVariant::fromValue<qlonglong>(Rate::Scale / 10)); // 0.1
        QVERIFY(w.qryWXL->post());
        click(w.BtnSave);
        QVERIFY(rec.takeOne().startsWith("第2行的折扣率低于"));
        QCOMPARE(sqlValue("SELECT HJJE FROM WX WHERE ZDBH='WX1'").toLongLong(), M("210").raw());
        click(w.BtnCancel);
        rec.take();
    }

    // The screen keeps the package, its items and quantities, says what it charges against the list,
    // refuses a code an item has, and logs the price.
    void packageScreen()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        TfrmFWTC s;
        QVERIFY(showActive(s));
        QCOMPARE(s.qryTC->rowCount(), 1);
        QCOMPARE(s.lblYJ->text(), QString("共 3 项，原价合计 ¥310.00，套餐收费 ¥180.00"));

        click(s.BtnAdd);
        typeText(s.dbdtTCBH, "XC");
        typeText(s.dbdtTCMC, "洗车套餐");
        s.cbbJGFS->setFocus();
        QTest::keyClick(s.cbbJGFS, Qt::Key_Down); // 套餐价 -> 折扣
        typeText(s.dbdtZKL, "0.8");
        click(s.BtnSave);
        QCOMPARE(rec.takeOne(), QString("套餐编号“XC”已是收费项目的编号，请换一个"));
        s.dbdtTCBH->clear();
        typeText(s.dbdtTCBH, "TC02");
        click(s.BtnSave);
        QVERIFY(rec.take().isEmpty());
        QCOMPARE(sqlValue("SELECT PYJM FROM TC WHERE TCBH='TC02'").toString(), QString("XCTC"));
        QVERIFY(sqlValue("SELECT NR FROM RZ WHERE CZ='服务套餐' AND DX='服务套餐 TC02'").toString().contains("洗车套餐"));

        s.cbbXM->setCurrentIndex(s.cbbXM->findData("XC"));
        s.edtSL->setText("abc");
        click(s.btnTJXM);
        QCOMPARE(rec.takeOne(), QString("数量必须是大于0的数字，最多两位小数"));
        s.edtSL->setText("2");
        click(s.btnTJXM);
        QCOMPARE(s.qryTCL->rowCount(), 1);
        QCOMPARE(s.lblYJ->text(), QString("共 1 项，原价合计 ¥60.00，套餐收费 ¥48.00"));
    }

    // A count card holds a package: each of its items with the card's counts.
    void countCardHoldsAPackage()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        sqlExec("INSERT INTO KLX (KLXBH, KLXMC, KLB, JG) VALUES ('00001', '保养三次卡', '次卡', 5000000)");
        TfrmKLX s;
        QVERIFY(showActive(s));
        s.spCS->setValue(3);
        s.cbbTC->setCurrentIndex(s.cbbTC->findData("TC01"));
        click(s.btnTJTC);
        QVERIFY(rec.take().isEmpty());
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("XMBH || ':' || CS") + " FROM (SELECT XMBH, CS FROM KLXXM "
                          "WHERE KLXBH='00001' ORDER BY XMBH) AS T").toString(),
            QString("BYGS:3,JL:3,JY:3"));
    }
};

QTEST_MAIN(TestPackagesUi)
#include "test_packages_ui.moc"
