/*
 * Drives the import path end to end: text from CSV or XLSX becomes rows, guessMapping ties file
 * columns to fields, plan judges the rows against the database and apply writes them. The tests
 * compare the plan as short text lines, then query the tables to see what was stored. A plan
 * refers to the rows it was made from, so the same rows go to both plan and apply. Each test
 * starts from a new database with two customers and two vehicles, and the expected counts and
 * codes build on those. The last test forks a child to measure the memory of one large import.
 */
#include "TestSupport.h"
#include "core/SheetExport.h"
#include "reports/Import.h"

#include <QTemporaryDir>

#include <QStringEncoder>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Import::Action;

namespace
{

// Goes through UTF-8 bytes so that test text passes the same reader as a real file. It returns a
// value, so the QVERIFY macros, which return nothing, can't be used here; qFatal ends the run on
// text that doesn't parse.
Sheet::TextRows csv(const QString& text)
{
    Sheet::Rows rows;
    QString error;
    if (!Sheet::readCsv(text.toUtf8(), &rows, &error))
        qFatal("csv: %s", qPrintable(error));
    return Sheet::TextRows::from(rows);
}

// Turns a plan into one string per row, such as "6 拒绝 客户名称为空", so that a single QCOMPARE checks
// line, action and reason together. A row without a reason would end in a space, which trimmed
// removes: "2 新增".
QStringList actions(const Import::Plan& plan)
{
    QStringList out;
    for (const Import::RowPlan& r : plan.rows)
        out << QStringLiteral("%1 %2 %3").arg(r.line).arg(Import::actionText(r.action), r.reason).trimmed();
    return out;
}

} // namespace

class TestImport : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempDatabase> m_db;

