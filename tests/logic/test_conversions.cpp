/*
 * Pins down how amounts, quantities, rates and typed text are parsed, rounded and shown, by
 * comparing the results of the core conversion functions with literal expected values. Most inputs
 * come from tables: a slot ending in _data fills rows, and Qt Test runs the slot of the same base
 * name once per row. The expected numbers rest on two scales, Money counting ten-thousandths of a
 * yuan and Quantity counting hundredths, so 12.5 is raw 125000 in one and 1250 in the other. The
 * slots share no state, so their order does not matter.
 */
#include "core/DataSet.h"
#include "core/Money.h"
#include "core/uSys.h"

#include <QTest>
#include <climits>
#include <cmath>

// Qt Test finds the tests through the meta-object, so a new one has to be a private slot. Because
// Q_OBJECT stands in a .cpp, the .moc include at the end is needed to link.
class TestConversions : public QObject
{
    Q_OBJECT
private slots:
    void moneyToCn_data()
    {
        // Column order and types are a contract with the rows and with QFETCH: a value streamed
        // with another type, such as an int for this double, aborts the test at run time.
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "零元整";
        QTest::newRow("1") << 1.0 << "壹元整";
        QTest::newRow("10.5") << 10.5 << "壹拾元伍角整";
        // With no yuan part, neither 零元 nor a closing 整 is written; 整 ends only amounts that have
        // no fen.
        QTest::newRow("0.05") << 0.05 << "伍分";
        // 0.125 is exact in binary, so this is a true tie and shows that halves go up, to 0.13.
        QTest::newRow("0.125 rounds up") << 0.125 << "壹角叁分";
        QTest::newRow("100.01") << 100.01 << "壹佰元零壹分";
        QTest::newRow("1001") << 1001.0 << "壹仟零壹元整";
        QTest::newRow("1234.56") << 1234.56 << "壹仟贰佰叁拾肆元伍角陆分";
        QTest::newRow("100000") << 100000.0 << "壹拾万元整";
        QTest::newRow("105000") << 105000.0 << "壹拾万伍仟元整";
        QTest::newRow("-8.3") << -8.3 << "负捌元叁角整";
        QTest::newRow("-0.5") << -0.5 << "负伍角整";
        // Sections of 万, 亿 and 万亿: an empty section writes nothing, a gap before a digit one 零.
        QTest::newRow("9999") << 9999.0 << "玖仟玖佰玖拾玖元整";
        QTest::newRow("10000") << 10000.0 << "壹万元整";
        QTest::newRow("10001") << 10001.0 << "壹万零壹元整";
        QTest::newRow("10010") << 10010.0 << "壹万零壹拾元整";
        QTest::newRow("11000") << 11000.0 << "壹万壹仟元整";
        QTest::newRow("1000100") << 1000100.0 << "壹佰万零壹佰元整";
        QTest::newRow("9999999.99") << 9999999.99 << "玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
        QTest::newRow("99999999") << 99999999.0 << "玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元整";
        QTest::newRow("100000000") << 100000000.0 << "壹亿元整";
        QTest::newRow("100000001") << 100000001.0 << "壹亿零壹元整";
        QTest::newRow("100001000") << 100001000.0 << "壹亿零壹仟元整";
        QTest::newRow("100010000") << 100010000.0 << "壹亿零壹万元整";
        QTest::newRow("110000000") << 110000000.0 << "壹亿壹仟万元整";
        // The digits split into 2 | 0100 | 0000 from 亿 downwards: the leading 0 of the middle
        // section gives the 零, and the empty last section leaves only 元 before the jiao.
        QTest::newRow("201000000.5") << 201000000.5 << "贰亿零壹佰万元伍角整";
        QTest::newRow("1000000000") << 1000000000.0 << "壹拾亿元整";
        // The zero jiao between 元 and a nonzero fen is a gap as well, hence 零壹分.
        QTest::newRow("100000000.01") << 100000000.01 << "壹亿元零壹分";
        QTest::newRow("1000000000000") << 1000000000000.0 << "壹万亿元整";
        QTest::newRow("1000000000001") << 1000000000001.0 << "壹万亿零壹元整";
        QTest::newRow("1000100000000") << 1000100000000.0 << "壹万亿零壹亿元整";
        QTest::newRow("9999999999999.99")
            << 9999999999999.99 << "玖万亿玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
        // A negative amount that rounds to nothing is nothing, without a sign.
        QTest::newRow("-0.004") << -0.004 << "零元整";
        QTest::newRow("-0.005 rounds away") << -0.005 << "负壹分";
    }
    void moneyToCn()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(MoneyToCn(amount), text);
        // The Money overload must give the same text although its input was first rounded to four
        // decimals; -0.004 becomes raw -40 and still ends as 零元整.
        QCOMPARE(MoneyToCn(Money::fromDouble(amount)), text);
    }

    // No number at all is no text, not a read beyond the numerals.
    void moneyToCnOfNoNumber()
    {
        // 1e300 is finite, so a check for NaN and infinity alone would not stop it; the size of
        // the amount has to be tested too.
        for (double v : { std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300 })
            QCOMPARE(MoneyToCn(v), QString());
        QCOMPARE(MoneyToCn(Money::fromRaw(-Money::MaxRaw)), QString("负玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"));
        // The magnitude of INT64_MIN does not fit in an int64, so simply negating it would
        // overflow. Raw -9223372036854775808 is -922337203685477.5808 yuan, which rounds to .58.
        QCOMPARE(MoneyToCn(Money::fromRaw(INT64_MIN)), QString("负玖佰贰拾贰万亿叁仟叁佰柒拾贰亿零叁佰陆拾捌万伍仟肆佰柒拾柒元伍角捌分"));
    }

    void getPYJM_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("initials");
        QTest::newRow("plain") << "汽车维修"
                               << "QCWX";
        QTest::newRow("latin and digits stay") << "3M滤清器"
                                               << "3MLQQ";
        QTest::newRow("O range") << "欧阳"
                                 << "OY";
        QTest::newRow("full-width brackets") << "车辆（小）"
                                             << "CL（X）";
        // GB2312 orders its first-level characters by pinyin but the second level by radical, so
        // code ranges alone cannot yield the initial of 鬟.
        QTest::newRow("second level") << "丫鬟"
                                      << "YH";
        QTest::newRow("lower case kept") << "abc机油"
                                         << "abcJY";
        QTest::newRow("beyond GB2312 first level") << "深圳鑫莞睿孚梓"
                                                   << "SZXGRFZ";
        QTest::newRow("brand") << "美孚"
                               << "MF";
        // 行 is read xing, not hang, and 重 is read zhong, not chong: one fixed reading per
        // character, whatever word it stands in.
        QTest::newRow("polyphonic: most common reading") << "行车重量"
                                                         << "XCZL";
        // This character lies outside the BMP and takes two QChars, yet must give one letter.
        // Stepping through the string by QChar would see two surrogates instead; the emoji row
        // needs the same care to come through whole.
        QTest::newRow("extension B") << "𠀀车"
                                     << "HC";
        QTest::newRow("emoji stays") << "😀车"
                                     << "😀C";
        QTest::newRow("empty") << ""
                               << "";
    }
    void getPYJM()
    {
        QFETCH(QString, text);
        QFETCH(QString, initials);
        QCOMPARE(GetPYJM(text), initials);
    }

    void replaceStr()
    {
        // The first two characters become one 零 and the third is left over, giving two. Scanning
        // the result again would collapse it to a single 零.
        QCOMPARE(ReplaceStr("零零零", "零零", "零"), QString("零零")); // not rescanned
        QCOMPARE(ReplaceStr("aAa", "a", "b"), QString("bAb")); // case-sensitive
        // An empty search text matches at every position, so it has to return the input unchanged.
        QCOMPARE(ReplaceStr("abc", "", "x"), QString("abc"));
    }

    void getConnStr()
    {
        QCOMPARE(GetConnStr(QString()), QString());
        QCOMPARE(GetConnStr("/shop/Data/DB.db"), QString("/shop/Data/DB.db"));
        // Callers can append a file name directly only as long as the trailing slash is kept.
        QVERIFY(GetAppPath().endsWith('/'));
    }

    void lookupFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        // The row: code, name, short name, pinyin, size, unit, price, remark, type
        QTest::newRow("pinyin upper") << "QC" << true;
        QTest::newRow("pinyin lower") << "qc" << true;
        QTest::newRow("remark upper") << "XYZ" << true;
        QTest::newRow("name part") << "机油" << true;
        QTest::newRow("full-width") << "ＱＣ" << true;
        // Under SQL LIKE the underscore would stand for 油 and match 机油格; in the next row the
        // percent sign would likewise match P001.
        QTest::newRow("underscore is literal") << "机_格" << false;
        QTest::newRow("percent is literal") << "P%1" << false;
        QTest::newRow("quote is literal") << "'" << false;
        QTest::newRow("empty matches all") << "" << true;
        QTest::newRow("nothing") << "ZZ" << false;
    }
    void lookupFilter()
    {
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        // Keep these values in step with the rows above: XYZ matches only through the remark, and
        // QC only through the pinyin.
        const QStringList row { "P001", "机油格", "机油", "QCJYG", "5W-30", "个", "45", "note xyz", "配件" };
        QCOMPARE(LookupFilterMatches(row, typed), matches);
    }

    void halfWidth()
    {
        QCOMPARE(HalfWidth("１２０．５"), QString("120.5"));
        QCOMPARE(HalfWidth("ＡｂＣ－　"), QString("AbC- "));
        // The ideographic full stop is left alone here, while Quantity::parse accepts it as a
        // decimal point, so that rule belongs to number parsing and not to HalfWidth.
        QCOMPARE(HalfWidth("深圳。"), QString("深圳。"));
        // Whitespace is dropped inside the text as well as at its ends, after which the full-width
        // letters and digits compare equal to half-width ones.
        QCOMPARE(SearchText(" 粤Ｂ\t１２\n "), QString("粤B12"));
    }

    void likeContainsEscapes() { QCOMPARE(LikeContains("50%_a\\"), QString("%50\\%\\_a\\\\%")); }

    void moneyParsingAndFormatting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("raw");
        QTest::newRow("int") << "12" << true << qint64(120000);
        QTest::newRow("grouped") << "1,234.56" << true << qint64(12345600);
        QTest::newRow("negative") << "-0.5" << true << qint64(-5000);
        // 0.00005 is half of the smallest raw step and rounds up to 1.
        QTest::newRow("rounds fifth decimal") << "0.00005" << true << qint64(1);
        QTest::newRow("spaces") << " 3.1 " << true << qint64(31000);
        QTest::newRow("text") << "abc" << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("huge") << "99999999999999999999" << false << qint64(0);
    }
    void moneyParsingAndFormatting()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, raw);
        Money m;
        QCOMPARE(Money::parse(text, &m), ok);
        // The value is compared only after a successful parse; what m holds after a refusal is not
        // fixed by this test.
        if (ok)
            QCOMPARE(m.raw(), raw);
    }

    void moneyFormats()
    {
        QCOMPARE(Money::fromRaw(12345600).toGrouped(), QString("1,234.56"));
        // -1234.5650 is a tie at the third decimal and moves away from zero, to .57.
        QCOMPARE(Money::fromRaw(-12345650).toGrouped(), QString("-1,234.57"));
        QCOMPARE(Money::fromRaw(5).toString(), QString("0.00"));
        QCOMPARE(Money::fromRaw(50).toString(), QString("0.01"));
        QCOMPARE(Money::fromRaw(1000000000).toGrouped(), QString("100,000.00"));
        QCOMPARE(Money::fromRaw(15000).toPlain(), QString("1.5"));
        // These amounts are not exact as doubles, so the same subtraction there may leave a tiny
        // remainder. In raw units it is 1504000 - 1003000 - 501000 = 0.
        QCOMPARE(Money::fromDouble(150.40) - Money::fromDouble(100.30) - Money::fromDouble(50.10), Money());
    }

    // The one shown form of an amount, wherever it appears.
    void moneyShown_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << qint64(0) << "0.00";
        QTest::newRow("whole") << qint64(3500000) << "350.00";
        QTest::newRow("one decimal") << qint64(12345000) << "1,234.50";
        QTest::newRow("million") << qint64(10000000000) << "1,000,000.00";
        QTest::newRow("largest amount") << Money::MaxRaw << "9,999,999.99";
        QTest::newRow("half fen up") << qint64(50) << "0.01";
        QTest::newRow("below half fen") << qint64(49) << "0.00";
        // The sign must be decided after rounding: -0.0049 becomes zero and then has none.
        QTest::newRow("negative below half fen is no minus zero") << qint64(-49) << "0.00";
        QTest::newRow("negative half fen away from zero") << qint64(-50) << "-0.01";
        QTest::newRow("negative grouped") << qint64(-12345650) << "-1,234.57";
        QTest::newRow("sub-fen cost") << qint64(1234) << "0.12";
        QTest::newRow("three digits no comma") << qint64(9999900) << "999.99";
        // 9999.9950 carries through every digit to 10,000.00, so the comma has to be placed after
        // rounding, not before.
        QTest::newRow("four digits comma") << qint64(99999950) << "10,000.00";
    }
    void moneyShown()
    {
        QFETCH(qint64, raw);
        QFETCH(QString, shown);
        QCOMPARE(moneyText(Money::fromRaw(raw)), shown);
        QCOMPARE(yuanText(Money::fromRaw(raw)), shown + "元");
        // A grid shows the stored value the same way.
        QCOMPARE(DataSetModel::displayText(QVariant::fromValue<qlonglong>(raw), Store::Kind::Money), shown);
    }

    void rateTimesPrice()
    {
        Rate r;
        QVERIFY(Rate::parse("0.9", &r));
        QCOMPARE(applyRate(Quantity::fromUnits(2), Money::fromUnits(50), r), Money::fromUnits(90));
        QVERIFY(Rate::parse("0.333333333333333", &r));
        // 0.999999999999999 rounds to 1.00
        QCOMPARE(applyRate(Quantity::fromUnits(3), Money::fromUnits(1), r).raw(), qint64(10000));
        // r is still the fifteen-digit third: 597.75 times it falls just short of 199.25, and
        // rounding to the fen restores it where cutting off would give 199.24.
        QCOMPARE(applyRate(Quantity::fromRaw(150), Money::fromRaw(3985000), r).raw(), qint64(1992500)); // 1.5 x 398.50 x 1/3
        QCOMPARE(roundToFen(Money::fromRaw(-15)), Money::fromRaw(-0)); // -0.0015 -> 0.00
        QCOMPARE(roundToFen(Money::fromRaw(-50)), Money::fromRaw(-100)); // half a fen away from zero
        QVERIFY(Rate::parse("1.5", &r));
        QCOMPARE(r.toPlain(), QString("1.5"));
    }

    // Quantities keep two decimals exactly; an input method's full-width digits and points are digits.
    void quantitiesAndFullWidthNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("isQuantity");
        QTest::addColumn<qint64>("hundredths");
        QTest::newRow("whole") << "2" << true << qint64(200);
        QTest::newRow("litres") << "1.5" << true << qint64(150);
        QTest::newRow("two decimals") << " 2.25 " << true << qint64(225);
        // A third decimal is accepted when it is zero, since nothing is lost; 1.255 below would
        // lose its 5.
        QTest::newRow("trailing zero") << "1.250" << true << qint64(125);
        QTest::newRow("full-width digits") << "１２" << true << qint64(1200);
        QTest::newRow("full-width point") << "１２．５" << true << qint64(1250);
        QTest::newRow("ideographic point") << "２。２５" << true << qint64(225);
        QTest::newRow("third decimal is refused, not rounded") << "1.255" << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << false << qint64(0);
        QTest::newRow("letters") << "2升" << false << qint64(0);
    }
    void quantitiesAndFullWidthNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(bool, isQuantity);
        QFETCH(qint64, hundredths);
        Quantity q;
        QCOMPARE(Quantity::parse(typed, &q), isQuantity);
        if (isQuantity)
            QCOMPARE(q.raw(), hundredths);
        Money m;
        // Money keeps four decimals, so 1.255 is a valid amount though not a valid quantity. A new
        // row with three or four significant decimals must be added to this exception.
        QCOMPARE(Money::parse(typed, &m), isQuantity || typed == "1.255");
    }

    void quantityTimesPrice()
    {
        // The raw product carries both scales, so it is divided by 100: 150 x 3985000 / 100 =
        // 5977500.
        QCOMPARE(lineAmount(Quantity::fromRaw(150), Money::fromRaw(3985000)), Money::fromRaw(5977500)); // 597.75
        // Whole fen, half up: 3.333 x 3 = 9.999 is 10.00, what the customer can pay.
        QCOMPARE(lineAmount(Quantity::fromUnits(3), Money::fromRaw(33330)), Money::fromRaw(100000));
        QCOMPARE(lineAmount(Quantity::fromRaw(3), Money::fromRaw(5)), Money::fromRaw(0)); // 0.00015 -> 0.00
        QCOMPARE(lineAmount(Quantity::fromUnits(1), Money::fromRaw(50)), Money::fromRaw(100)); // 0.005 rounds up
        QCOMPARE(lineAmount(Quantity::fromUnits(1), Money::fromRaw(49)), Money::fromRaw(0)); // 0.0049 down
        QCOMPARE(Quantity::fromRaw(250).toPlain(), QString("2.5"));
        QCOMPARE(Quantity::fromRaw(200).toPlain(), QString("2"));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestConversions)
#include "test_conversions.moc"
