// Two copies of the program on one database: what one writes while the other works must never be lost,
// mixed or silently overwritten, and a copy that has to wait says why when the wait runs out.
#include "TestSupport.h"
#include "core/Clock.h"
#include "core/Codes.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/OrderLogic.h"
#include "receivables/Receivables.h"
#include "store/Database.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <atomic>
#include <thread>

using namespace Orders;

namespace
{

const QVariant none;

// An order as the editor holds it: the header and its cached lines.
struct Editor {
    DataSet header;
    DataSet lines;
    Editor()
    {
        header.setTable("WX");
        lines.setTable("WXL");
        lines.setCachedUpdates(true);
    }
    bool open(const QString& zdbh)
    {
        return OpenQuery(header, "SELECT * FROM WX WHERE ZDBH=?", { zdbh })
            && OpenQuery(lines, "SELECT * FROM WXL WHERE ZDBH=? ORDER BY ID", { zdbh });
    }
    // 新增: the number is given now, as the editor gives it.
    bool startNew()
    {
        if (!open(QString()) || !header.append())
            return false;
        header.setValue("ZDBH", CreateOrderNum("ZDBH", "WX", "ZDRQ", "WX"));
        header.setValue("ZDRQ", DateText(Clock::today()));
        header.setValue("ZDSJ", DateTimeText(Clock::now()));
        header.setValue("SKZT", OrderStatus::Uncollected);
        header.setValue("KHBH", "00001");
        return true;
    }
    bool addLine(const QString& item, int sl, Money dj, const QString& who = QString())
    {
        if (!lines.append())
            return false;
        lines.setValue("ZDBH", header.value("ZDBH"));
        lines.setValue("XMBH", item);
        const QVariant quantity = Quantity::fromUnits(sl).toVariant();
        lines.setValue("SL", quantity);
        lines.setValue("DJ", dj.toVariant());
        lines.setValue("JE", CalcLineAmount(quantity, dj.toVariant()).value.toVariant());
        if (!who.isEmpty())
            lines.setValue("FWRY", who);
        if (!lines.post())
            return false;
        header.setValue("HJJE", CalcOrderTotal(lines)->toVariant());
        return true;
    }
};

void seed()
{
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '甲'), ('00002', '乙')");
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '京A1')");
    sqlExec("INSERT INTO XM (XMBH, XMMC) VALUES ('A', '机油'), ('B', '滤芯')");
    sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('00001', '王师傅')");
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, KHBH, CLBH, HJJE, SKZT) VALUES "
            "('WX_202101290001', '2021-01-29', '00001', '00001', 1000000, '1'), "
            "('WX_202101290002', '2021-01-29', '00001', '00001', 500000, '1')");
    sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_202101290001', 'A', 100, 1000000, 1000000), "
            "('WX_202101290002', 'B', 100, 500000, 500000)");
}

// Runs statements on a connection of its own, as the other copy of the program.
void otherCopy(const QString& location, const QStringList& statements)
{
    {
        QSqlDatabase db = TempDatabase::openSide(location, "other");
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            if (!q.exec(sql))
                QFAIL(qPrintable(sql + ": " + q.lastError().text()));
        }
    }
    QSqlDatabase::removeDatabase("other");
}

