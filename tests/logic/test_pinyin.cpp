/*
 * Checks the pinyin initials against a tab-separated list of names, a few hand-picked readings,
 * the database upgrade and the customer search. names() rereads the list on each call and feeds
 * both the row-by-row test and the comparison of phrases with characters. The upgrade tests write
 * rows through the current schema, set the stored version back and close the database, so that
 * reopening it does the work under test; that order matters. Where a MessageRecorder stands at the
 * top of a test, its count must still be zero at the end, so nothing was shown to the user on the
 * way.
 */
#include "TestSupport.h"
#include "core/Pinyin.h"
#include "masterdata/CustomerSearch.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

namespace
{

struct Name {
    PinyinName kind;
    QString text;
    QString initials;
};

// An unreadable file gives an empty list and no error, and a line without exactly three
// tab-separated fields is dropped silently. The size check in initTestCase is what turns either
// into a failure.
QVector<Name> names()
{
    QVector<Name> out;
    QFile f(QFINDTESTDATA("logic/pinyin_names.tsv"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QStringList p = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (p.size() != 3)
            continue;
        // "P" and "C" are the only marks told apart; a line with any other first field is tested
        // as a Thing.
        const PinyinName kind = p[0] == "P" ? PinyinName::Person : p[0] == "C" ? PinyinName::Guess : PinyinName::Thing;
        out.append({ kind, p[1], p[2] });
    }
    return out;
}

// Read otherwise by the dictionary, and left so: 关卡 is read guan ka there.
const QStringList kDictionaryMisses { "关卡" };

} // namespace

class TestPinyin : public QObject
{
    Q_OBJECT
private slots:
    // When this fails QTest runs none of the other tests, so a missing dictionary shows as one
    // clear message with its path, not as hundreds of wrong initials.
    void initTestCase()
    {
        QVERIFY2(PinyinDictionaryLoaded(), qPrintable(PinyinDictionaryPath()));
        // A floor, not an exact count: names can be added freely, while a lost or badly cut list
        // is noticed.
        QVERIFY(names().size() >= 300);
    }

