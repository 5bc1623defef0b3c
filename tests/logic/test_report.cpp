/*
 * Checks the printing of orders from the template language up to finished slips. TestReport
 * renders templates against an engine filled by hand, so it needs no database; TestOrderData
 * stores an order, loads it through the real queries and renders that. A render returns the HTML
 * together with a list of problems, and most tests compare both, since a fault in a template must
 * be reported without stopping the rest. The file has its own main because two test classes run
 * one after the other.
 */
#include "TestSupport.h"
#include "core/DataSet.h"
#include "core/Money.h"
#include "core/uSys.h"
#include "orders/OrderReport.h"
#include "orders/ReportEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <QtTest>

using namespace Report;

namespace
{

// Gives the raw number behind a rate, the form in which data sources and the database hold it. The
// result of the parse is not looked at, so pass only text that is a valid rate.
qlonglong rate(const char* text)
{
    Rate r;
    Rate::parse(QString::fromLatin1(text), &r);
    return r.raw();
}

// A header with one row and lines with two rows, built by hand.
Engine sampleEngine(int lineCount = 2)
{
    // orderEngine supplies the functions, such as MoneyToCn; the data sets are added here. Names,
    // aliases, types and the values of a row belong together by position, so a column must be
    // added to all of them at the same place.
    Engine e = orderEngine();
    DataSource head;
    head.name = QStringLiteral("维修单主表");
    head.fields = QStringList { "ZDBH", "ZDSJ", "HJJE", "BZ" };
    head.aliases = QStringList { "维修编号", "维修时间", "合计金额", "备注" };
    head.types = { Type::Text, Type::DateTime, Type::Money, Type::Text };
    // Money goes in as its raw number, and the type Money makes the engine print it as 1,234.56.
    // The remark holds quotes, an ampersand, tags and a line break to test the escaping.
    head.rows << QVector<QVariant> { "WX_202101290001", "2021-01-29 09:05:00", M("1234.56").raw(),
        QStringLiteral("<b>急\"件'</b> & 加急\n第二行") };
    e.addDataSource(head);

    DataSource lines;
    lines.name = QStringLiteral("维修单从表项目");
    lines.fields = QStringList { "XMMC", "SL", "DJ", "ZKL", "JE" };
    lines.aliases = QStringList { "项目名称", "数量", "单价", "折扣率", "金额" };
    lines.types = { Type::Text, Type::Integer, Type::Money, Type::Rate, Type::Money };
    // The amounts fit together: 4 x 58 x 0.9 = 208.80, and 208.80 + 1,025.76 = 1,234.56, the total
    // in the header.
    const QVector<QVector<QVariant>> rows = { { "机油", 4, M("58").raw(), rate("0.9"), M("208.8").raw() },
        { "更换刹车片", 1, M("1025.76").raw(), rate("1"), M("1025.76").raw() } };
    // There are only two rows to take from, so lineCount must be 0, 1 or 2.
    for (int i = 0; i < lineCount; ++i)
        lines.rows << rows.at(i);
    e.addDataSource(lines);
    return e;
}

// Writes each problem as "line:text", so that a test checks the place of a fault along with its
// wording.
QStringList problemTexts(const Result& r)
{
    QStringList out;
    for (const Problem& p : r.problems)
        out << QStringLiteral("%1:%2").arg(p.line).arg(p.text);
    return out;
}

} // namespace

class TestReport : public QObject
{
    Q_OBJECT

private slots:
    void fieldsAreShownAndEscaped()
    {
        const Engine e = sampleEngine();
        // A field can be named by its alias or by its column name in any case, with blanks around
        // the parts or with quotes around the name. The remark appears once inside an attribute
        // and once as text, and the escaped form must suit both.
        const Result r = e.render(QStringLiteral("<p title='{{维修单主表.备注}}'>{{维修单主表.维修编号}}|"
                                                 "{{ 维修单主表 . 合计金额 }}|{{维修单主表.hjje}}|"
                                                 "{{维修单主表.\"维修时间\"}}|{{维修单主表.备注}}</p>"));
        QVERIFY2(r.problems.isEmpty(), qPrintable(problemTexts(r).join('\n')));
        // The line break within the value becomes <br>; everything else that means something in
        // HTML becomes an entity.
        const QString escaped = QStringLiteral("&lt;b&gt;急&quot;件&#39;&lt;/b&gt; &amp; 加急<br>第二行");
        QCOMPARE(r.html,
            QStringLiteral("<p title='%1'>WX_202101290001|1,234.56|1,234.56|2021-01-29 09:05:00|%1</p>").arg(escaped));
        // Literal braces are written as a text value.
        QCOMPARE(e.render(QStringLiteral("a{{\"{{\"}}b}}")).html, QStringLiteral("a{{b}}"));
    }

    void linesRepeatAndEmptyBlocks()
    {
        // Inside a block a bare name belongs to the block's data set, while a full name still
        // reaches another set, here the header. 序号 counts the rows from 1. The part opened with ^
        // is shown only when the set has no rows.
        const QString tpl = QStringLiteral("{{#维修单从表项目}}[{{序号}} {{项目名称}} {{数量}}x{{单价}}*{{折扣率}}="
                                           "{{维修单从表项目.金额}} {{维修单主表.维修编号}}]{{/维修单从表项目}}"
                                           "{{^维修单从表项目}}无项目{{/维修单从表项目}}");
        const Result two = sampleEngine(2).render(tpl);
        QVERIFY2(two.problems.isEmpty(), qPrintable(problemTexts(two).join('\n')));
        QCOMPARE(two.html,
            QStringLiteral("[1 机油 4x58.00*0.9=208.80 WX_202101290001]"
                           "[2 更换刹车片 1x1,025.76*1=1,025.76 WX_202101290001]"));
        const Result none = sampleEngine(0).render(tpl);
        QVERIFY2(none.problems.isEmpty(), qPrintable(problemTexts(none).join('\n')));
        // With no rows the repeated part vanishes completely and only the text for the empty case
        // is left.
        QCOMPARE(none.html, QStringLiteral("无项目"));
        // Outside a block a field of the lines is the first line's.
        QCOMPARE(sampleEngine(2).render(QStringLiteral("{{维修单从表项目.项目名称}}")).html, QStringLiteral("机油"));
    }