// The other copy holds a write on the order (and, on SQLite, on the whole file) for `holdMs`, on a
// thread of its own, from the moment this returns until the thread is joined.
class Holder
{
public:
    Holder(const QString& location, int holdMs)
    {
        m_thread = std::thread([this, location, holdMs] {
            {
                QSqlDatabase db = TempDatabase::openSide(location, "holder");
                QSqlQuery q(db);
                // SQLite has one writer at a time; on a server the other copy holds the order's row.
                const bool began = Store::isPostgres()
                    ? q.exec("BEGIN") && q.exec("SELECT ID FROM WX WHERE ZDBH='WX_202101290001' FOR UPDATE")
                    : q.exec("BEGIN IMMEDIATE");
                m_held = began ? 1 : -1;
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                q.exec("COMMIT");
            }
            QSqlDatabase::removeDatabase("holder");
        });
        while (m_held == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~Holder() { m_thread.join(); }
    bool held() const { return m_held == 1; }

private:
    std::thread m_thread;
    std::atomic<int> m_held { 0 };
};

// ---- The other copy as a process of its own: creates orders and collects each of them.
class PrintingSink final : public Messages::Sink
{
public:
    void show(const QString& title, const QString& text) override
    {
        fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(text));
        failed = true;
    }
    bool confirm(const QString& title, const QString& text) override
    {
        show(title, text);
        return false;
    }
    bool failed = false;
};

int runOrderWorker()
{
    PrintingSink sink;
    Messages::setSink(&sink);
    Store::setBusyTimeoutMs(10000);
    QString error;
    if (!TempDatabase::openLocation(qEnvironmentVariable("VARNEL_WORKER_DB"), &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const int orders = qEnvironmentVariableIntValue("VARNEL_WORKER_ORDERS");
    int renumbered = 0;
    for (int i = 0; i < orders; ++i) {
        Editor e;
        if (!e.startNew())
            return 3;
        // The user types for a moment between 新增 and 保存: the other process takes numbers meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(1, 15)));
        if (!e.addLine("A", 1 + i % 3, Money::fromRaw(100000 + i * 100)))
            return 4;
        const SaveResult saved = SaveOrder(e.header, e.lines);
        if (!saved) {
            fprintf(stderr, "save: %s\n", qPrintable(saved.message));
            return 5;
        }
        if (!saved.renumbered.isEmpty())
            ++renumbered;
        const Money total = e.header.money("HJJE");
        if (!Receivables::collect({ e.header.text("ZDBH"), total, Money(), total, "00001" }))
            return 6;
    }
    fprintf(stdout, "renumbered %d\n", renumbered);
    return sink.failed ? 7 : 0;
}

// The other PC collects one order in full, in a process and on a connection of its own.
int runCollectWorker()
{
    PrintingSink sink;
    Messages::setSink(&sink);
    QString error;
    if (!TempDatabase::openLocation(qEnvironmentVariable("VARNEL_WORKER_DB"), &error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const QString zdbh = qEnvironmentVariable("VARNEL_WORKER_ORDER");
    bool ok = false;
    const Money total = Money::fromVariant(QueryValue("SELECT HJJE FROM WX WHERE ZDBH=?", { zdbh }, &ok));
    if (!ok || !Receivables::collect({ zdbh, total, Money(), total, "00001" }))
        return 3;
    return sink.failed ? 7 : 0;
}

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT
private slots:
    // Whatever these writes leave must be what the program keeps.
    void initTestCase() { TempDatabase::checkConsistencyOnClose(); }
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30))); }
    void cleanup() { Clock::setFixed({}); }

    // The collection dialog showed 100; another copy added a line (130) before it was confirmed.
    void collectionRefusedWhenTheTotalChanged()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        seed();
        const Receivables::Collection shown { "WX_202101290001", M("100"), M("0"), M("100"), "00001" };
        otherCopy(db.location(),
            { "INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX_202101290001', 'B', 100, 300000, 300000)",
                "UPDATE WX SET HJJE=1300000 WHERE ZDBH='WX_202101290001'" });
        QVERIFY(!Receivables::collect(shown));
        QVERIFY(rec.takeOne().contains("合计金额已由 100.00 变为 130.00"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK").toInt(), 0);
        QCOMPARE(sqlValue("SELECT SKZT FROM WX WHERE ZDBH='WX_202101290001'").toString(), QString("1"));
        QVERIFY(sqlValue("SELECT SSJE FROM WX WHERE ZDBH='WX_202101290001'").isNull());

        // A discount counts as part of what was shown: 100 + 30 is the new total.
        QVERIFY(Receivables::collect({ "WX_202101290001", M("100"), M("30"), M("100"), "00001" }));
        QCOMPARE(sqlValue("SELECT YSJE || ',' || YHJE || ',' || SKZT FROM WX WHERE ZDBH='WX_202101290001'").toString(),
            QString("1000000,300000,3"));
    }

    // This PC edits an order and adds a part there is too little of, while another PC collects the order:
    // the save is refused as collected and never first asks about stock going below zero.
    void orderCollectedElsewhereIsRefusedBeforeStockIsAsked()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        sqlExec("INSERT INTO XM (XMBH, XMMC, XMLX) VALUES ('P', '刹车片', '配件')");
        // On an order nobody collected, that part is asked about.
        Editor b;
        QVERIFY(b.open("WX_202101290002"));
        QVERIFY(b.header.edit());
        QVERIFY(b.addLine("P", 2, M("50")));
        rec.answer(false);
        QCOMPARE(SaveOrder(b.header, b.lines).error, SaveResult::Error::Told);
        QCOMPARE(rec.titles(), QStringList { "库存不足" });
        rec.take();

        Editor a;
        QVERIFY(a.open("WX_202101290001"));
        QVERIFY(a.header.edit());
        QVERIFY(a.addLine("P", 2, M("50")));
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VARNEL_WORKER", "collect");
        env.insert("VARNEL_WORKER_DB", db.location());
        env.insert("VARNEL_WORKER_ORDER", "WX_202101290001");
        other.setProcessEnvironment(env);
        other.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(other.waitForFinished(60000));
        QVERIFY2(other.exitCode() == 0, qPrintable(QString::fromUtf8(other.readAllStandardError())));
        QCOMPARE(sqlValue("SELECT SKZT FROM WX WHERE ZDBH='WX_202101290001'").toString(), QString("3"));

        const SaveResult saved = SaveOrder(a.header, a.lines);
        QCOMPARE(saved.error, SaveResult::Error::Collected);
        QVERIFY(saved.message.contains("已做过账款处理"));
        QVERIFY2(rec.titles().isEmpty(), qPrintable(rec.titles().join(',')));
        QCOMPARE(a.header.state(), DataSet::State::Edit); // what was typed stays on screen
        // Nothing of the refused save is written: the collected order keeps its one line, no stock moved.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXL WHERE ZDBH='WX_202101290001'").toInt(), 1);
        QCOMPARE(sqlValue("SELECT COALESCE(KCSL,0) FROM XM WHERE XMBH='P'").toLongLong(), 0);
        QCOMPARE(sqlValue("SELECT SSJE FROM WX WHERE ZDBH='WX_202101290001'").toLongLong(), 1000000);
    }