private slots:
    // Qt Test calls this before each test function and again for each data row, so no test sees
    // what another wrote.
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        QVERIFY2(m_db->isOpen(), qPrintable(m_db->error()));
        // Later tests lean on these values: 旧地址 shows whether an update happened, 京B22222 belongs
        // to 00002 so that another customer can clash with it, and the next free customer code is
        // 00003.
        sqlExec("INSERT INTO KH (KHBH, KHMC, DH, DZ) VALUES ('00001', '张三', '138', '旧地址'), ('00002', '李四', '', '')");
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '京A11111'), ('00002', '00002', '京B22222')");
    }
    void cleanup() { m_db.reset(); }

    void headersAreMatchedByTheNamesPeopleUse()
    {
        // The result is indexed by field and holds the file's column, or -1 where no column fits.
        // 序号 at column 0 matches no field, while *地址 is still taken as the address.
        const QVector<int> m = Import::guessMapping(Import::Kind::Customers,
            { "序号", "车主", "手机", "车牌", "车型", "年检日期", "*地址" });
        const QVector<Import::Field> f = Import::fields(Import::Kind::Customers);
        QStringList got;
        for (int i = 0; i < f.size(); ++i)
            if (m[i] >= 0)
                got << f[i].name + "=" + QString::number(m[i]);
        // The order is that of the fields and not of the file, which is why DZ=6 stands before
        // CPHM=3.
        QCOMPARE(got, (QStringList { "KHMC=1", "DH=2", "DZ=6", "CPHM=3", "QCXH=4", "NJSJ=5" }));
    }

    void customersAreCheckedRowByRowThenWrittenTogether()
    {
        const Sheet::TextRows rows = csv(QStringLiteral(
            "客户名称,电话,地址,车牌号码,汽车型号,年检时间,行驶里程\n"
            "王五,139,新街,沪C33333,大众,2021/5/1,12000\n" // 2: new customer and vehicle
            "王五,139,,沪C44444,丰田,,\n" // 3: a second vehicle of the same new customer
            "张三,138,新地址,京A11111,,,\n" // 4: all known: skipped
            "张三,138,,京A55555,,,\n" // 5: a new vehicle of a known customer
            ",137,,,,,\n" // 6: no name
            "赵六,136,,京B22222,,,\n" // 7: plate of another customer
            "钱七,135,,沪C33333,,,\n" // 8: plate twice in the file
            "孙八,134,,,,2021-13-01,\n" // 9: no such date
            "周九,133,,,,,很远\n" // 10: mileage not a number
            "吴十,132,,,,,-5\n" // 11: mileage below 0
            "郑\x01一,131,,,,,\n" // 12: a control character in the name
            ",,,,,,\n")); // an empty row is left out
        const QVector<int> mapping = Import::guessMapping(Import::Kind::Customers,
            { "客户名称", "电话", "地址", "车牌号码", "汽车型号", "年检时间", "行驶里程" });
        Import::Plan plan;
        QString error;
        QVERIFY2(Import::plan(Import::Kind::Customers, rows, mapping, false, &plan, &error), qPrintable(error));
        QCOMPARE(actions(plan),
            (QStringList { "2 新增", "3 新增 为已有客户添加车辆", "4 跳过 客户已存在", "5 新增 为已有客户添加车辆",
                "6 拒绝 客户名称为空", "7 拒绝 车牌号码已登记在其他客户名下（客户编号00002）",
                "8 拒绝 车牌号码与第2行重复", "9 拒绝 年检时间不是日期：2021-13-01",
                "10 拒绝 行驶里程不是数字：很远", "11 拒绝 行驶里程不能小于0：-5", "12 拒绝 客户名称不能含有控制字符" }));
        // Refused and skipped rows don't make apply fail; it writes the others and still returns
        // true.
        QVERIFY2(Import::apply(Import::Kind::Customers, rows, plan, &error), qPrintable(error));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM KH WHERE KHMC='王五'").toInt(), 1);
        const QString wang = sqlValue("SELECT KHBH FROM KH WHERE KHMC='王五'").toString();
        // Two rows for 王五 must end in one customer with two vehicles, coded next after the two
        // seeded ones.
        QCOMPARE(wang, QString("00003"));
        QCOMPARE(sqlValue("SELECT PYJM FROM KH WHERE KHBH=?", { wang }).toString(), QString("WW"));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CL WHERE KHBH=?", { wang }).toInt(), 2);
        // The file has 2021/5/1; dates are stored padded and with dashes.
        QCOMPARE(sqlValue("SELECT NJSJ FROM CL WHERE CPHM='沪C33333'").toString(), QString("2021-05-01"));
        QCOMPARE(sqlValue("SELECT XSLC FROM CL WHERE CPHM='沪C33333'").toDouble(), 12000.0);
        QCOMPARE(sqlValue("SELECT KHBH FROM CL WHERE CPHM='京A55555'").toString(), QString("00001"));
        QCOMPARE(sqlValue("SELECT DZ FROM KH WHERE KHBH='00001'").toString(), QString("旧地址")); // skipped

        // Chosen to update: the known customer takes what the file gives, blanks keep what is stored.
        QVERIFY(Import::plan(Import::Kind::Customers, rows, mapping, true, &plan, &error));
        QCOMPARE(plan.rows[2].action, Action::Update);
        QVERIFY(Import::apply(Import::Kind::Customers, rows, plan, &error));
        QCOMPARE(sqlValue("SELECT DZ FROM KH WHERE KHBH='00001'").toString(), QString("新地址"));
        QCOMPARE(sqlValue("SELECT DZ FROM KH WHERE KHBH=?", { wang }).toString(), QString("新街"));
        // Still the two seeded customers and 王五: importing the same file again creates no
        // duplicates.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM KH").toInt(), 3);
    }

    void aFileGoesInWholeOrNotAtAll()
    {
        const Sheet::TextRows rows = csv(QStringLiteral("客户名称,车牌号码\n甲,沪D1\n乙,沪D2\n丙,沪D3\n"));
        const QVector<int> mapping = Import::guessMapping(Import::Kind::Customers, { "客户名称", "车牌号码" });
        Import::Plan plan;
        QString error;
        QVERIFY(Import::plan(Import::Kind::Customers, rows, mapping, false, &plan, &error));
        QCOMPARE(plan.count(Action::Add), 3);
        // The store refuses the last vehicle, as a full disk would.
        sqlRefuse("TR_NO_D3", "CL", "INSERT", "refused", "NEW.CPHM='沪D3'");
        // The refusal hits only the third data row, so two customers with their vehicles have been
        // accepted by then. That makes the unchanged counts below proof of a rollback and not of
        // an early stop.
        QVERIFY(!Import::apply(Import::Kind::Customers, rows, plan, &error));
        QVERIFY2(error.startsWith("第4行："), qPrintable(error));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM KH").toInt(), 2);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CL").toInt(), 2);
        sqlDropRefusal("TR_NO_D3", "CL");
        // The same plan can be applied again, since the failed attempt left nothing behind. The
        // two seeded customers and three new ones make 5.
        QVERIFY(Import::apply(Import::Kind::Customers, rows, plan, &error));
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM KH").toInt(), 5);

        // Without a column for the required name nothing is planned.
        QVERIFY(!Import::plan(Import::Kind::Customers, rows, QVector<int>(mapping.size(), -1), false, &plan, &error));
        // A mapping of only -1 stands for a file in which no column was chosen.
        QCOMPARE(error, QString("请为“客户名称”选择文件中的列"));
    }

    void itemsFromAGbkFile()
    {
        // Prices are stored as whole numbers, 10000 to one unit of money: 800000 here is the 80.00
        // that the log entry shows below.
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, SJ, XMLX) VALUES ('A01', '机油', '00001', 800000, '配件')");
        QStringEncoder gbk("GBK");
        const QByteArray bytes = gbk(QStringLiteral("编码,品名,单位,售价,类型\r\n"
                                                    "A01,全合成机油,桶,300,配件\r\n"
                                                    "B01,刹车片,副,120,配件\r\n"
                                                    "B02,四轮定位,次,88.5,服务\r\n"
                                                    "B03,雨刮,个,12.555,配件\r\n"
                                                    "B04,玻璃水,瓶,5,杂项\r\n"
                                                    "B01,刹车片(重复),副,1,配件\r\n"
                                                    "B05,轮胎,,300,配件\r\n"
                                                    "B06,发动机总成,台,99999999999,配件\r\n"));
        Sheet::Rows sheet;
        QString error, encoding;
        QVERIFY(Sheet::readCsv(bytes, &sheet, &error, &encoding));
        // The reader has to find the encoding from the bytes alone, as the test passes it no hint.
        QCOMPARE(encoding, QString("GBK"));
        const Sheet::TextRows rows = Sheet::TextRows::from(sheet);
        // The header is taken from the decoded rows and not typed in again, so a wrong decoding
        // would also break the mapping.
        QStringList header;
        for (int c = 0; c < rows.columns(0); ++c)
            header << rows.cell(0, c);
        const QVector<int> mapping = Import::guessMapping(Import::Kind::Items, header);
        Import::Plan plan;
        QVERIFY2(Import::plan(Import::Kind::Items, rows, mapping, true, &plan, &error), qPrintable(error));
        QCOMPARE(actions(plan),
            (QStringList { "2 更新", "3 新增", "4 新增", "5 拒绝 售价必须是不小于0的数字，最多两位小数：12.555",
                "6 拒绝 项目类型只能是“配件”或“服务”：杂项", "7 拒绝 项目编号与第3行重复", "8 拒绝 单位为空",
                "9 拒绝 售价不能超过9,999,999.99" }));
        QVERIFY2(Import::apply(Import::Kind::Items, rows, plan, &error), qPrintable(error));
        QCOMPARE(sqlValue("SELECT XMMC || '|' || SJ FROM XM WHERE XMBH='A01'").toString(), QString("全合成机油|3000000"));
        // 88.5 times 10000 is 885000, an exact integer.
        QCOMPARE(sqlValue("SELECT SJ FROM XM WHERE XMBH='B02'").toLongLong(), 885000);
        // The one price that changed is in the audit log; new items are no price change. The import itself
        // is logged with its counts.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ").toInt(), 2);
        QCOMPARE(sqlValue("SELECT CZ || '|' || DX || '|' || NR FROM RZ WHERE CZ='改价'").toString(),
            QString("改价|收费项目 A01 全合成机油|售价：80.00 → 300.00"));
        QCOMPARE(sqlValue("SELECT CZ || '|' || DX || '|' || NR FROM RZ WHERE CZ='数据导入'").toString(),
            QString("数据导入|收费项目|新增 2 行，更新 1 行，跳过 0 行，拒绝 5 行"));
        // Units the shop had not entered are added once; known ones are used.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM DW WHERE DWMC='副'").toInt(), 1);
        QCOMPARE(sqlValue("SELECT DWBH FROM XM WHERE XMBH='B02'").toString(),
            sqlValue("SELECT DWBH FROM DW WHERE DWMC='次'").toString());
        // The file has no column for the short name or the initials, so both are derived from the
        // item's name: 四轮定位 gives SLDW.
        QCOMPARE(sqlValue("SELECT JC || '|' || PYJM || '|' || XMLX FROM XM WHERE XMBH='B02'").toString(),
            QString("四轮定位|SLDW|服务"));
    }

    // What a spreadsheet holds as numbers and dates comes in as the text a person typed.
    void xlsxNumbersAndDatesReadAsTyped()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("客户.xlsx");
        Sheet::XlsxWriter w;
        QString error;
        // The column kinds matter: they make the writer store real numbers and dates, where plain
        // text cells would prove nothing about the conversion.
        QVERIFY(w.open(path,
            { { "客户名称", Store::Kind::Text }, { "手机", Store::Kind::Integer }, { "年检", Store::Kind::Date },
                { "里程", Store::Kind::Real } },
            &error));
        // The phone number is too large for 32 bits, and must not come back in exponent form or
        // with decimals.
        w.addRow({ "王五", qlonglong(13800138000), "2021-05-01", 12345.5 });
        QVERIFY(w.finish(&error));
        Sheet::TextRows rows;
        QVERIFY2(Sheet::readFile(path, &rows, &error), qPrintable(error));
        // These names repeat the header written above and must keep its order, because the mapping
        // holds column positions.
        const QVector<int> mapping = Import::guessMapping(Import::Kind::Customers, { "客户名称", "手机", "年检", "里程" });
        Import::Plan plan;
        QVERIFY2(Import::plan(Import::Kind::Customers, rows, mapping, false, &plan, &error), qPrintable(error));
        QCOMPARE(plan.rows.size(), 1);
        // The values come in field order, whatever the order of columns in the file.
        const QStringList values = plan.values(rows, plan.rows[0]);
        // Finds a field's position by name, so the checks survive a reordering of the fields. The
        // name must exist: -1 is no valid index into the values.
        const auto at = [](const char* name) {
            const auto f = Import::fields(Import::Kind::Customers);
            for (int i = 0; i < f.size(); ++i)
                if (f[i].name == QLatin1String(name))
                    return i;
            return -1;
        };
        QCOMPARE(values[at("DH")], QString("13800138000"));
        QCOMPARE(values[at("NJSJ")], QString("2021-05-01"));
        QCOMPARE(values[at("XSLC")], QString("12345.5"));
    }

    // The whole import of the largest file accepted, read, checked and written into the shop's database,
    // stays under 100 MB more than the program took before: measured in a child of its own, whose peak
    // is its own. Rows refused each keep their reason, so a file refused row by row is measured too.
    void aWholeImportStaysWithinMemory_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("refused");
        // As many customers as their five-digit codes allow.
        QTest::newRow("99,000 customers with a vehicle each") << 99000 << false;
        // With the header, 1,000,000 cells of 8 columns: the most a file may hold.
        QTest::newRow("124,999 rows, each refused") << 124999 << true;
    }
    void aWholeImportStaysWithinMemory()
    {
        SKIP_ON_SERVER("the child measured writes to a file of its own engine");
        QFETCH(int, count);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString path = dir.filePath("customers.csv");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray block = QStringLiteral("客户名称,电话,地址,车牌号码,汽车型号,年检时间,车险到期,行驶里程\n").toUtf8();
            for (int r = 0; r < count; ++r) {
                // Plates must differ, or rows would be refused as duplicates. The letter takes r %
                // 26 and the digits r / 26, so r = 27 gives 沪B00001 and no pair occurs twice. In
                // the refused case the mileage 很远 is what fails each row.
                block += QStringLiteral("客户%1,139%2,人民路%3号,沪%4%5,朗逸,2025-05-01,2025-09-30,%6\n")
                             .arg(r)
                             .arg(r, 8, 10, QLatin1Char('0'))
                             .arg(r % 500)
                             .arg(QChar(u'A' + r % 26))
                             .arg(r / 26, 5, 10, QLatin1Char('0'))
                             .arg(refused ? QStringLiteral("很远") : QString::number(r))
                             .toUtf8();
                // Writing out at about 1 MB keeps this process small, which matters because the
                // child starts as a copy of it.
                if (block.size() > (1 << 20)) {
                    f.write(block);
                    block.clear();
                }
            }
            f.write(block);
        }
        // The pipe has to exist before the fork so that both processes hold its ends.
        int report[2];
        QCOMPARE(pipe(report), 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        // The child reports through the pipe and uses no test macros, since a failure recorded
        // here would stay in its own copy of the test state.
        if (child == 0) {
            QString error;
            // The program as it runs: its own connection open, its screens' code loaded.
            long pages = 0, resident = 0;
            // In order: file read, packed counts of the plan, import applied, and extra memory in
            // bytes. The zeros stand if the database can't be opened.
            qint64 out[4] = { 0, 0, 0, 0 };
            if (TempDatabase::openLocation(m_db->location(), &error)) {
                // The second number is the resident size in pages, taken before the import as the
                // baseline. If it can't be read it stays 0, and the whole process then counts as
                // growth, which makes the limit stricter.
                if (FILE* statm = fopen("/proc/self/statm", "r")) {
                    if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
                        resident = 0;
                    fclose(statm);
                }
                Sheet::TextRows rows;
                Import::Plan plan;
                out[0] = Sheet::readFile(path, &rows, &error) ? 1 : 0;
                QStringList header;
                for (int c = 0; c < rows.columns(0); ++c)
                    header << rows.cell(0, c);
                const QVector<int> mapping = Import::guessMapping(Import::Kind::Customers, header);
                // Packs two counts into one number: 99,000 added gives 99000, and 124,999 refused
                // gives 1249990. It is -1 when reading or planning failed, which also keeps apply
                // from running.
                out[1] = out[0] && Import::plan(Import::Kind::Customers, rows, mapping, false, &plan, &error)
                    ? plan.count(Action::Add) + 10 * qint64(plan.count(Action::Reject))
                    : -1;
                out[2] = out[1] >= 0 && Import::apply(Import::Kind::Customers, rows, plan, &error) ? 1 : 0;
                rusage usage {};
                getrusage(RUSAGE_SELF, &usage);
                // Linux gives the peak in kilobytes and the baseline in pages, so both are turned
                // into bytes before subtracting.
                out[3] = qint64(usage.ru_maxrss) * 1024 - qint64(resident) * sysconf(_SC_PAGESIZE);
            }
            if (!error.isEmpty())
                qWarning("%s", qPrintable(error));
            // _exit skips destructors and exit handlers. A normal return would let the child's
            // copies of the temporary folder and database clean up what the parent still uses.
            _exit(write(report[1], out, sizeof out) == sizeof out ? 0 : 2);
        }
        // The parent must give up its write end: otherwise read would wait forever if the child
        // died without reporting. With it closed, read returns short and got is false.
        close(report[1]);
        qint64 in[4] = { -1, -1, -1, -1 };
        const bool got = read(report[0], in, sizeof in) == sizeof in;
        close(report[0]);
        int status = 0;
        // The child is collected before the checks, because a failing check returns at once and
        // would leave it behind.
        waitpid(child, &status, 0);
        QVERIFY(got);
        QCOMPARE(in[0], 1);
        // No row may be skipped or land in the other group: 99000 for the first case, 1249990 for
        // the second.
        QCOMPARE(in[1], refused ? 10 * qint64(count) : qint64(count));
        QCOMPARE(in[2], 1);
        // What the child wrote is in the file.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM CL").toInt(), refused ? 2 : count + 2);
        qInfo("%s: %lld MB", refused ? "refused" : "added", in[3] >> 20);
        // The comparison is in bytes; the shift by 20 only rounds down to whole megabytes for the
        // message.
        QVERIFY2(in[3] < 100LL * 1024 * 1024, qPrintable(QString("%1 MB").arg(in[3] >> 20)));
    }
};

// Runs without a window system, so the tests need no display.
QTEST_GUILESS_MAIN(TestImport)
#include "test_import.moc"
