#include "core/Pinyin.h"

#include <QFile>
#include <QTest>

namespace
{

struct Name {
    PinyinName kind;
    QString text;
    QString initials;
};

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
    void initTestCase()
    {
        QVERIFY2(PinyinDictionaryLoaded(), qPrintable(PinyinDictionaryPath()));
        QVERIFY(names().size() >= 300);
    }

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
            phrases += PinyinInitials(n.text, n.kind) == n.initials;
            characters += CharPinyinInitials(n.text) == n.initials;
        }
        qInfo("%lld names: %d right by phrase, %d one character at a time", qlonglong(all.size()), phrases, characters);
        QCOMPARE(phrases, int(all.size() - kDictionaryMisses.size()));
        QVERIFY(characters < phrases);
    }

    void everyReadingIsOffered()
    {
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
        QCOMPARE(PinyinReadings("汽车维修", PinyinName::Thing, 1), QStringList { "QCWX" });
        QCOMPARE(PinyinReadings("3M滤清器", PinyinName::Thing).first(), QString("3MLQQ"));
        QVERIFY(PinyinReadings("长长长长长长长长", PinyinName::Thing).size() <= 8);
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