    void moneyToCnIsMatchedWithoutCase()
    {
        const Engine e = sampleEngine();
        for (const char* call : { "MoneyToCn", "moneytocn", "MONEYTOCN", "mOnEyToCn" }) {
            const Result r = e.render(QStringLiteral("{{%1(维修单主表.合计金额)}}").arg(QString::fromLatin1(call)));
            QCOMPARE(r.html, QStringLiteral("壹仟贰佰叁拾肆元伍角陆分"));
            QVERIFY(r.problems.isEmpty());
        }
        // The argument can also be a number or a quoted text that reads as one, not just a field.
        QCOMPARE(e.render(QStringLiteral("{{MoneyToCn(100)}}|{{MoneyToCn(\"0.5\")}}")).html,
            QStringLiteral("壹佰元整|伍角整"));
        // Looking a function up ignores case as well. The declaration must be returned letter for
        // letter, including the spelling of its parameter.
        const FunctionInfo* f = e.function(QStringLiteral("moneytocn"));
        QVERIFY(f);
        QCOMPARE(f->declaration, QStringLiteral("function MoneyToCn(ANumberic: Real): String;"));
        QCOMPARE(f->category, QStringLiteral("Myfunction"));
        QCOMPARE(f->description, QStringLiteral("人民币大写金额转换函数"));
    }

    // The type travels as an int and is turned back into a Type by the test. The last column says
    // whether the pattern suits the value; where it does not, the expected text is the value in
    // its usual form.
    void formats_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("fits");

