#include "TestSupport.h"
#include "check/Consistency.h"
#include "core/Clock.h"
#include "core/Money.h"
#include "core/uSys.h"
#include "users/Users.h"
#include "store/Database.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The shop generator is run as the command people use; its file is then checked against the
// relations the program keeps between orders, lines and receipts.
class TestGenerator : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the generated database, which stays open from initTestCase on and is later the
    // reference for the byte comparison.
    QString m_file;
    QStringList m_schema; // what a new database holds: tables, indexes, triggers

    static QString tool(const char* name = "varnel-gen")
    {
        return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
    }

    static int runTool(const QStringList& args, QString* output = nullptr, const char* name = "varnel-gen")
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(tool(name), args);
        if (!p.waitForFinished(120000))
            return -1;
        if (output)
            *output = QString::fromUtf8(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Only the seed and the target file vary. The sizes, the end date and the daily limit of 25
    // are repeated as literals in the tests, and the expected next codes 00301 and 00451 follow
    // from 300 customers and 450 vehicles, so change them together.
    static QStringList smallShop(const QString& file, int seed = 7)
    {
        return { QStringLiteral("--seed"), QString::number(seed), QStringLiteral("--orders"), QStringLiteral("3000"),
            QStringLiteral("--customers"), QStringLiteral("300"), QStringLiteral("--vehicles"), QStringLiteral("450"),
            QStringLiteral("--items"), QStringLiteral("200"), QStringLiteral("--end-date"),
            QStringLiteral("2024-03-31"), QStringLiteral("--per-day"), QStringLiteral("5,25"), file };
    }

    static int count(const QString& sql) { return sqlValue(sql).toInt(); }

    // Sorting by type and name makes two lists comparable whatever order the objects were created
    // in. SQLite's automatic indexes have a NULL sql column, and without COALESCE the whole
    // concatenated text would become NULL and lose the name.
    static QStringList schemaObjects()
    {
        QStringList out;
        QSqlQuery q(Store::connection());
        q.exec("SELECT type || ' ' || name || ' ' || COALESCE(sql, '') FROM sqlite_master ORDER BY type, name");
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    // Hashes the main database file alone; pages still waiting in a write-ahead log are not part
    // of it. A file that can't be opened gives an empty array.
    static QByteArray digest(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

private slots:
    // A failure in here makes QtTest skip the test functions, so they can rely on an open,
    // generated database.
    void initTestCase()
    {
        QVERIFY2(QFile::exists(tool()), qPrintable(tool()));
        QVERIFY(m_dir.isValid());
        {
            // The inner block ends the temporary database before the generated one is opened,
            // because both are reached through the same Store connection.
            TempDatabase fresh;
            QVERIFY(fresh.isOpen());
            m_schema = schemaObjects();
        }
        m_file = m_dir.filePath(QStringLiteral("shop.db"));
        QString out;
        QCOMPARE(runTool(smallShop(m_file), &out), 0);
        QString error;
        QVERIFY2(Store::openDatabase(m_file, &error), qPrintable(error));
    }

    // The database is closed here, before m_dir is destroyed with the test object and removes the
    // directory holding the file.
    void cleanupTestCase() { Store::closeDatabase(); }

    void sizesAndStoreSettings()
    {
        QCOMPARE(count("SELECT COUNT(*) FROM WX"), 3000);
        QCOMPARE(count("SELECT COUNT(*) FROM KH"), 300);
        QCOMPARE(count("SELECT COUNT(*) FROM CL"), 450);
        QCOMPARE(count("SELECT COUNT(*) FROM XM"), 200);
        const int lines = count("SELECT COUNT(*) FROM WXL");
        // With 3000 orders this asks for an average of more than two and fewer than four lines an
        // order, both limits excluded.
        QVERIFY2(lines > 2 * 3000 && lines < 4 * 3000, qPrintable(QString::number(lines)));
        QCOMPARE(count("SELECT COUNT(*) FROM GS WHERE GSBH='00001' AND GSMC<>''"), 1);
        QCOMPARE(sqlValue("PRAGMA journal_mode").toString(), QString("wal"));
        QCOMPARE(sqlValue("PRAGMA integrity_check").toString(), QString("ok"));
        // Every index and trigger of a new database is back after the bulk load.
        QCOMPARE(schemaObjects(), m_schema);
        // Orders run up to the end date, at 5 to 25 a day as asked.
        QCOMPARE(sqlValue("SELECT MAX(ZDRQ) FROM WX").toString(), QString("2024-03-31"));
        QCOMPARE(count("SELECT COUNT(*) FROM (SELECT ZDRQ FROM WX GROUP BY ZDRQ HAVING COUNT(*) > 25)"), 0);
    }

    void amountsAddUp()
    {
        // HJJE is the sum of the lines; each line is SL x DJ, or SL x DJ x ZKL rounded.
        QCOMPARE(count("SELECT COUNT(*) FROM WX W WHERE W.HJJE IS NOT (SELECT SUM(JE) FROM WXL WHERE ZDBH=W.ZDBH)"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM (SELECT ZDBH FROM WXL GROUP BY ZDBH HAVING COUNT(*) > 8)"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM WX W WHERE NOT EXISTS (SELECT 1 FROM WXL WHERE ZDBH=W.ZDBH)"), 0);
        QSqlQuery q(Store::connection());
        QVERIFY(q.exec("SELECT SL, DJ, JE, ZKL, HYKH FROM WXL"));
        int rated = 0;
        while (q.next()) {
            const Money dj = Money::fromVariant(q.value(1));
            const Money je = Money::fromVariant(q.value(2));
            // A service used from a count card costs nothing on the order.
            QVERIFY(q.value(0).toLongLong() > 0 && (dj > Money()) == q.value(4).isNull());
            if (q.value(3).isNull()) {
                QCOMPARE(je, lineAmount(Quantity::fromVariant(q.value(0)), dj));
            } else {
                ++rated;
                QCOMPARE(je, applyRate(Quantity::fromVariant(q.value(0)), dj, Rate::fromVariant(q.value(3))));
            }
        }
        QVERIFY(rated > 0);

        // Uncollected orders carry no collection amounts and no receipts.
        QCOMPARE(
            count("SELECT COUNT(*) FROM WX WHERE SKZT='1' AND (YSJE IS NOT NULL OR YHJE IS NOT NULL OR SSJE IS "
                  "NOT NULL OR QKJE IS NOT NULL OR HZJE IS NOT NULL OR EXISTS (SELECT 1 FROM SK WHERE YDBH=ZDBH))"),
            0);
        // YSJE + YHJE = HJJE; QKJE = YSJE - SSJE - HZJE; 3 exactly when nothing is owed.
        QCOMPARE(count("SELECT COUNT(*) FROM WX WHERE SKZT<>'1' AND (YSJE + YHJE <> HJJE OR YHJE < 0 OR SSJE < 0 OR "
                       "QKJE <> YSJE - SSJE - COALESCE(HZJE, 0) OR (SKZT='3') <> (QKJE=0) OR QKJE < 0)"),
            0);
        QCOMPARE(count("SELECT COUNT(*) FROM WX WHERE SKZT NOT IN ('1', '2', '3')"), 0);
        // The totals kept per day and status are those of the orders.
        QCOMPARE(count("SELECT COUNT(*) FROM (SELECT ZDRQ, SKZT, COUNT(*), SUM(HJJE), COALESCE(SUM(YSJE), 0), "
                       "COALESCE(SUM(YHJE), 0), COALESCE(SUM(SSJE), 0), COALESCE(SUM(QKJE), 0), COALESCE(SUM(HZJE), 0) "
                       "FROM WX GROUP BY ZDRQ, SKZT EXCEPT SELECT ZDRQ, SKZT, N, HJJE, YSJE, YHJE, SSJE, QKJE, HZJE "
                       "FROM WXTJ)"),
            0);
        QCOMPARE(
            count("SELECT COUNT(*) FROM WXTJ"), count("SELECT COUNT(*) FROM (SELECT 1 FROM WX GROUP BY ZDRQ, SKZT)"));
        // The mix: about 10% uncollected, most paid, some in debt, some debts written off.
        const int open = count("SELECT COUNT(*) FROM WX WHERE SKZT='1'");
        const int debt = count("SELECT COUNT(*) FROM WX WHERE SKZT='2'");
        QVERIFY2(open > 150 && open < 600, qPrintable(QString::number(open)));
        QVERIFY2(debt > 150 && debt < 750, qPrintable(QString::number(debt)));
        QVERIFY(count("SELECT COUNT(*) FROM WX WHERE HZJE > 0") > 0);
    }

    void receiptsMatchTheirOrders()
    {
        // One collection per collected order (a receipt per method, each naming the first as its group);
        // receipts add up to what the order says.
        QCOMPARE(count("SELECT COUNT(*) FROM WX W WHERE SKZT<>'1' AND (SELECT COUNT(DISTINCT SKPC) FROM SK WHERE "
                       "YDBH=W.ZDBH AND SKLB='1') <> 1"),
            0);
        QCOMPARE(count("SELECT COUNT(*) FROM SK S WHERE NOT EXISTS (SELECT 1 FROM SK G WHERE G.SKBH=S.SKPC AND "
                       "G.YDBH=S.YDBH AND G.SKLB=S.SKLB AND G.SKSJ=S.SKSJ AND G.ID<=S.ID)"),
            0);
        // Some collections are paid by two or three methods; cash handed over covers its part, with the change.
        QVERIFY(count("SELECT COUNT(*) FROM SK WHERE SKPC<>SKBH") > 0);
        QVERIFY(count("SELECT COUNT(*) FROM SK WHERE SYJE IS NOT NULL") > 0);
        QCOMPARE(count("SELECT COUNT(*) FROM SK WHERE (SYJE IS NULL) <> (ZLJE IS NULL) OR SYJE < SK OR "
                       "ZLJE <> SYJE - SK OR (SYJE IS NOT NULL AND (SKPC<>SKBH OR FKBH<>'00001'))"),
            0);
        QCOMPARE(count("SELECT COUNT(*) FROM WX W WHERE SKZT<>'1' AND (W.SSJE <> (SELECT SUM(SK) FROM SK WHERE "
                       "YDBH=W.ZDBH) OR COALESCE(W.HZJE, 0) <> (SELECT COALESCE(SUM(HZ), 0) FROM SK WHERE "
                       "YDBH=W.ZDBH) OR (W.HZJE IS NULL) <> NOT EXISTS (SELECT 1 FROM SK WHERE YDBH=W.ZDBH AND "
                       "SKLB='2'))"),
            0);
        // Debt left after the last receipt is the order's debt.
        QCOMPARE(count("SELECT COUNT(*) FROM WX W WHERE SKZT<>'1' AND W.QKJE <> (SELECT QK FROM SK WHERE "
                       "YDBH=W.ZDBH ORDER BY ID DESC LIMIT 1)"),
            0);
        QCOMPARE(count("SELECT COUNT(*) FROM SK WHERE (SKLB='1' AND HZ IS NOT NULL) OR (SKLB='2' AND HZ IS NULL) OR "
                       "SKLB NOT IN ('1', '2') OR SK < 0 OR QK < 0"),
            0);
        QCOMPARE(count("SELECT COUNT(*) FROM SK S JOIN WX W ON W.ZDBH=S.YDBH WHERE S.SKRQ < W.ZDRQ OR S.SKSJ < W.ZDSJ "
                       "OR S.SKRQ > '2024-03-31' OR substr(S.SKSJ, 1, 10) <> S.SKRQ"),
            0);
        QCOMPARE(count("SELECT COUNT(*) FROM SK S WHERE NOT EXISTS (SELECT 1 FROM WX WHERE ZDBH=S.YDBH)"), 0);

        // Walk each order's receipts: the debt falls by each repayment and write-off; memos as the dialogs write them.
        QSqlQuery q(Store::connection());
        QVERIFY(q.exec("SELECT S.YDBH, S.SKLB, S.SK, S.QK, S.HZ, S.BZ, F.FKMC, W.YSJE FROM SK S JOIN FKFS F ON "
                       "F.FKBH=S.FKBH JOIN WX W ON W.ZDBH=S.YDBH ORDER BY S.YDBH, S.ID"));
        QString order;
        Money debt;
        int walked = 0;
        while (q.next()) {
            const Money sk = Money::fromVariant(q.value(2));
            const Money qk = Money::fromVariant(q.value(3));
            const Money hz = Money::fromVariant(q.value(4));
            if (q.value(1).toString() == "1" && q.value(0).toString() != order) {
                order = q.value(0).toString();
                QCOMPARE(qk, Money::fromVariant(q.value(7)) - sk);
                QCOMPARE(q.value(5).toString(), q.value(6).toString() + ":" + sk.toPlain() + ";欠款:" + qk.toPlain());
            } else if (q.value(1).toString() == "1") {
                // A further method of the same payment takes its part off the debt left by the one before.
                QCOMPARE(qk, debt - sk);
                QCOMPARE(q.value(5).toString(), q.value(6).toString() + ":" + sk.toPlain() + ";欠款:" + qk.toPlain());
            } else {
                QCOMPARE(q.value(0).toString(), order);
                QCOMPARE(qk, debt - sk - hz);
                QCOMPARE(q.value(5).toString(), q.value(6).toString() + ":" + sk.toPlain() + ";坏账:" + hz.toPlain());
            }
            debt = qk;
            ++walked;
        }
        QCOMPARE(walked, count("SELECT COUNT(*) FROM SK"));
    }

    // The stock follows the orders: every part line left the shelf at its cost, every movement is in the
    // ledger, and what each supplier is owed comes from its purchases, returns and payments.
    void stockFollowsTheOrders()
    {
        QVERIFY(count("SELECT COUNT(*) FROM GYS") > 0);
        QVERIFY(count("SELECT COUNT(*) FROM CG WHERE CGLX='1'") > 0);
        QVERIFY(count("SELECT COUNT(*) FROM GYFK") > 0);
        // Restocking goes through purchase orders: delivered ones with their purchase, the last days' still
        // to come, each order's total its lines'.
        QVERIFY(count("SELECT COUNT(*) FROM CGDD WHERE ZT='3'") > 0);
        QVERIFY(count("SELECT COUNT(*) FROM CGDD WHERE ZT='1'") > 0);
        QCOMPARE(count("SELECT COUNT(*) FROM CGDD D WHERE (D.ZT='3') <> EXISTS (SELECT 1 FROM CG WHERE DDBH=D.DDBH)"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM CGDD D WHERE HJJE <> (SELECT SUM(JE) FROM CGDDL WHERE DDBH=D.DDBH)"), 0);
        QVERIFY(count("SELECT COUNT(*) FROM PD") == 0 || count("SELECT COUNT(*) FROM KCLS WHERE LX='5'") > 0);
        QCOMPARE(count("SELECT COUNT(*) FROM XM WHERE COALESCE(KCSL,0) <> "
                       "(SELECT COALESCE(SUM(SL),0) FROM KCLS WHERE KCLS.XMBH=XM.XMBH)"),
            0);
        QCOMPARE(count("SELECT COUNT(*) FROM KCLS WHERE QMSL <> QCSL + SL OR SL = 0 OR QMSL < 0"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM (SELECT QCSL, LAG(QMSL, 1, 0) OVER (PARTITION BY XMBH ORDER BY ID) AS "
                       "PREV FROM KCLS) WHERE QCSL <> PREV"),
            0);
        QCOMPARE(count("SELECT COUNT(*) FROM KCLS A JOIN KCLS B ON B.ID=A.ID+1 WHERE B.LSSJ < A.LSSJ"), 0);
        // Each order took exactly its part lines, under its own row ID, and each part line kept a cost.
        QCOMPARE(count("SELECT COUNT(*) FROM WX W WHERE (SELECT COALESCE(SUM(L.SL),0) FROM WXL L JOIN XM X ON "
                       "X.XMBH=L.XMBH WHERE L.ZDBH=W.ZDBH AND X.XMLX='配件') <> (SELECT COALESCE(-SUM(K.SL),0) FROM "
                       "KCLS K WHERE K.DJBH=W.ZDBH AND K.DJID=W.ID AND K.LX='3')"),
            0);
        QCOMPARE(count("SELECT COUNT(*) FROM WXL L JOIN XM X ON X.XMBH=L.XMBH WHERE (X.XMLX='配件') = (L.CBJ IS NULL)"),
            0);
        QCOMPARE(count("SELECT COUNT(*) FROM CG C WHERE HJJE <> (SELECT SUM(JE) FROM CGL WHERE CGBH=C.CGBH)"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM CG WHERE CGBH NOT GLOB (CASE CGLX WHEN '1' THEN 'CG' ELSE 'CT' END || "
                       "'_[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]') OR "
                       "substr(CGBH, 4, 8) <> replace(CGRQ, '-', '')"),
            0);
        QCOMPARE(count("SELECT COUNT(*) FROM GYS G WHERE (SELECT COALESCE(SUM(CASE WHEN CGLX='2' THEN -HJJE ELSE HJJE "
                       "END),0) FROM CG WHERE GYSBH=G.GYSBH) < (SELECT COALESCE(SUM(FKJE),0) FROM GYFK WHERE "
                       "GYSBH=G.GYSBH)"),
            0);
        for (const char* sql : { "SELECT CGRQ || substr(CGBH, 1, 2), CGBH FROM CG ORDER BY ID",
                 "SELECT FKRQ, FKDH FROM GYFK ORDER BY ID" }) {
            QSqlQuery q(Store::connection());
            QVERIFY(q.exec(sql));
            QHash<QString, int> next;
            while (q.next())
                QCOMPARE(q.value(1).toString().right(4).toInt(), ++next[q.value(0).toString()]);
        }
    }

    void numbersAreUniqueAndWellFormed()
    {
        QCOMPARE(count("SELECT COUNT(DISTINCT ZDBH) FROM WX"), 3000);
        QCOMPARE(count("SELECT COUNT(*) FROM WX WHERE ZDBH NOT GLOB 'WX_[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]"
                       "[0-9][0-9][0-9][0-9]' OR substr(ZDBH, 4, 8) <> replace(ZDRQ, '-', '') OR "
                       "substr(ZDSJ, 1, 10) <> ZDRQ"),
            0);
        // The prefix depends on SKLB, and the eight digits after the underscore must repeat the
        // receipt's own date: a collection on 2024-03-05 starts with SK_20240305.
        QCOMPARE(count("SELECT COUNT(*) FROM SK WHERE SKBH NOT GLOB (CASE SKLB WHEN '1' THEN 'SK' ELSE 'HK' END || "
                       "'_[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]') OR "
                       "substr(SKBH, 4, 8) <> replace(SKRQ, '-', '')"),
            0);
        QCOMPARE(count("SELECT COUNT(*) - COUNT(DISTINCT SKBH) FROM SK"), 0);
        // Each day's numbers run 0001, 0002, ... in insertion (ID) order, as the numbering expects.
        for (const char* sql : { "SELECT ZDRQ, ZDBH FROM WX ORDER BY ID",
                 "SELECT SKRQ || substr(SKBH, 1, 2), SKBH FROM SK ORDER BY ID" }) {
            QSqlQuery q(Store::connection());
            QVERIFY(q.exec(sql));
            QHash<QString, int> next;
            while (q.next()) {
                const int seq = q.value(1).toString().right(4).toInt();
                // A key not seen before starts at 0 in the hash, so its first number must end in
                // 0001; a gap, a repeat or a swapped pair fails at once.
                QCOMPARE(seq, ++next[q.value(0).toString()]);
            }
        }
        // Insertion order is time order.
        QCOMPARE(count("SELECT COUNT(*) FROM WX A JOIN WX B ON B.ID=A.ID+1 WHERE B.ZDSJ < A.ZDSJ"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM SK A JOIN SK B ON B.ID=A.ID+1 WHERE B.SKSJ < A.SKSJ"), 0);

        // Codes are five digits and every reference resolves.
        QCOMPARE(count("SELECT COUNT(*) FROM KH WHERE KHBH NOT GLOB '[0-9][0-9][0-9][0-9][0-9]' OR PYJM IS NULL OR "
                       "JC <> substr(KHMC, 1, 8)"),
            0);
        QCOMPARE(
            count("SELECT COUNT(*) FROM CL WHERE CLBH NOT GLOB '[0-9][0-9][0-9][0-9][0-9]' OR NOT EXISTS (SELECT 1 "
                  "FROM KH WHERE KHBH=CL.KHBH)"),
            0);
        // The vehicle is optional, but if given it must belong to the order's own customer, not
        // just exist.
        QCOMPARE(count("SELECT COUNT(*) FROM WX W WHERE NOT EXISTS (SELECT 1 FROM KH WHERE KHBH=W.KHBH) OR (CLBH IS "
                       "NOT NULL AND NOT EXISTS (SELECT 1 FROM CL WHERE KHBH=W.KHBH AND CLBH=W.CLBH))"),
            0);
        QCOMPARE(count("SELECT COUNT(*) FROM WXL L WHERE NOT EXISTS (SELECT 1 FROM XM WHERE XMBH=L.XMBH) OR NOT EXISTS "
                       "(SELECT 1 FROM YG WHERE YGBH=L.FWRY) OR NOT EXISTS (SELECT 1 FROM WX WHERE ZDBH=L.ZDBH)"),
            0);
        QCOMPARE(count("SELECT COUNT(*) FROM XM X WHERE NOT EXISTS (SELECT 1 FROM DW WHERE DWBH=X.DWBH) OR XMLX NOT IN "
                       "('配件', '服务')"),
            0);
        QCOMPARE(count("SELECT COUNT(*) FROM SK S WHERE NOT EXISTS (SELECT 1 FROM FKFS WHERE FKBH=S.FKBH)"), 0);
    }

    // The clock is set to the last generated day, so new numbers must follow existing ones. Count
    // plus one is the right expectation because the day's numbers have no gaps: after 12 orders
    // comes WX_202403310013.
    void numberingContinuesOnGeneratedData()
    {
        MessageRecorder rec;
        Clock::setFixed(QDateTime(QDate(2024, 3, 31), QTime(20, 0)));
        const int today = count("SELECT COUNT(*) FROM WX WHERE ZDRQ='2024-03-31'");
        QCOMPARE(
            CreateOrderNum("ZDBH", "WX", "ZDRQ", "WX"), QString("WX_20240331%1").arg(today + 1, 4, 10, QChar('0')));
        // Only collections are counted, since repayments on the same day use the separate HK
        // sequence.
        const int collections = count("SELECT COUNT(*) FROM SK WHERE SKRQ='2024-03-31' AND SKLB='1'");
        QCOMPARE(CreateOrderNum("SKBH", "SK", "SKRQ", "SK"),
            QString("SK_20240331%1").arg(collections + 1, 4, 10, QChar('0')));
        QCOMPARE(CreateCode("KH", "KHBH"), QString("00301"));
        QCOMPARE(CreateCode("CL", "CLBH"), QString("00451"));
        Clock::setFixed({});
    }

    // Every table the program keeps from others is filled as its writes would have filled it.
    void consistentAsTheProgramLeavesIt()
    {
        QCOMPARE(Consistency::check(Store::connection()), QStringList());
        QCOMPARE(count("SELECT COUNT(*) FROM KHSS"), 300);
        QCOMPARE(count("SELECT COUNT(*) FROM KHSS WHERE CPNR IS NOT NULL"),
            count("SELECT COUNT(DISTINCT KHBH) FROM CL"));
        QVERIFY(count("SELECT COUNT(*) FROM SKTJ") > 0);
        QCOMPARE(count("SELECT SUM(N) FROM SKTJ"), count("SELECT COUNT(*) FROM SK"));
        QString out;
        QCOMPARE(runTool({ m_file }, &out, "varnel-check"), 0);
        QCOMPARE(out, QString());
    }

    // What a shop in use holds besides its orders: member cards of both kinds that were topped up, paid
    // with and redeemed, commission rules and shared lines, reminder calls, users of every role who sign
    // in, parts under their safety stock at the end.
    void whatAShopInUseHolds()
    {
        QVERIFY(count("SELECT COUNT(*) FROM HYK H JOIN KLX K ON K.KLXBH=H.KLXBH WHERE K.KLB='储值卡'") > 0);
        QVERIFY(count("SELECT COUNT(*) FROM HYK H JOIN KLX K ON K.KLXBH=H.KLXBH WHERE K.KLB='次卡'") > 0);
        QVERIFY(count("SELECT COUNT(*) FROM HYKLS WHERE LB='2'") > 0); // top-ups
        QVERIFY(count("SELECT COUNT(*) FROM HYKLS WHERE LB='3'") > 0); // payments
        QCOMPARE(count("SELECT COUNT(*) FROM SK S JOIN FKFS F ON F.FKBH=S.FKBH WHERE F.HYK=1"),
            count("SELECT COUNT(*) FROM HYKLS WHERE LB='3'"));
        QVERIFY(count("SELECT COUNT(*) FROM WXL WHERE HYKH IS NOT NULL") > 0);
        QCOMPARE(count("SELECT COUNT(*) FROM WXL WHERE HYKH IS NOT NULL"), count("SELECT COUNT(*) FROM HYKLS WHERE LB='4'"));
        // A card's ledger numbers run 0001, 0002, ... each day in insertion order, in time order.
        QCOMPARE(count("SELECT COUNT(*) FROM HYKLS A JOIN HYKLS B ON B.ID=A.ID+1 WHERE B.LSSJ < A.LSSJ"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM HYKLS WHERE substr(LSBH, 4, 8) <> replace(LSRQ, '-', '')"), 0);
        QVERIFY(count("SELECT COUNT(*) FROM TCGZ WHERE XMLX IS NOT NULL") > 0);
        QVERIFY(count("SELECT COUNT(*) FROM TCGZ WHERE XMBH IS NOT NULL") > 0);
        QVERIFY(count("SELECT COUNT(*) FROM WXLJS") > 0);
        QVERIFY(count("SELECT COUNT(*) FROM TXJL") > 0);
        QCOMPARE(count("SELECT COUNT(*) FROM TXJL T WHERE NOT EXISTS (SELECT 1 FROM CL WHERE CLBH=T.CLBH AND KHBH=T.KHBH)"), 0);
        QCOMPARE(count("SELECT COUNT(DISTINCT JS) FROM YH WHERE ZT='启用'"), 3);
        QCOMPARE(count("SELECT COUNT(DISTINCT R.YHMC) FROM RZ R JOIN YH U ON U.YHMC=R.YHMC WHERE R.CZ='登录'"), 5);
        QCOMPARE(count("SELECT COUNT(*) FROM RZ A JOIN RZ B ON B.ID=A.ID+1 WHERE B.RZSJ < A.RZSJ"), 0);
        // Every receipt was taken by an enabled front-desk user, and not all by the same one.
        QCOMPARE(count("SELECT COUNT(*) FROM SK S WHERE NOT EXISTS (SELECT 1 FROM YH U WHERE U.YHMC=S.SKRBH "
                       "AND U.JS='前台' AND U.ZT='启用')"),
            0);
        QVERIFY(count("SELECT COUNT(DISTINCT SKRBH) FROM SK") > 1);
        QVERIFY(Users::verifyPassword(sqlValue("SELECT MM FROM YH WHERE YHMC='老板'").toString(), "8888"));
        QVERIFY(!Users::verifyPassword(sqlValue("SELECT MM FROM YH WHERE YHMC='老板'").toString(), "8889"));
        QVERIFY(count("SELECT COUNT(*) FROM XM WHERE XMLX='配件' AND KCSL < AQKC") > 0);
    }

    // The shop stands as at 18:00 of its last day: nothing is timed after it, and those who signed in
    // that day have not signed out.
    void nothingAfterTheLastEvening()
    {
        const QString now = "2024-03-31 18:00:00";
        for (const char* sql : { "SELECT COUNT(*) FROM WX WHERE ZDSJ > ?", "SELECT COUNT(*) FROM SK WHERE SKSJ > ?",
                 "SELECT COUNT(*) FROM RZ WHERE RZSJ > ?", "SELECT COUNT(*) FROM HYKLS WHERE LSSJ > ?",
                 "SELECT COUNT(*) FROM GZZTLS WHERE BDSJ > ?", "SELECT COUNT(*) FROM BGJL WHERE KSSJ > ? OR JSSJ > ?",
                 "SELECT COUNT(*) FROM TXJL WHERE LXSJ > ?", "SELECT COUNT(*) FROM KCLS WHERE LSSJ > ?" })
            QCOMPARE(sqlValue(sql, QString(sql).count('?') == 2 ? QVariantList { now, now } : QVariantList { now }).toInt(), 0);
        QVERIFY(count("SELECT COUNT(*) FROM WX WHERE ZDRQ='2024-03-31'") > 0);
        QVERIFY(count("SELECT COUNT(*) FROM RZ WHERE RZSJ LIKE '2024-03-31%' AND CZ='登录'") > 0);
        QCOMPARE(count("SELECT COUNT(*) FROM RZ WHERE RZSJ LIKE '2024-03-31%' AND CZ='退出登录'"), 0);
        QVERIFY(count("SELECT COUNT(*) FROM RZ WHERE RZSJ LIKE '2024-03-30%' AND CZ='退出登录'") > 0);
    }

    // The check names each kind of fault in a copy of the shop broken on purpose.
    void checkFindsEachFault_data()
    {
        QTest::addColumn<QStringList>("breaking");
        QTest::addColumn<QString>("fault");
        QTest::newRow("order totals") << QStringList { "DROP TRIGGER TR_WX_TJ_UPDATE", "UPDATE WX SET HJJE=HJJE+1 WHERE ID=5" }
                                      << "WXTJ ";
        QTest::newRow("order and its lines") << QStringList { "UPDATE WX SET HJJE=HJJE+1 WHERE ID=5" } << "WX WX_";
        QTest::newRow("receipt totals")
            << QStringList { "UPDATE SKTJ SET N=N+1 WHERE SKRQ=(SELECT MIN(SKRQ) FROM SKTJ)" } << "SKTJ ";
        QTest::newRow("order and its receipts")
            << QStringList { "DROP TRIGGER TR_SK_TJ_DELETE", "DELETE FROM SK WHERE ID=9" } << "WX WX_";
        QTest::newRow("missing search row") << QStringList { "DELETE FROM KHSS WHERE KHBH='00007'" } << "KHSS 00007";
        QTest::newRow("stale search plates")
            << QStringList { "UPDATE KHSS SET CPNR=NULL WHERE KHBH=(SELECT MIN(KHBH) FROM CL)" } << "KHSS ";
        QTest::newRow("stock beside its ledger") << QStringList { "UPDATE XM SET KCSL=KCSL+1 WHERE XMBH='PJ00003'" }
                                                 << "XM PJ00003";
        QTest::newRow("cost beside its purchases") << QStringList { "UPDATE XM SET CBJ=CBJ+1 WHERE XMBH='PJ00004'" }
                                                   << "XM PJ00004";
        QTest::newRow("broken ledger") << QStringList { "UPDATE KCLS SET QMSL=QMSL+1 WHERE ID=10" } << "KCLS 10";
        QTest::newRow("card balance beside its ledger")
            << QStringList { "UPDATE HYK SET YE=YE+1 WHERE KLXBH IN ('00001', '00002') AND ID=(SELECT MIN(ID) FROM HYK WHERE "
                             "KLXBH IN ('00001', '00002'))" }
            << "HYK ";
        QTest::newRow("card counts beside their ledger")
            << QStringList { "UPDATE HYKCS SET SYCS=SYCS+1 WHERE ID=(SELECT MIN(ID) FROM HYKCS)" } << "HYK ";
        QTest::newRow("card payment beside its receipt")
            << QStringList { "UPDATE SK SET SK=SK+1 WHERE ID=(SELECT MIN(S.ID) FROM SK S JOIN FKFS F ON F.FKBH=S.FKBH "
                             "WHERE F.HYK=1)" }
            << "SK ";
        QTest::newRow("shares of a line") << QStringList { "UPDATE WXLJS SET FE=FE+1 WHERE ID=1" } << "WXLJS ";
    }
    void checkFindsEachFault()
    {
        QFETCH(QStringList, breaking);
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString copy = dir.filePath("broken.db");
        sqlValue("PRAGMA wal_checkpoint(TRUNCATE)");
        QVERIFY(QFile::copy(m_file, copy));
        {
            QSqlDatabase side = QSqlDatabase::addDatabase("QSQLITE", "broken");
            side.setDatabaseName(copy);
            QVERIFY(side.open());
            for (const QString& sql : breaking) {
                QSqlQuery q(side);
                QVERIFY2(q.exec(sql), qPrintable(sql));
            }
            side.close();
        }
        QSqlDatabase::removeDatabase("broken");
        QString out;
        QCOMPARE(runTool({ copy }, &out, "varnel-check"), 1);
        QVERIFY2(out.startsWith(fault) || out.contains("\n" + fault), qPrintable(out));
        QVERIFY(!out.contains("cannot be checked"));
        // Not a file at all.
        QCOMPARE(runTool({ dir.filePath("none.db") }, nullptr, "varnel-check"), 2);
    }

    // The first copy repeats the shop's arguments except for the path, so equal digests show that
    // neither the path nor the time of the run enters the file. The second copy changes the seed
    // as well and must differ.
    void sameSeedSameFile()
    {
        QTemporaryDir dir;
        const QString again = dir.filePath("again.db");
        const QString other = dir.filePath("other.db");
        QCOMPARE(runTool(smallShop(again)), 0);
        QCOMPARE(runTool(smallShop(other, 8)), 0);
        // The open copy is checkpointed first so both files hold everything.
        sqlValue("PRAGMA wal_checkpoint(TRUNCATE)");
        QCOMPARE(digest(again), digest(m_file));
        QVERIFY(digest(other) != digest(m_file));

        // An existing file is never overwritten.
        QString out;
        // A timeout or crash is non-zero too; the message shows that the tool really refused, and
        // the digest that it left the file as it was.
        QVERIFY(runTool(smallShop(again), &out) != 0);
        QVERIFY(out.contains("already exists"));
        QCOMPARE(digest(again), digest(m_file));
    }
};

// Provides the QCoreApplication that applicationDirPath needs, without requiring a display.
QTEST_GUILESS_MAIN(TestGenerator)
#include "test_generator.moc"