    // A payment method deleted by the other copy while the dialog was open is not booked.
    void collectionRefusedWhenItsPaymentMethodWasDeleted()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        otherCopy(db.location(), { "DELETE FROM FKFS WHERE FKBH='00002'" });
        QVERIFY(!Receivables::collect({ "WX_202101290002", M("50"), M("0"), M("50"), "00002" }));
        QVERIFY(rec.takeOne().contains("付款方式“00002”已被删除"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK").toInt(), 0);
        QCOMPARE(sqlValue("SELECT SKZT FROM WX WHERE ZDBH='WX_202101290002'").toString(), QString("1"));
    }

    // Two copies edit one order and both add a line: the first save wins, the second is refused whole.
    void secondSaveOfOneOrderIsRefused()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Editor a, b;
        QVERIFY(a.open("WX_202101290001"));
        QVERIFY(b.open("WX_202101290001"));
        QVERIFY(a.header.edit());
        QVERIFY(b.header.edit());
        QVERIFY(a.addLine("B", 2, M("100")));
        QVERIFY(b.addLine("A", 1, M("77.77")));
        QVERIFY(SaveOrder(a.header, a.lines));

        const SaveResult second = SaveOrder(b.header, b.lines);
        QCOMPARE(second.error, SaveResult::Error::Changed);
        QVERIFY(second.message.contains("已被另一台电脑修改"));
        QCOMPARE(b.header.state(), DataSet::State::Edit); // nothing the user typed is lost
        QVERIFY(b.lines.hasPendingUpdates());
        // The order is A's, whole: its total is the sum of its lines.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXL WHERE ZDBH='WX_202101290001'").toInt(), 2);
        QCOMPARE(sqlValue("SELECT HJJE FROM WX WHERE ZDBH='WX_202101290001'").toLongLong(), 3000000);
        QCOMPARE(sqlValue("SELECT SUM(JE) FROM WXL WHERE ZDBH='WX_202101290001'").toLongLong(), 3000000);
        // Asking again does not slip through either.
        QCOMPARE(SaveOrder(b.header, b.lines).error, SaveResult::Error::Changed);

        // A saves again from what it now holds: its own saves do not count against it.
        QVERIFY(a.header.edit());
        a.header.setValue("BZ", "再改");
        QVERIFY(SaveOrder(a.header, a.lines));
        // A collection and its reversal count as changes too.
        QVERIFY(a.header.edit());
        a.header.setValue("BZ", "收款后");
        QString receipt;
        QVERIFY(Receivables::collect({ "WX_202101290001", M("300"), M("0"), M("300"), "00001" }, &receipt));
        QCOMPARE(SaveOrder(a.header, a.lines).error, SaveResult::Error::Collected);
        QVERIFY(Receivables::reverse(receipt, "收错了"));
        QCOMPARE(SaveOrder(a.header, a.lines).error, SaveResult::Error::Changed);

        // An order the other copy deleted is not written again.
        Editor c;
        QVERIFY(c.open("WX_202101290002"));
        QVERIFY(c.header.edit());
        c.header.setValue("BZ", "改");
        otherCopy(db.location(),
            { "DELETE FROM WXL WHERE ZDBH='WX_202101290002'", "DELETE FROM WX WHERE ZDBH='WX_202101290002'" });
        const SaveResult gone = SaveOrder(c.header, c.lines);
        QCOMPARE(gone.error, SaveResult::Error::Changed);
        QVERIFY(gone.message.contains("已被另一台电脑删除"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX WHERE ZDBH='WX_202101290002'").toInt(), 0);
    }

    // What an order names, deleted by the other copy after the editor read its lists.
    void saveRefusedWhenWhatItNamesWasDeleted_data()
    {
        QTest::addColumn<QString>("deletion");
        QTest::addColumn<QString>("named");
        QTest::newRow("customer") << "DELETE FROM KH WHERE KHBH='00001'" << "客户“00001”已被删除";
        QTest::newRow("vehicle") << "DELETE FROM CL WHERE CLBH='00001'" << "车辆“00001”已被删除";
        QTest::newRow("item") << "DELETE FROM XM WHERE XMBH='B'" << "项目编号“B”已被删除";
        QTest::newRow("employee") << "DELETE FROM YG WHERE YGBH='00001'" << "服务人员“00001”已被删除";
    }
    void saveRefusedWhenWhatItNamesWasDeleted()
    {
        QFETCH(QString, deletion);
        QFETCH(QString, named);
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Editor e;
        QVERIFY(e.startNew());
        e.header.setValue("CLBH", "00001");
        QVERIFY(e.addLine("B", 1, M("10"), "00001"));
        otherCopy(db.location(), { deletion });
        const SaveResult saved = SaveOrder(e.header, e.lines);
        QCOMPARE(saved.error, SaveResult::Error::Missing);
        QVERIFY2(saved.message.contains(named), qPrintable(saved.message));
        QCOMPARE(e.header.state(), DataSet::State::Insert);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX").toInt(), 2);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXL").toInt(), 2);
    }

