// Service packages without windows: finding one as typed, which cars it fits, and what its lines are
// charged at a package price or discount.
#include "TestSupport.h"

#include "masterdata/Packages.h"

#include <QTest>

using namespace MasterData;

namespace
{

Package byPrice(const char* price)
{
    Package p;
    p.jgfs = PackageByPrice;
    p.tcj = M(price);
    return p;
}

ListLine line(qint64 units, const char* price)
{
    return { Quantity::fromUnits(units), M(price) };
}

Money sum(const QVector<PricedLine>& lines)
{
    Money m;
    for (const PricedLine& l : lines)
        m += l.je;
    return m;
}

} // namespace

class TestPackages : public QObject
{
    Q_OBJECT
private slots:
    void typedCodeOrName()
    {
        TempDatabase db;
        sqlExec("INSERT INTO XM (XMBH, XMMC, SJ, XMLX) VALUES ('JY', '机油', 500000, '配件'), "
                "('JL', '机滤', 300000, '配件'), ('GS', '保养工时', 800000, '服务')");
        sqlExec("INSERT INTO TC (TCBH, TCMC, JGFS, TCJ) VALUES ('TC01', '小保养', '套餐价', 1800000)");
        sqlExec("INSERT INTO TCL (TCBH, XMBH, SL) VALUES ('TC01', 'JY', 400), ('TC01', 'JL', 100), ('TC01', 'GS', 100)");
        QString error;
        Package p;
        for (const char* typed : { "TC01", " 小保养 " }) {
            QVERIFY(findPackage(QString::fromUtf8(typed), &p, &error));
            QVERIFY2(p.exists, typed);
            QCOMPARE(p.tcbh, QString("TC01"));
            QCOMPARE(p.lines.size(), 3);
            QCOMPARE(p.lines.at(0).xmbh, QString("JY")); // in the order they were added
            QCOMPARE(p.lines.at(0).sl, Quantity::fromUnits(4));
            QCOMPARE(p.lines.at(1).xmmc, QString("机滤"));
        }
        // A part of a name, or a quote, finds nothing and breaks nothing.
        for (const char* typed : { "保养", "' OR 1=1 --", "" }) {
            QVERIFY(findPackage(QString::fromUtf8(typed), &p, &error));
            QVERIFY2(!p.exists, typed);
        }
    }

    void fitsCarModels_data()
    {
        QTest::addColumn<QString>("sycx");
        QTest::addColumn<QString>("qcxh");
        QTest::addColumn<bool>("fits");
        QTest::newRow("any car") << "" << "卡罗拉 1.8L" << true;
        QTest::newRow("named model") << "卡罗拉；思域" << "丰田卡罗拉 1.8L" << true;
        QTest::newRow("second model") << "卡罗拉,思域" << "本田思域" << true;
        QTest::newRow("other model") << "卡罗拉；思域" << "大众朗逸" << false;
        QTest::newRow("no model on the vehicle") << "卡罗拉" << "" << false;
        QTest::newRow("latin letters any case") << "CR-V" << "本田cr-v 2.0" << true;
    }
    void fitsCarModels()
    {
        QFETCH(QString, sycx);
        QFETCH(QString, qcxh);
        QFETCH(bool, fits);
        Package p;
        p.sycx = sycx;
        QCOMPARE(packageFits(p, qcxh), fits);
    }

    // By price the lines come to the package price to the fen whatever the rounding; by discount each
    // line is its list amount at the rate; a price above the list charges the list.
    void pricing()
    {
        // 4 x 50 + 30 + 80 = 310 listed, 180 asked: one rate, the last line takes the rounding.
        const QVector<ListLine> service = { line(4, "50"), line(1, "30"), line(1, "80") };
        QVector<PricedLine> priced = pricePackage(byPrice("180"), service);
        QCOMPARE(priced.size(), 3);
        QCOMPARE(sum(priced), M("180"));
        QVERIFY(priced.at(0).zkl == priced.at(1).zkl && priced.at(1).zkl == priced.at(2).zkl);
        QCOMPARE(priced.at(0).je, applyRate(Quantity::fromUnits(4), M("50"), priced.at(0).zkl));
        QVERIFY(priced.at(0).zkl.raw() < Rate::Scale);

        // Three lines of 33.33 brought to 50.00: rounding would leave a fen.
        priced = pricePackage(byPrice("50"), { line(1, "33.33"), line(1, "33.33"), line(1, "33.33") });
        QCOMPARE(sum(priced), M("50"));

        // A free line keeps rate 1 and takes no share.
        priced = pricePackage(byPrice("100"), { line(1, "150"), line(1, "0") });
        QCOMPARE(priced.at(0).je, M("100"));
        QCOMPARE(priced.at(1).zkl.raw(), Rate::Scale);
        QCOMPARE(priced.at(1).je, Money());

        priced = pricePackage(byPrice("400"), service);
        QCOMPARE(sum(priced), M("310"));
        QCOMPARE(priced.at(0).zkl.raw(), Rate::Scale);

        Package discount;
        discount.jgfs = PackageByDiscount;
        Rate r;
        QVERIFY(Rate::parse(QStringLiteral("0.85"), &r));
        discount.zkl = r.toVariant();
        priced = pricePackage(discount, service);
        QCOMPARE(priced.at(0).je, M("170"));
        QCOMPARE(priced.at(1).je, M("25.5"));
        QCOMPARE(priced.at(2).je, M("68"));
        QCOMPARE(packageRateFloor(discount, service), r);
    }

    void checkedFields_data()
    {
        QTest::addColumn<QString>("jgfs");
        QTest::addColumn<QVariant>("tcj");
        QTest::addColumn<QVariant>("zkl");
        QTest::addColumn<bool>("ok");
        const QVariant none;
        QTest::newRow("price") << PackageByPrice << M("180").toVariant() << none << true;
        QTest::newRow("price missing") << PackageByPrice << none << none << false;
        QTest::newRow("price below zero") << PackageByPrice << M("-1").toVariant() << none << false;
        QTest::newRow("discount") << PackageByDiscount << none << QVariant::fromValue<qlonglong>(Rate::Scale / 10 * 9) << true;
        QTest::newRow("discount zero") << PackageByDiscount << none << QVariant::fromValue<qlonglong>(0) << false;
        QTest::newRow("discount above one") << PackageByDiscount << none << QVariant::fromValue<qlonglong>(Rate::Scale * 9) << false;
        QTest::newRow("no pricing") << QString() << M("1").toVariant() << none << false;
    }
    void checkedFields()
    {
        QFETCH(QString, jgfs);
        QFETCH(QVariant, tcj);
        QFETCH(QVariant, zkl);
        QFETCH(bool, ok);
        QCOMPARE(checkPackage(jgfs, tcj, zkl).isEmpty(), ok);
    }
};

QTEST_GUILESS_MAIN(TestPackages)
#include "test_packages.moc"