        // These short names hide the global M inside this function, which is why the money values
        // below are written ::M.
        const int M = int(Type::Money), I = int(Type::Integer), R = int(Type::Rate), D = int(Type::DateTime),
                  T = int(Type::Text), DT = int(Type::Date);
        QTest::newRow("grouped") << M << QVariant(::M("1234567.891").raw()) << "#,##0.00"
                                 << "1,234,567.89" << true;
        // A half is rounded away from zero: 1234.5 gives 1235 here, and 0.125 gives 0.13 further
        // down. Rounding to the even digit would give 1234 and 0.12.
        QTest::newRow("no decimals") << M << QVariant(::M("1234.5").raw()) << "0"
                                     << "1235" << true;
        // A # behind the point is a digit that may be missing: 12.5 shows one decimal and 12 shows
        // none, without the point.
        QTest::newRow("optional decimals") << M << QVariant(::M("12.5").raw()) << "0.##"
                                           << "12.5" << true;
        QTest::newRow("optional none") << M << QVariant(::M("12").raw()) << "0.##"
                                       << "12" << true;
        // The minus sign goes before the whole text, in front of the currency sign and not between
        // it and the digits.
        QTest::newRow("affixes") << M << QVariant(::M("-8.5").raw()) << "¥#,##0.00元"
                                 << "-¥8.50元" << true;
        QTest::newRow("exact half") << M << QVariant(::M("0.125").raw()) << "0.00"
                                    << "0.13" << true;
        QTest::newRow("integer") << I << QVariant(1234) << "#,##0.0"
                                 << "1,234.0" << true;
        // The percent sign also scales the value: 0.85 is shown as 85%.
        QTest::newRow("rate percent") << R << QVariant(rate("0.85")) << "0%"
                                      << "85%" << true;
        QTest::newRow("rate decimals") << R << QVariant(rate("0.9")) << "0.00"
                                       << "0.90" << true;
        // A text that reads as a number can take a number pattern; 张三 further down cannot.
        QTest::newRow("numeric text") << T << QVariant("3.14159") << "0.000"
                                      << "3.142" << true;
        QTest::newRow("datetime") << D << QVariant("2021-01-29 09:05:00") << "yyyy年M月d日 HH:mm"
                                  << "2021年1月29日 09:05" << true;
        QTest::newRow("date") << DT << QVariant("2021-01-29") << "yyyy/MM/dd"
                              << "2021/01/29" << true;
        // An empty value fits every kind of pattern and prints as nothing, so a missing amount is
        // not reported as a fault.
        QTest::newRow("empty value") << M << QVariant() << "#,##0.00"
                                     << "" << true;
        // A date pattern on an amount is refused, and the amount is still printed in its standard
        // form.
        QTest::newRow("date on money") << M << QVariant(::M("5").raw()) << "yyyy-MM-dd"
                                       << "5.00" << false;
        QTest::newRow("number on text") << T << QVariant("张三") << "0.00"
                                        << "张三" << false;
    }

    void formats()
    {
        QFETCH(int, type);
        QFETCH(QVariant, value);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        QFETCH(bool, fits);
        // Starts as the opposite of what is expected, so the test fails if formatValue leaves the
        // flag alone.
        bool ok = !fits;
        QCOMPARE(formatValue({ value, Type(type) }, pattern, &ok), expected);
        QCOMPARE(ok, fits);
    }

    void formatInTemplate()
    {
        const Result r = sampleEngine().render(QStringLiteral("{{维修单主表.合计金额 | ¥#,##0.00}} "
                                                              "{{维修单主表.维修时间|yyyy-MM-dd}} "
                                                              "{{维修单主表.维修编号 | 0.00}}"));
        // Blanks around the bar do not count. The order number cannot take a number pattern, so it
        // is printed unchanged and the mismatch is listed as a problem.
        QCOMPARE(r.html, QStringLiteral("¥1,234.56 2021-01-29 WX_202101290001"));
        QCOMPARE(problemTexts(r), QStringList { QStringLiteral("1:格式“0.00”不适用于“WX_202101290001”") });
    }

    // Faults are reported by line and leave their place empty; the rest of the template still renders.
    void brokenTemplatesAreReported_data()
    {
        QTest::addColumn<QString>("tpl");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("problems");

        QTest::newRow("unknown field") << "a{{维修单主表.车主}}b"
                                       << "ab" << QStringList { "1:未知字段“维修单主表.车主”" };
        QTest::newRow("unknown set") << "a\n{{订单.编号}}b"
                                     << "a\nb" << QStringList { "2:未知数据集“订单”" };
        // Outside a block there is no current data set for a bare name to belong to, even though
        // the header has such a field.
        QTest::newRow("bare outside block") << "{{合计金额}}"
                                            << "" << QStringList { "1:未知字段“合计金额”（块外请写成 数据集.字段）" };
        QTest::newRow("unknown function") << "x{{Upper(维修单主表.维修编号)}}y"
                                          << "xy" << QStringList { "1:未知函数“Upper”" };
        QTest::newRow("argument count") << "{{MoneyToCn(1, 2)}}"
                                        << "" << QStringList { "1:函数“MoneyToCn”需要 1 个参数" };
        QTest::newRow("not a number") << "{{MoneyToCn(维修单主表.维修编号)}}"
                                      << "" << QStringList { "1:MoneyToCn 的参数不是数字：WX_202101290001" };
        // Without a closing mark nobody can tell where the placeholder ends, so the text stays in
        // the output as written.
        QTest::newRow("unclosed placeholder")
            << "ok\n{{维修单主表.维修编号 <b>"
            << "ok\n{{维修单主表.维修编号 <b>" << QStringList { "2:“{{”没有对应的“}}”：{{维修单主表.维修编号 <b>" };
        QTest::newRow("garbage") << "{{ (( }}z"
                                 << "z" << QStringList { "1:无法识别的占位符：{{((}}" };
        QTest::newRow("empty") << "{{}}z"
                               << "z" << QStringList { "1:无法识别的占位符：{{}}" };
        // A block that is never closed runs to the end of the template and is still repeated:
        // quantities 4 and 1 give "4,1,".
        QTest::newRow("unclosed block") << "{{#维修单从表项目}}{{数量}},"
                                        << "4,1,"
                                        << QStringList { "1:块 {{#维修单从表项目}} 没有结束标记 {{/维修单从表项目}}" };
        QTest::newRow("stray close") << "a{{/维修单从表项目}}b"
                                     << "ab"
                                     << QStringList { "1:{{/维修单从表项目}} 没有对应的块开始 {{#维修单从表项目}}" };
        // There are no rows to repeat over, so the content of the block is dropped together with
        // its marks.
        QTest::newRow("unknown block") << "{{#明细}}x{{/明细}}"
                                       << "" << QStringList { "1:未知数据集“明细”" };
        // The set has two rows, so this part is not printed, yet the wrong name inside is
        // reported. A template's faults show up whatever order it is tried with.
        QTest::newRow("fault in a block with no rows") << "{{^维修单从表项目}}{{车主}}{{/维修单从表项目}}"
                                                       << "" << QStringList { "1:未知字段“维修单从表项目.车主”" };
        // The block runs for two rows, but the same fault on the same line is listed once.
        QTest::newRow("repeated fault listed once") << "{{#维修单从表项目}}{{车主}}{{/维修单从表项目}}"
                                                    << "" << QStringList { "1:未知字段“维修单从表项目.车主”" };
        QTest::newRow("bad page setting")
            << "<meta name=\"page\" content=\"A4 sideways 10mm\">"
            << "<meta name=\"page\" content=\"A4 sideways 10mm\">" << QStringList { "1:无法识别的页面设置“sideways”" };
        // A5 landscape is 210 mm wide, and side margins of 105 mm on both sides use up all of it.
        // The text stays as written while the page falls back to 10 mm.
        QTest::newRow("margins wider than the paper")
            << "<meta name=\"page\" content=\"A5 landscape 10mm 105mm\">"
            << "<meta name=\"page\" content=\"A5 landscape 10mm 105mm\">"
            << QStringList { "1:页边距超出纸张，已按 10mm 打印：A5 landscape 10mm 105mm" };
    }

    void brokenTemplatesAreReported()
    {
        QFETCH(QString, tpl);
        QFETCH(QString, html);
        QFETCH(QStringList, problems);
        const Result r = sampleEngine().render(tpl);
        QCOMPARE(r.html, html);
        // The whole list is compared, so an additional problem fails the test just like a missing
        // one.
        QCOMPARE(problemTexts(r), problems);
    }

    // Each row gives a page tag and the setup it must lead to, written in the engine's standard
    // form. What is not given comes from the default, A4 portrait with 10 mm.
    void pageSetup_data()
    {
        QTest::addColumn<QString>("meta");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << ""
                              << "A4 portrait 10mm";
        // Tag, attributes and paper name are read without regard to case, and single quotes work
        // too.
        QTest::newRow("a5 landscape") << "<META NAME='page' CONTENT='a5 landscape 8mm'>"
                                      << "A5 landscape 8mm";
        QTest::newRow("chinese words") << "<meta name=\"page\" content=\"A4 横向\">"
                                       << "A4 landscape 10mm";
        // Two margins stand for top and bottom, then left and right, as in CSS; they are written
        // out as four.
        QTest::newRow("two margins") << "<meta name=\"page\" content=\"A4 12mm 15.5mm\">"
                                     << "A4 portrait 12mm 15.5mm 12mm 15.5mm";
        QTest::newRow("four margins") << "<meta name=\"page\" content=\"Letter 1mm 2mm 3mm 4mm\">"
                                      << "Letter portrait 1mm 2mm 3mm 4mm";
        // Margins that leave no room on the paper are dropped, so that the page still prints.
        QTest::newRow("no room left") << "<meta name=\"page\" content=\"A4 140mm\">"
                                      << "A4 portrait 10mm";
        // 2 x 73 = 146 of 148 mm and 2 x 104 = 208 of 210 mm leave 2 mm each way, which is still
        // accepted.
        QTest::newRow("just fits") << "<meta name=\"page\" content=\"A5 landscape 73mm 104mm\">"
                                   << "A5 landscape 73mm 104mm 73mm 104mm";
        // Any paper in mm: continuous forms, and receipt rolls as long as their content.
        QTest::newRow("continuous form") << "<meta name=\"page\" content=\"241x140mm 5mm\">"
                                         << "241x140mm portrait 5mm";
        QTest::newRow("80 mm roll") << "<meta name=\"page\" content=\"80xauto 3mm\">"
                                    << "80xauto portrait 3mm";
        // The multiplication sign and the word 自动 mean the same as x and auto.
        QTest::newRow("58 mm roll, Chinese") << "<meta name=\"page\" content=\"58×自动 2mm 1.5mm\">"
                                             << "58xauto portrait 2mm 1.5mm 2mm 1.5mm";
        // The later paper wins; nothing of the roll is kept.
        QTest::newRow("a named paper after a size") << "<meta name=\"page\" content=\"80xauto A5 8mm\">"
                                                    << "A5 portrait 8mm";
        // The size is refused, and the default paper takes its place.
        QTest::newRow("too small a paper") << "<meta name=\"page\" content=\"20x20mm\">"
                                           << "A4 portrait 10mm";
        // Two margins of 30 mm are more than the 58 mm of the roll. Only the margins are replaced;
        // the paper stays.
        QTest::newRow("margins wider than the roll") << "<meta name=\"page\" content=\"58xauto 30mm\">"
                                                     << "58xauto portrait 10mm";
    }

    void pageSetup()
    {
        QFETCH(QString, meta);
        QFETCH(QString, expected);
        QCOMPARE(pageSetupText(pageSetupOf(meta)), expected);
        // A template newly made by the program must state the default page itself.
        QCOMPARE(pageSetupText(pageSetupOf(newTemplate())), QStringLiteral("A4 portrait 10mm"));
    }

    // Runaway templates end quickly with their line named instead of exhausting the stack or the memory.
    void runawayTemplatesAreBounded_data()
    {
        QTest::addColumn<QString>("tpl");
        QTest::addColumn<QString>("problem");
        const QString open = "{{#维修单从表项目}}", close = "{{/维修单从表项目}}";
        QTest::newRow("40,000 nested blocks") << "a\n" + open.repeated(40000) + "x" + close.repeated(40000)
                                               << "2:块嵌套超过 8 层";
        // Eight levels are just allowed, so the depth check does not help here; the limit on the
        // size of the output has to end it. No line number is expected, as the problem text starts
        // at the colon.
        QString eight;
        for (int i = 0; i < 8; ++i)
            eight += open + "\n";
        eight += "<td>{{项目名称}} {{数量}} {{金额}}</td>\n";
        for (int i = 0; i < 8; ++i)
            eight += close + "\n";
        QTest::newRow("8 nested line blocks") << eight << ":打印内容超过 2 MB";
        // One copy of the block is a little over a million characters, so a few of the fifty rows
        // are enough to pass the limit.
        QTest::newRow("huge line block") << "top\n" + open + "\n" + QString(1024 * 1024, 'y') + close
                                         << "2:打印内容超过 2 MB";
        // Every element counts: tables in tables, divs and lists are laid out at a cost of their own.
        QTest::newRow("tables 20 deep") << "<p>合计</p>\n" + QString("<table><tr><td>").repeated(20) + "x"
                + QString("</td></tr></table>").repeated(20)
                                        << "2:元素嵌套超过 32 层";
        // Elements that hold no text at all still count towards the depth, and the problem names
        // the line and the element where it starts.
        QTest::newRow("divs 5000 deep") << QString("<div>").repeated(5000) + QString("</div>").repeated(5000)
                                        << "1:元素嵌套超过 32 层（从这一行的 <div> 起）";
        QTest::newRow("100000 divs") << QString("<div>x</div>").repeated(100000) << "1:打印内容有 100000 个元素";
        // Each piece has two elements, ul and li, so 25,000 pieces make 50,000.
        QTest::newRow("50000 lists") << QString("<ul><li>x</li></ul>").repeated(25000) << "1:打印内容有 50000 个元素";
        // A call inside a call is not part of the language, so the whole placeholder is rejected
        // instead of being followed level by level.
        QTest::newRow("nested calls") << "{{" + QString("MoneyToCn(").repeated(100000) + "1"
                + QString(")").repeated(100000) + "}}"
                                      << "1:无法识别的占位符";
    }
    void runawayTemplatesAreBounded()
    {
        QFETCH(QString, tpl);
        QFETCH(QString, problem);
        Engine e = sampleEngine();
        // Fifty lines: eight nested blocks over them would be 50^8 copies.
        DataSource lines = *e.dataSource("维修单从表项目");
        while (lines.rows.size() < 50)
            lines.rows << lines.rows.first();
        // The rows were copied out first, because clearing the engine drops its own set. After
        // this the engine knows only the lines.
        e.clear();
        e.addDataSource(lines);
        const Result r = e.render(tpl);
        // The limit applies to what rendering adds; the template's own text may come on top of it.
        QVERIFY(r.html.size() <= MaxOutputChars + tpl.size());
        // The problems are searched as one text because some templates report more than one; the
        // failure message is cut to 300 characters.
        const QString found = problemTexts(r).join('\n');
        QVERIFY2(found.contains(problem), qPrintable(found.left(300)));
    }

    // Pictures come only from regular, small files inside the template's folder.
    void imagesOnlyFromTheTemplateFolder_data()
    {
        // An @ in the source stands for the real path of the Rep folder, which is known only when
        // the test runs.
        QTest::addColumn<QString>("src");
        QTest::addColumn<QString>("why"); // empty: loaded
        QTest::newRow("in Rep") << "logo.png" << "";
        QTest::newRow("in Rep, by full path") << "@/logo.png" << "";
        QTest::newRow("as a file URL") << "file://@/logo.png" << "";
        // The path is worked out before it is judged: going into img and back again ends inside
        // Rep and is allowed.
        QTest::newRow("subfolder") << "img/../logo.png" << "";
        QTest::newRow("up and out") << "../outside.png" << "只能使用 Rep";
        QTest::newRow("absolute elsewhere") << "/etc/passwd" << "只能使用 Rep";
        QTest::newRow("device") << "/dev/zero" << "只能使用 Rep";
        QTest::newRow("device by URL") << "file:///dev/zero" << "只能使用 Rep";
        // The link lies in Rep, but the file it points to does not, and the target is what counts.
        QTest::newRow("link out of Rep") << "link.png" << "只能使用 Rep";
        QTest::newRow("pipe in Rep") << "pipe.png" << "不是普通文件";
        QTest::newRow("too large") << "big.png" << "超过 5 MB";
        QTest::newRow("folder") << "img" << "不是普通文件";
        QTest::newRow("web") << "http://example.com/a.png" << "只能使用 Rep";
        QTest::newRow("missing") << "none.png" << "不存在";
    }
    void imagesOnlyFromTheTemplateFolder()
    {
        QFETCH(QString, src);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString rep = dir.filePath("Rep");
        QDir().mkpath(rep + "/img");
        // Makes a file of a given size without any picture in it. That is enough, because the
        // choice rests on place, kind and size, not on the content.
        auto write = [](const QString& path, qint64 size) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(size));
        };
        write(rep + "/logo.png", 100);
        write(dir.filePath("outside.png"), 100);
        // One byte above the limit, so the test would notice a change of the limit's edge.
        write(rep + "/big.png", MaxImageBytes + 1);
        QVERIFY(QFile::link(dir.filePath("outside.png"), rep + "/link.png"));
        // Opening a pipe for reading waits until somebody writes to it, so it has to be recognised
        // by its kind and never opened. mkfifo is a POSIX call, as are the device paths above.
        QCOMPARE(::mkfifo(QFile::encodeName(rep + "/pipe.png").constData(), 0600), 0);
        // The folder is a setting shared by imageFile and by every render, so it must be set
        // before either is used.
        setImageFolder(rep);
        // The real path is used because the temporary folder may itself be reached through a link,
        // and then the two spellings would differ.
        src.replace("@", QFileInfo(rep).canonicalFilePath());
        QString reason;
        const QString file = imageFile(src, &reason);
        if (why.isEmpty()) {
            QCOMPARE(file, QFileInfo(rep + "/logo.png").canonicalFilePath());
        } else {
            QVERIFY(file.isEmpty());
            QVERIFY2(reason.contains(why), qPrintable(reason));
            // The template names it at its line.
            const Result r = sampleEngine().render("<p>\n<img width=\"10\" src=\"" + src + "\">");
            QVERIFY2(problemTexts(r).join('\n').startsWith("2:图片"), qPrintable(problemTexts(r).join('\n')));
        }
        // Emptied again, so that later tests do not see a folder that is about to be deleted.
        setImageFolder({});
    }

    void templateFilesAreReadOnlyWhenSmallAndRegular()
    {
        QTemporaryDir dir;
        QString text, why;
        QFile big(dir.filePath("big.fr3"));
        // The file must be refused by its size before it is read; the reason given to the user
        // states that size.
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(200LL * 1024 * 1024)); // sparse: no disk used
        big.close();
        QVERIFY(!readTemplateFile(big.fileName(), &text, &why));
        QVERIFY2(why.contains("200.0 MB"), qPrintable(why));
        // As with pictures, reading a pipe could wait forever, so only regular files are accepted.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe.fr3")).constData(), 0600), 0);
        QVERIFY(!readTemplateFile(dir.filePath("pipe.fr3"), &text, &why));
        QCOMPARE(why, QString("不是普通文件"));
        QFile ok(dir.filePath("ok.fr3"));
        QVERIFY(ok.open(QIODevice::WriteOnly) && ok.write("<p>维修单</p>") > 0);
        ok.close();
        QVERIFY(readTemplateFile(ok.fileName(), &text, &why));
        QCOMPARE(text, QString("<p>维修单</p>"));
    }
};