    // Each name is also its row's tag, so a failure prints the name. The kind travels as an int
    // and is cast back in the test.
    void namesAsAClerkTypesThem_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initials");
        for (const Name& n : names())
            QTest::newRow(qPrintable(n.text)) << int(n.kind) << n.text << n.initials;
    }
    void namesAsAClerkTypesThem()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, initials);
        // The comparison below must fail for these names. Should the dictionary come to read one
        // as the list does, QTest reports an unexpected pass, and the name has to leave
        // kDictionaryMisses.
        if (kDictionaryMisses.contains(text))
            QEXPECT_FAIL("", "the dictionary's own reading", Continue);
        QCOMPARE(PinyinInitials(text, PinyinName(kind)), initials);
    }

    // Words read as words beat one character at a time on the same names; the figures go in the log.
    void phrasesBeatCharacters()
    {
        int phrases = 0, characters = 0;
        const QVector<Name> all = names();
        for (const Name& n : all) {
            // A comparison adds 1 when it holds and 0 when it doesn't.
            phrases += PinyinInitials(n.text, n.kind) == n.initials;
            characters += CharPinyinInitials(n.text) == n.initials;
        }
        qInfo("%lld names: %d right by phrase, %d one character at a time", qlonglong(all.size()), phrases, characters);
        // An exact figure: with 300 names and one known miss it must be 299. It relies on each
        // miss standing once in the list.
        QCOMPARE(phrases, int(all.size() - kDictionaryMisses.size()));
        QVERIFY(characters < phrases);
    }

    void everyReadingIsOffered()
    {
        // Only the first two readings are pinned, so rarer ones may follow in any order.
        QCOMPARE(PinyinReadings("长城", PinyinName::Thing).mid(0, 2), QStringList({ "CC", "ZC" }));
        QCOMPARE(PinyinReadings("空调", PinyinName::Thing).mid(0, 2), QStringList({ "KT", "KD" }));
        // One change before two: 长长 reads CC first, then one 长 as zhang, then both.
        const QStringList twice = PinyinReadings("长长", PinyinName::Thing);
        QCOMPARE(twice.first(), QString("CC"));
        QVERIFY(twice.indexOf("ZC") < twice.indexOf("ZZ"));
        // A surname keeps its reading; the given name offers its others.
        const QStringList person = PinyinReadings("曾长", PinyinName::Person);
        QCOMPARE(person.first(), QString("ZC"));
        QVERIFY(person.contains("ZZ"));
        QVERIFY(!person.contains("CC"));
        // With a limit of 1 only the likeliest reading comes back.
        QCOMPARE(PinyinReadings("汽车维修", PinyinName::Thing, 1), QStringList { "QCWX" });
        QCOMPARE(PinyinReadings("3M滤清器", PinyinName::Thing).first(), QString("3MLQQ"));
        // Two readings for each of eight characters would make 2^8 = 256 combinations; the list
        // stops at 8 at most.
        QVERIFY(PinyinReadings("长长长长长长长长", PinyinName::Thing).size() <= 8);
    }

    // Opening a file of the version that read one character at a time refreshes the codes it computed,
    // once, and keeps those typed by hand; the customers' search text follows.
    void upgradeRefreshesComputedCodes()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        // ZCQX, CW and ZQYX are what reading one character at a time gives, so they count as
        // computed. CHANGAN differs from that and must survive, and the NULL must stay NULL.
        sqlExec("INSERT INTO KH (KHBH, KHMC, PYJM) VALUES ('00001', '长城汽修', 'ZCQX'), ('00002', '曾伟', 'CW'), "
                "('00003', '长安车行', 'CHANGAN'), ('00004', '重庆银行', 'ZQYX'), ('00005', '张三', NULL)");
        sqlExec("INSERT INTO XM (XMBH, XMMC, PYJM, DWBH) VALUES ('A1', '空调清洗', 'KDQX', '00001'), "
                "('A2', '调整', 'tz', '00001')");
        sqlExec(QString(db.onServer() ? "UPDATE VARNEL_SCHEMA SET VERSION = %1" : "PRAGMA user_version = %1")
                    .arg(Store::PinyinVersion - 1));
        Store::closeDatabase();
        QString error;
        QVERIFY2(db.onServer() ? Store::openServer(TempDatabase::server(db.serverName()), &error)
                               : Store::openDatabase(db.path(), &error),
            qPrintable(error));
        QCOMPARE(Store::schemaVersion(Store::connection()), Store::SchemaVersion);
        // A NULL code comes out as "-", which keeps it apart from an empty string.
        const auto codes = [](const char* table, const char* key) {
            QStringList out;
            QSqlQuery q(Store::connection());
            q.exec(QString("SELECT COALESCE(PYJM, '-') FROM %1 ORDER BY %2").arg(table, key));
            while (q.next())
                out << q.value(0).toString();
            return out;
        };
        // 长安车行 and tz were typed by hand.
        QCOMPARE(codes("KH", "KHBH"), QStringList({ "CCQX", "ZW", "CHANGAN", "CQYH", "-" }));
        QCOMPARE(codes("XM", "XMBH"), QStringList({ "KTQX", "tz" }));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM KHSS WHERE KHNR LIKE '%CCQX%'").toInt(), 1);
        QCOMPARE(rec.count(), 0);
    }

    // Opening a file from before employees had initials gives each one, read as a person's name.
    void upgradeGivesEmployeesInitials()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('00001', '曾伟'), ('00002', '单雄'), ('00003', ' 解放 '), "
                "('00004', '')");
        for (const QString& sql : olderVersionStatements(Store::EmployeePinyinVersion - 1))
            if (!sql.startsWith("PRAGMA"))
                sqlExec(sql);
        sqlExec(QString(db.onServer() ? "UPDATE VARNEL_SCHEMA SET VERSION = %1" : "PRAGMA user_version = %1")
                    .arg(Store::EmployeePinyinVersion - 1));
        Store::closeDatabase();
        QString error;
        QVERIFY2(db.onServer() ? Store::openServer(TempDatabase::server(db.serverName()), &error)
                               : Store::openDatabase(db.path(), &error),
            qPrintable(error));
        QCOMPARE(Store::schemaVersion(Store::connection()), Store::SchemaVersion);
        QStringList codes;
        QSqlQuery q(Store::connection());
        q.exec("SELECT COALESCE(PYJM, '-') FROM YG ORDER BY YGBH");
        while (q.next())
            codes << q.value(0).toString();
        // A person's name whatever it looks like: 解 as the surname xie.
        QCOMPARE(codes, QStringList({ "ZW", "SX", "XF", "-" }));
        QCOMPARE(rec.count(), 0);
    }

    // A customer is found by the initials of any reading of its name, or of its contact; the likely
    // reading first.
    void searchFindsEveryReading()
    {
        MessageRecorder rec;
        TempDatabase db;
        QVERIFY2(db.isOpen(), qPrintable(db.error()));
        // One name with two likely readings, one that reads zc outright, and one whose own
        // initials lack zw, so that only its contact can match.
        const struct {
            const char* khbh;
            const char* name;
            const char* contact;
        } customers[] = { { "00001", "长城汽修", "" }, { "00002", "张成", "" }, { "00003", "鑫达物流", "曾伟" } };
        for (const auto& c : customers)
            sqlExec("INSERT INTO KH (KHBH, KHMC, LXR, PYJM, PYQT) VALUES (?, ?, ?, ?, ?)",
                { c.khbh, c.name, c.contact, PinyinInitials(c.name, PinyinName::Guess),
                    PinyinOtherReadings(c.name, PinyinName::Guess, c.contact) });
        // A failed search and one without hits both give an empty list; each comparison below
        // expects a hit, so either fails it.
        const auto found = [](const char* typed) {
            QList<MasterData::CustomerHit> hits;
            QStringList out;
            if (MasterData::FindCustomers(typed, &hits))
                for (const auto& h : hits)
                    out << h.khmc;
            return out;
        };
        QCOMPARE(found("cc"), QStringList { "长城汽修" });
        QCOMPARE(found("zc"), QStringList({ "张成", "长城汽修" })); // 张成 reads zc; 长城 only may
        // Capitals match as well as small letters, here through the less likely reading.
        QCOMPARE(found("ZCQX"), QStringList { "长城汽修" });
        QCOMPARE(found("zw"), QStringList { "鑫达物流" }); // by its contact
        QCOMPARE(found("xdwl"), QStringList { "鑫达物流" });
        QCOMPARE(rec.count(), 0);
    }

    void personNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("person");
        QTest::newRow("plain") << "张三" << true;
        QTest::newRow("polyphonic surname") << "曾伟" << true;
        QTest::newRow("compound surname") << "欧阳娜娜" << true;
        QTest::newRow("compound surname alone") << "欧阳" << false;
        QTest::newRow("a word") << "单车" << false;
        QTest::newRow("a word starting with a surname") << "曾经" << false;
        QTest::newRow("a shop") << "长城汽修" << false;
        QTest::newRow("a company") << "曾氏有限公司" << false;
        QTest::newRow("not a surname") << "鑫源" << false;
        // Five characters are too many, while the four of 欧阳娜娜 above pass.
        QTest::newRow("too long") << "张三丰收成" << false;
        QTest::newRow("latin") << "张A" << false;
        QTest::newRow("spaces around") << " 李四 " << true;
    }
    void personNames()
    {
        QFETCH(QString, text);
        QFETCH(bool, person);
        QCOMPARE(LooksLikePersonName(text), person);
    }
};

QTEST_GUILESS_MAIN(TestPinyin)
#include "test_pinyin.moc"