    // Both copies pressed 新增 and were shown the same number; the second to save gets the next one.
    void numberTakenMeanwhileIsReplacedAtSave()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Editor a, b;
        QVERIFY(a.startNew());
        QVERIFY(b.startNew());
        QCOMPARE(b.header.text("ZDBH"), QString("WX_202101290003"));
        QVERIFY(a.addLine("A", 1, M("10")));
        QVERIFY(b.addLine("B", 2, M("20")));
        const SaveResult first = SaveOrder(a.header, a.lines);
        QVERIFY(first);
        QVERIFY(first.renumbered.isEmpty());
        QVERIFY(first.message.isEmpty());
        const SaveResult second = SaveOrder(b.header, b.lines);
        QVERIFY(second);
        QCOMPARE(second.renumbered, QString("WX_202101290004"));
        QCOMPARE(second.message, QString("单号 WX_202101290003 已被另一台电脑使用，本单已按新单号 WX_202101290004 保存"));
        QCOMPARE(b.header.text("ZDBH"), QString("WX_202101290004"));
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("ZDBH || ':' || XMBH")
                     + " FROM (SELECT * FROM WXL WHERE ZDBH>'WX_202101290002' ORDER BY ID) AS L")
                     .toString(),
            QString("WX_202101290003:A,WX_202101290004:B"));
        QCOMPARE(sqlValue("SELECT HJJE FROM WX WHERE ZDBH='WX_202101290004'").toLongLong(), 400000);

        // A quick customer: its code was taken while the dialog was open.
        gKHBH = "00003";
        gKHMC = "丙";
        gJC = gPYJM = gDH = gLXR = gDZ = gBZ = gCPHM = gCJH = gQCXH = gDPH = gFDJH = QString();
        gXSLC = 0;
        gXCBY = gNJSJ = gCXDQ = QDate();
        otherCopy(db.location(), { "INSERT INTO KH (KHBH, KHMC) VALUES ('00003', '别人')" });
        QString clbh;
        QVERIFY(InsertQuickCustomer(&clbh));
        QCOMPARE(rec.takeOne(), QString("客户编号 00003 已被另一台电脑使用，已按新编号 00004 保存"));
        QCOMPARE(gKHBH, QString("00004"));
        QCOMPARE(sqlValue("SELECT KHBH FROM CL WHERE CLBH=?", { clbh }).toString(), QString("00004"));
        QCOMPARE(sqlValue("SELECT KHMC FROM KH WHERE KHBH='00003'").toString(), QString("别人"));
    }

    // The other copy is writing: edit, collection, repayment and delete wait for it instead of failing.
    void writersWaitForTheOtherCopy()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Store::setBusyTimeoutMs(5000);
        QString error;
        QVERIFY2(TempDatabase::openLocation(db.location(), &error), qPrintable(error));

        Editor e;
        QVERIFY(e.open("WX_202101290001"));
        QVERIFY(e.header.edit());
        e.header.setValue("BZ", "本机");
        QElapsedTimer timer;
        {
            Holder other(db.location(), 600);
            QVERIFY(other.held());
            timer.start();
            QVERIFY(SaveOrder(e.header, e.lines));
        }
        QVERIFY(timer.elapsed() >= 400);
        {
            Holder other(db.location(), 400);
            QVERIFY(Receivables::collect({ "WX_202101290001", M("100"), M("0"), M("60"), "00001" }));
        }
        {
            Holder other(db.location(), 400);
            QVERIFY(Receivables::repay({ "WX_202101290001", M("40"), M("40"), M("0"), "00001" }));
        }
        {
            Editor d;
            QVERIFY(d.open("WX_202101290002"));
            Holder other(db.location(), 400);
            QVERIFY(DeleteOrder(d.header));
        }
        QCOMPARE(sqlValue("SELECT BZ || SKZT FROM WX WHERE ZDBH='WX_202101290001'").toString(), QString("本机3"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX").toInt(), 1);

        // A wait that runs out is named, and nothing is written.
        if (!TempDatabase::onServer()) {
            Store::setBusyTimeoutMs(200);
            QVERIFY(TempDatabase::openLocation(db.location(), &error));
            Editor late;
            QVERIFY(late.startNew());
            QVERIFY(late.addLine("A", 1, M("1")));
            Holder other(db.location(), 1500);
            const SaveResult saved = SaveOrder(late.header, late.lines);
            QCOMPARE(saved.error, SaveResult::Error::Busy);
            QVERIFY2(saved.message.contains(Store::causeText(Store::ErrorCause::Locked)), qPrintable(saved.message));
            QVERIFY(!Receivables::collect({ "WX_202101290001", M("100"), M("0"), M("60"), "00001" }));
            QVERIFY(rec.takeOne().contains(Store::causeText(Store::ErrorCause::Locked)));
        }
    }

    // Two processes on one database create orders and collect them at the same time: every order and
    // every receipt is there once, under its own number, each collected at its own total.
    void twoProcessesCreateAndCollectWithoutColliding()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Store::closeDatabase(); // the test only looks afterwards
        const int perProcess = 25;
        QList<QProcess*> workers;
        for (int i = 0; i < 2; ++i) {
            auto* p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("VARNEL_WORKER", "orders");
            env.insert("VARNEL_WORKER_DB", db.location());
            env.insert("VARNEL_WORKER_ORDERS", QString::number(perProcess));
            p->setProcessEnvironment(env);
            p->start(QCoreApplication::applicationFilePath(), {});
            workers << p;
        }
        int renumbered = 0;
        for (QProcess* p : workers) {
            QVERIFY(p->waitForFinished(120000));
            const QString out = QString::fromUtf8(p->readAllStandardOutput());
            QVERIFY2(p->exitCode() == 0, qPrintable(QString::fromUtf8(p->readAllStandardError()) + out));
            renumbered += out.section(' ', 1).trimmed().toInt();
        }
        qInfo("numbers replaced at save: %d", renumbered);
        QString error;
        QVERIFY2(TempDatabase::openLocation(db.location(), &error), qPrintable(error));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX").toInt(), 2 + 2 * perProcess);
        QCOMPARE(sqlValue("SELECT COUNT(DISTINCT ZDBH) FROM WX").toInt(), 2 + 2 * perProcess);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM SK").toInt(), 2 * perProcess);
        QCOMPARE(sqlValue("SELECT COUNT(DISTINCT SKBH) FROM SK").toInt(), 2 * perProcess);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WX W WHERE W.SKZT='3' AND W.SSJE=W.HJJE AND W.HJJE="
                          "(SELECT SUM(JE) FROM WXL WHERE WXL.ZDBH=W.ZDBH) AND W.SSJE="
                          "(SELECT SUM(SK) FROM SK WHERE SK.YDBH=W.ZDBH)")
                     .toInt(),
            2 * perProcess);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariable("VARNEL_WORKER") == QLatin1String("orders"))
        return runOrderWorker();
    if (qEnvironmentVariable("VARNEL_WORKER") == QLatin1String("collect"))
        return runCollectWorker();
    TestConcurrency test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_concurrency.moc"