// The four data sets of a stored order, filled through the shared connection.
class TestOrderData : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;
    // Collects the messages that would be shown to the user; a test without faults expects it to
    // be empty.
    std::unique_ptr<MessageRecorder> m_rec;
    // Kept as members so that a test can look at the row counts after load has filled them.
    DataSet m_gs, m_wx, m_wxxm, m_kh, m_sk;

    // Only points at the members and owns nothing. The order is company, order, lines, customer
    // and receipts, and has to match the struct.
    OrderQueries queries() { return { &m_gs, &m_wx, &m_wxxm, &m_kh, &m_sk }; }

    // Opens the data of one order and hands it to a new engine. If a statement fails, the engine
    // comes back without the order's data.
    Engine load(const QString& zdbh)
    {
        Engine e = orderEngine();
        if (!openOrderData(zdbh, queries()))
            return e;
        setOrderData(e, queries());
        return e;
    }

    // Stores an order whose amounts agree: 1,200.00 receivable + 34.56 discount = 1,234.56 total,
    // and 1,000.00 paid + 200.00 owed = 1,200.00. The customer and the vehicle are passed in so
    // that tests can name ones that do not exist.
    static void addOrder(const QString& zdbh, const QString& khbh, const QString& clbh)
    {
        sqlExec("INSERT INTO WX (ZDBH, ZDSJ, ZDRQ, KHBH, CLBH, HJJE, YSJE, YHJE, SSJE, QKJE, HZJE, SKZT)"
                " VALUES (?, '2021-01-29 09:05:00', '2021-01-29', ?, ?, ?, ?, ?, ?, ?, 0, '2')",
            { zdbh, khbh, clbh, M("1234.56").raw(), M("1200").raw(), M("34.56").raw(), M("1000").raw(), M("200").raw() });
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
        m_rec = std::make_unique<MessageRecorder>();
        // An UPDATE, because a new database already has the company row 00001.
        sqlExec("UPDATE GS SET GSMC = '顺达汽修厂', DH = '0755-88886666', LXR = '李师傅', DZ = '深圳市宝安区创业路8号'"
                " WHERE GSBH = '00001'");
        sqlExec("INSERT INTO DW (DWBH, DWMC) VALUES ('90001', '升'), ('90002', '套')");
        sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('00001', '王小明')");
        sqlExec("INSERT INTO XM (XMBH, XMMC, GG, DWBH, XMLX) VALUES ('JY01', '机油', '5W-30', '90001', '配件'),"
                " ('SC01', '更换刹车片', '前轮', '90002', '服务')");
        sqlExec("INSERT INTO KH (KHBH, KHMC, LXR, DZ, DH) VALUES ('00001', '张三', '张三', '宝安区', '13800138000')");
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM, QCXH) VALUES ('00001', '00001', '粤B12345', '丰田卡罗拉')");
        addOrder("WX_202101290001", "00001", "00001");
        // Quantities are stored in hundredths, so 400 is 4. The second line has no staff member,
        // and the third names an item and a staff member that do not exist. The amounts add up to
        // the total: 208.80 + 1,000.00 + 25.76 = 1,234.56.
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE, ZKL, FWRY) VALUES"
                " ('WX_202101290001', 'JY01', 400, ?, ?, ?, '00001'), ('WX_202101290001', 'SC01', 100, ?, ?, ?, NULL),"
                " ('WX_202101290001', 'GONE', 200, ?, ?, ?, '00009')",
            { M("58").raw(), M("208.8").raw(), rate("0.9"), M("1000").raw(), M("1000").raw(), rate("1"), M("12.88").raw(),
                M("25.76").raw(), rate("1") });
    }

    void cleanup()
    {
        // The data sets read through the shared connection, so they are closed before the database
        // behind it goes away.
        for (DataSet* ds : { &m_gs, &m_wx, &m_wxxm, &m_kh, &m_sk })
            ds->close();
        m_rec.reset();
        m_db.reset();
    }

    void knownOrderFillsEveryDataSet()
    {
        const Engine e = load(QStringLiteral("WX_202101290001"));
        const Result r = e.render(QStringLiteral(
            "{{公司资料.公司名称}}|{{公司资料.电话}}|{{公司资料.联系人}}|{{公司资料.地址}}\n"
            "{{维修单主表.维修编号}}|{{维修单主表.维修时间}}|{{维修单主表.合计金额}}|{{维修单主表.应收金额}}|"
            "{{维修单主表.优惠金额}}|{{维修单主表.实收金额}}|{{维修单主表.欠款金额}}|{{维修单主表.坏账金额}}\n"
            "{{客户资料.客户编号}}|{{客户资料.客户名称}}|{{客户资料.电话}}|{{客户资料.车牌号码}}|{{客户资料.汽车型号}}"
            "\n"
            "{{#维修单从表项目}}{{项目编号}}|{{项目名称}}|{{规格}}|{{单位}}|{{数量}}|{{单价}}|{{折扣率}}|{{金额}}|"
            "{{服务人员}}|{{项目类型}}\n{{/维修单从表项目}}"
            "{{MoneyToCn(维修单主表.合计金额)}}"));
        QVERIFY2(r.problems.isEmpty(), qPrintable(problemTexts(r).join('\n')));
        // Line breaks of the template itself stay as they are, so the output can be compared line
        // by line. The second item has an empty place where its staff member would be, and the
        // lost item still prints its quantity and amounts.
        QCOMPARE(r.html.split('\n'),
            QStringList({ "顺达汽修厂|0755-88886666|李师傅|深圳市宝安区创业路8号",
                "WX_202101290001|2021-01-29 09:05:00|1,234.56|1,200.00|34.56|1,000.00|200.00|0.00",
                "00001|张三|13800138000|粤B12345|丰田卡罗拉", "JY01|机油|5W-30|升|4|58.00|0.9|208.80|王小明|配件",
                "SC01|更换刹车片|前轮|套|1|1,000.00|1|1,000.00||服务",
                "GONE||||2|12.88|1|25.76||", // the item no longer exists
                "壹仟贰佰叁拾肆元伍角陆分" }));
    }

    // Orders that match nothing or lack parts of their data still give a report, with empty sets.
    void missingPartsGiveEmptySets()
    {
        addOrder(QStringLiteral("WX_202101290002"), QStringLiteral("00001"), QString()); // no vehicle, no lines
        addOrder(QStringLiteral("WX_202101290003"), QStringLiteral("00077"), QStringLiteral("00001")); // no customer
        const QString tpl
            = QStringLiteral("{{维修单主表.维修编号}}|{{客户资料.客户名称}}|{{客户资料.车牌号码}}|"
                             "{{#维修单从表项目}}L{{/维修单从表项目}}{{^维修单从表项目}}无{{/维修单从表项目}}");

        QCOMPARE(load(QStringLiteral("WX_202101290002")).render(tpl).html, QStringLiteral("WX_202101290002|张三||无"));
        QCOMPARE(m_kh.rowCount(), 1);
        QCOMPARE(load(QStringLiteral("WX_202101290003")).render(tpl).html, QStringLiteral("WX_202101290003|||无"));
        // The vehicle 00001 exists, but the customer row carries the plate, so without the
        // customer the plate is empty too.
        QCOMPARE(m_kh.rowCount(), 0);
        // The last two numbers contain quotes and a comment mark. They are bound as values and so
        // are just order numbers that match nothing.
        for (const QString& zdbh : { QStringLiteral("NOPE"), QString(), QStringLiteral("WX_' OR '1'='1"),
                 QStringLiteral("WX_202101290001'--") }) {
            const Engine e = load(zdbh);
            QCOMPARE(m_wx.rowCount(), 0);
            QCOMPARE(m_wxxm.rowCount(), 0);
            QCOMPARE(m_kh.rowCount(), 0);
            // The company does not depend on the order and is loaded in every case.
            QCOMPARE(m_gs.rowCount(), 1);
            const Result r = e.render(tpl);
            QCOMPARE(r.html, QStringLiteral("|||无"));
            // A field of a set without rows prints as nothing and is no fault; only an unknown
            // name would be one.
            QVERIFY(r.problems.isEmpty());
        }
        QCOMPARE(m_rec->take(), QStringList());

        // The company is the row "00001" only.
        sqlExec("UPDATE GS SET GSBH = '00002'");
        QCOMPARE(load(QStringLiteral("WX_202101290001")).render(QStringLiteral("[{{公司资料.公司名称}}]")).html,
            QStringLiteral("[]"));
    }

    // What else a printed order may show: the vehicle's frame number and mileage, the remarks, how it
    // was paid (receipts still in force), and for an order not yet collected 应收 is its total.
    void mileageRemarksPaymentsAndReceivable()
    {
        sqlExec("UPDATE CL SET CJH = 'LFV2A21K8E3000001', XSLC = 52300 WHERE CLBH = '00001'");
        sqlExec("UPDATE WX SET BZ = '客户自带机油' WHERE ZDBH = 'WX_202101290001'");
        sqlExec("UPDATE WXL SET BZ = '左前' WHERE XMBH = 'SC01'");
        sqlExec("INSERT INTO FKFS (FKBH, FKMC) VALUES ('90001', '现金'), ('90002', '微信'), ('90003', '支付宝')");
        // Amounts are stored in ten-thousandths, so 8000000 is 800.00. The receipt of 100.00 is
        // cancelled by the negative one after it, which leaves 800 + 200 + 100 = 1,000.00, the
        // amount paid on the order.
        sqlExec("INSERT INTO SK (SKBH, YDBH, SK, QK, FKBH, SKLB, SKSJ) VALUES"
                " ('SK_202101290001', 'WX_202101290001', 8000000, 4000000, '90001', '1', '2021-01-29 10:00:00'),"
                " ('HK_202101300001', 'WX_202101290001', 1000000, 3000000, '90003', '2', '2021-01-30 10:00:00'),"
                " ('HC_202101300001', 'WX_202101290001', -1000000, -3000000, '90003', '3', '2021-01-30 11:00:00'),"
                " ('HK_202101300002', 'WX_202101290001', 2000000, 2000000, '90002', '2', '2021-01-30 12:00:00'),"
                " ('HK_202101300003', 'WX_202101290001', 1000000, 1000000, '90001', '2', '2021-01-30 13:00:00')");
        // Ties the cancelling receipt to the one it cancels. Both then drop out of the printed
        // list.
        sqlExec("UPDATE SK SET YSKBH = 'HK_202101300001' WHERE SKBH = 'HC_202101300001'");
        const QString tpl = QStringLiteral("{{客户资料.车架号}}|{{客户资料.行驶里程}}|{{维修单主表.备注}}|"
                                           "{{维修单主表.付款方式}}|{{维修单主表.应收金额}}|"
                                           "{{#维修单从表项目}}{{备注}},{{/维修单从表项目}}|"
                                           "{{#收款记录}}{{收款编号}} {{收款类别}} {{收款金额}},{{/收款记录}}");
        const Result r = load(QStringLiteral("WX_202101290001")).render(tpl);
        QVERIFY2(r.problems.isEmpty(), qPrintable(problemTexts(r).join('\n')));
        // 现金 was used for two receipts but is named once, and 支付宝 is missing because its only
        // receipt was cancelled.
        QCOMPARE(r.html,
            QStringLiteral("LFV2A21K8E3000001|52300|客户自带机油|现金、微信|1,200.00|,左前,,|"
                           "SK_202101290001 收款 800.00,HK_202101300002 还款 200.00,HK_202101300003 还款 100.00,"));

        // The mileage taken with the order wins over the vehicle's; uncollected, 应收 is the total.
        sqlExec("UPDATE WX SET JCLC = 51000.5, SKZT = '1', YSJE = NULL WHERE ZDBH = 'WX_202101290001'");
        // Without receipts there is no way of payment to name, and the block of receipts prints
        // nothing.
        sqlExec("DELETE FROM SK");
        QCOMPARE(load(QStringLiteral("WX_202101290001")).render(tpl).html,
            QStringLiteral("LFV2A21K8E3000001|51000.5|客户自带机油||1,234.56|,左前,,|"));
        QCOMPARE(m_rec->take(), QStringList());
    }

    // A receipt slip: the receipt with its order's data.
    void receiptSlipData()
    {
        sqlExec("INSERT INTO FKFS (FKBH, FKMC) VALUES ('90001', '现金')");
        sqlExec("INSERT INTO SK (SKBH, YDBH, SK, QK, HZ, FKBH, SKLB, SKSJ) VALUES"
                " ('HK_202101300001', 'WX_202101290001', 1500000, 0, 500000, '90001', '2', '2021-01-30 10:00:00')");
        DataSet receipt;
        // The receipt leads to its order, so one call fills the receipt and all the order's data
        // sets.
        QVERIFY(openReceiptData(QStringLiteral("HK_202101300001"), &receipt, queries()));
        Engine e = orderEngine();
        // Adds the receipt and the order's data, which is why the template below can use the
        // customer's plate as well.
        setReceiptData(e, receipt, queries());
        QCOMPARE(e.render(QStringLiteral("{{收款单.收款类别}}|{{收款单.收款金额}}|{{收款单.坏账金额}}|{{收款单.欠款金额}}|"
                                         "{{收款单.付款方式}}|{{收款单.收款时间}}|{{维修单主表.维修编号}}|{{客户资料.车牌号码}}"))
                     .html,
            QStringLiteral("还款|150.00|50.00|0.00|现金|2021-01-30 10:00:00|WX_202101290001|粤B12345"));
        // An unknown receipt number is refused with a message, because a slip without a receipt
        // makes no sense. An unknown order, by contrast, gives an empty report.
        QVERIFY(!openReceiptData(QStringLiteral("HK_209901010001"), &receipt, queries()));
        QCOMPARE(m_rec->takeOne(), QStringLiteral("收款记录 HK_209901010001 不存在，无法打印收据"));

        // The slip shipped beside the program prints on an 80 mm roll as long as its content.
        QFile f(GetAppPath() + QStringLiteral("Rep/SK.fr3"));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        // The same engine is used again: the refused number above must not have changed what it
        // holds.
        const Result r = e.render(QString::fromUtf8(f.readAll()));
        QVERIFY2(r.problems.isEmpty(), qPrintable(problemTexts(r).join('\n')));
        QVERIFY(r.page.growsWithContent());
        QCOMPARE(r.page.widthMm, 80.0);
        for (const char* s : { "顺达汽修厂", "还款收据", "HK_202101300001", "WX_202101290001", "张三", "粤B12345", "150.00",
                 "50.00", "现金", "壹佰伍拾元整" })
            QVERIFY2(r.html.contains(QString::fromUtf8(s)), s);
    }

    void failingStatementStopsAndIsShown()
    {
        sqlExec("DROP TABLE WXL");
        // The lines are read before the customer, so the failure stops the loading halfway. The
        // message contains the statement that failed.
        QVERIFY(!openOrderData(QStringLiteral("WX_202101290001"), queries()));
        QVERIFY(m_rec->takeOne().contains(QStringLiteral("FROM WXL")));
        QVERIFY(!m_kh.isActive()); // the customer statement never ran
    }

    // The template shipped beside the executable shows everything a customer needs.
    void defaultTemplateShowsTheOrder()
    {
        // Reads the template from the Rep folder beside the test program, so that folder has to be
        // in place for the test to run.
        QFile f(GetAppPath() + QStringLiteral("Rep/WX.fr3"));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        const QString tpl = QString::fromUtf8(f.readAll());
        const Result r = load(QStringLiteral("WX_202101290001")).render(tpl);
        QVERIFY2(r.problems.isEmpty(), qPrintable(problemTexts(r).join('\n')));
        // The page returned with the result must be the one the template asks for, and not a
        // default that took its place.
        QCOMPARE(pageSetupText(r.page), pageSetupText(pageSetupOf(tpl)));
        for (const char* s : { "顺达汽修厂", "0755-88886666", "李师傅", "深圳市宝安区创业路8号", "WX_202101290001",
                 "张三", "粤B12345", "丰田卡罗拉", "机油", "5W-30", "更换刹车片", "王小明", "208.80", "1,234.56",
                 "1,200.00", "34.56", "1,000.00", "200.00", "壹仟贰佰叁拾肆元伍角陆分" })
            QVERIFY2(r.html.contains(QString::fromUtf8(s)), s);
        // And the vehicle's frame number and mileage, the remarks and how it was paid.
        sqlExec("UPDATE CL SET CJH = 'LFV2A21K8E3000001', XSLC = 52300 WHERE CLBH = '00001'");
        sqlExec("UPDATE WX SET BZ = '客户自带机油'");
        sqlExec("UPDATE WXL SET BZ = '左前轮' WHERE XMBH = 'SC01'");
        sqlExec("INSERT INTO FKFS (FKBH, FKMC) VALUES ('90002', '微信')");
        // The amount does not matter here; the receipt is only needed so that a way of payment can
        // be printed.
        sqlExec("INSERT INTO SK (SKBH, YDBH, SK, QK, FKBH, SKLB) VALUES ('SK_1', 'WX_202101290001', 1, 0, '90002', '1')");
        // The order is loaded again, since the first result was rendered before these changes. The
        // mileage is expected with its thousands separated, as the template formats it.
        const QString more = load(QStringLiteral("WX_202101290001")).render(tpl).html;
        for (const char* s : { "车架号", "LFV2A21K8E3000001", "行驶里程", "52,300 公里", "客户自带机油", "左前轮", "付款方式",
                 "微信" })
            QVERIFY2(more.contains(QString::fromUtf8(s)), s);
    }
};

// One application object serves both classes. It has to exist before the tests start, since the
// database drivers and the event handling of Qt depend on it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // qExec returns 0 only if nothing failed. Joining the results with "or" keeps a failure of the
    // first class even when the second one passes, and both always run.
    int status = 0;
    {
        TestReport t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        // The inner blocks destroy the first test object before the second is made, and this one
        // before the application ends.
        TestOrderData t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "test_report.moc"
