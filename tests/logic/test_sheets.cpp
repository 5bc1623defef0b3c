/*
 * Exercises spreadsheet export and import by writing real files and reading them back. Values
 * written by Sheet::XlsxWriter must return through readXlsx or readFile with their types, CSV
 * bytes go through readCsv as UTF-8 and as GBK, and damaged or oversized input must be refused
 * with a message that names the reason. The slots share no state, and those that need files make
 * their own QTemporaryDir. A writer is used in the order open, addRow, then finish or abandon, and
 * only finish puts the file at its path.
 */
#include "TestSupport.h"
#include "core/SheetExport.h"
#include "core/SheetImport.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <minizip/zip.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Store::Kind;

class TestSheets : public QObject
{
    Q_OBJECT

private slots:
    void writtenValuesReadBackWithTheirTypes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xlsx");
        Sheet::XlsxWriter w;
        QString error;
        QVERIFY2(w.open(path,
                     { { "维修编号", Kind::DocNo }, { "客户编号", Kind::Code }, { "合计金额", Kind::Money },
                         { "维修日期", Kind::Date }, { "维修时间", Kind::DateTime }, { "数量", Kind::Integer },
                         { "单数", Kind::Text }, { "备注", Kind::Text } },
                     &error, "收款管理"),
            qPrintable(error));
        const QString longText = QString(40, QChar(0x4E2D)); // forty Chinese characters
        // Money is passed as a whole number of ten-thousandths, so 12345000 has to come back as
        // 1234.5. The 7 goes into a column declared as text.
        w.addRow({ "WX_202101290001", "00001", qlonglong(12345000), "2021-01-29", "2021-01-29 09:30:15", 3,
            qlonglong(7), longText });
        // This row and the next put texts that are no valid date into date columns, next to one
        // valid time written with a T instead of a space.
        w.addRow({ "WX_202101290002", "00002", QVariant(), QVariant(), "not a date", QVariant(), QVariant(), "" });
        w.addRow({ "WX_202101290003", "00003", QVariant(), "2021-02-30", "2021-01-29T08:05:00", QVariant(), QVariant(), "" });
        // Nothing is in place until the file is finished.
        QVERIFY(!QFile::exists(path));
        QVERIFY2(w.finish(&error), qPrintable(error));
        QCOMPARE(w.rowCount(), 3);

        Sheet::Rows rows;
        QVERIFY2(Sheet::readXlsx(path, &rows, &error), qPrintable(error));
        // The header is read as a row of its own, so three written rows make four, while the
        // writer's rowCount leaves the header out.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].value(0).toString(), QString("维修编号"));
        QCOMPARE(rows[0].value(7).toString(), QString("备注"));
        const auto& r = rows[1];
        QCOMPARE(r.value(0), QVariant("WX_202101290001"));
        QCOMPARE(r.value(1), QVariant("00001")); // a code stays text, zeros kept
        // The type is checked apart from the value because a QVariant holding the text "1234.5"
        // would also convert to the right double.
        QCOMPARE(r.value(2).typeId(), int(QMetaType::Double));
        QCOMPARE(r.value(2).toDouble(), 1234.5);
        QCOMPARE(r.value(3), QVariant(QDate(2021, 1, 29)));
        QCOMPARE(r.value(4), QVariant(QDateTime(QDate(2021, 1, 29), QTime(9, 30, 15))));
        QCOMPARE(r.value(5).toDouble(), 3.0);
        QCOMPARE(r.value(6).typeId(), int(QMetaType::Double)); // a count without a declared kind is a number
        QCOMPARE(r.value(7).toString(), longText);
        // Empty values are empty cells; a stored text that is no date stays text.
        QVERIFY(rows[2].value(2).isNull());
        QCOMPARE(rows[2].value(4), QVariant("not a date"));
        QCOMPARE(rows[3].value(3), QVariant("2021-02-30")); // no such day
        QCOMPARE(rows[3].value(4), QVariant(QDateTime(QDate(2021, 1, 29), QTime(8, 5))));

        // Header bold, money with two decimals, widths fitted to the long text.
        QByteArray styles, sheet;
        QVERIFY(Sheet::zipEntry(path, "xl/styles.xml", &styles, &error, 1 << 20));
        QVERIFY(styles.contains("<b/>"));
        QVERIFY(styles.contains("formatCode=\"#,##0.00\""));
        QVERIFY(Sheet::zipEntry(path, "xl/worksheets/sheet1.xml", &sheet, &error, 1 << 20));
        // Column 8 is the note column with the forty-character text. With min and max both 8, the
        // pattern finds only a width set for that column alone.
        const QRegularExpression col(R"re(<col min="8" max="8" width="([0-9.]+)")re");
        const auto m = col.match(QString::fromUtf8(sheet));
        QVERIFY2(m.hasMatch(), sheet.left(600).constData());
        // A Chinese character takes about two Latin widths, so the text needs about 80. A width
        // counting one per character would be about 40 and fail here.
        QVERIFY(m.captured(1).toDouble() > 60);
    }

    void aFailedOrAbandonedExportLeavesTheEarlierFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xlsx");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier");
        }
        {
            // The block destroys the writer as well, so the checks after it see what abandon and
            // the destructor together leave behind.
            Sheet::XlsxWriter w;
            QString error;
            QVERIFY(w.open(path, { { "A", Kind::Text } }, &error));
            w.addRow({ "x" });
            w.abandon();
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier"));
        // Hidden files are listed too, so that a temporary file whose name starts with a dot would
        // be counted. The one entry is list.xlsx itself.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary file left

        QString error;
        Sheet::XlsxWriter w;
        // A folder that does not exist is reported by open itself, before any row has been added.
        QVERIFY(!w.open(dir.filePath("no/such/folder/x.xlsx"), { { "A", Kind::Text } }, &error));
        QVERIFY(!error.isEmpty());
    }

    // An export is an ordinary file: what the user's file-creation mask gives any new file, or the
    // permissions of the file it replaces, never the temporary file's owner-only ones.
    void exportsGetOrdinaryPermissions()
    {
        QTemporaryDir dir;
        const auto write = [](const QString& path) {
            Sheet::XlsxWriter w;
            QString error;
            QVERIFY2(w.open(path, { { "A", Kind::Text } }, &error), qPrintable(error));
            w.addRow({ "x" });
            QVERIFY2(w.finish(&error), qPrintable(error));
        };
        // Keeps the low twelve bits of the mode, the permissions without the file type. A failed
        // stat gives -1, which matches none of the expected modes.
        const auto mode = [](const QString& path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        // umask returns the mask it replaces, and the mask belongs to the whole process, so it is
        // kept and set again at the end. New files get 0666 without the masked bits: 022 gives
        // 0644 and 002 gives 0664.
        const mode_t was = ::umask(022);
        write(dir.filePath("a.xlsx"));
        QCOMPARE(mode(dir.filePath("a.xlsx")), 0644);
        ::umask(002);
        write(dir.filePath("b.xlsx"));
        QCOMPARE(mode(dir.filePath("b.xlsx")), 0664);
        // The mask is still 002 here, which would give a new file 0664. A result of 0640 can
        // therefore only come from the file being replaced.
        QVERIFY(::chmod(QFile::encodeName(dir.filePath("a.xlsx")).constData(), 0640) == 0);
        write(dir.filePath("a.xlsx"));
        QCOMPARE(mode(dir.filePath("a.xlsx")), 0640);
        ::umask(was);
    }

    void csvIsReadInEitherEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        // One text covers the awkward cases: doubled quotes, a comma and a bare line feed inside a
        // quoted cell, a row of empty cells after a name, and an empty line at the end.
        const QString text = QStringLiteral("客户名称,电话,备注\r\n张三,13800138000,\"说\"\"好\"\"的,\n两行\"\r\n李四,,\r\n\r\n");
        QTest::newRow("utf-8") << text.toUtf8() << "UTF-8";
        // The three bytes are the UTF-8 byte order mark. Left in place they would become part of
        // the first header cell, and the comparison with 客户名称 would fail.
        QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << "UTF-8";
        QStringEncoder gbk("GBK");
        QTest::newRow("gbk") << QByteArray(gbk(text)) << "GBK";
    }

    void csvIsReadInEitherEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        Sheet::Rows rows;
        QString error, used;
        QVERIFY2(Sheet::readCsv(bytes, &rows, &error, &used), qPrintable(error));
        QCOMPARE(used, encoding);
        QCOMPARE(rows.size(), 3); // the trailing empty line is dropped
        QCOMPARE(rows[0].value(0).toString(), QString("客户名称"));
        QCOMPARE(rows[1].value(1).toString(), QString("13800138000"));
        QCOMPARE(rows[1].value(2).toString(), QString("说\"好\"的,\n两行"));
        QCOMPARE(rows[2].value(0).toString(), QString("李四"));
        QVERIFY(rows[2].value(1).isNull());
    }

    // Each kind of file that is no list of text is named for what it is, before any column is asked for.
    void unreadableFilesSayWhatTheyAre_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("named");
        QTest::newRow("empty") << QByteArray() << "文件是空的";
        // The length is given because the bytes contain zeros, where a plain C string would end.
        // The literal is split after \xFE because the A that follows is a hexadecimal digit and
        // would be taken into the escape.
        QTest::newRow("utf-16") << QByteArray("\xFF\xFE" "A\0,\0B\0", 8) << "UTF-16";
        QTest::newRow("binary") << QByteArray("\x7F" "ELF\x02\x01\0\0\0\0", 10) << "不是文本文件";
        QTest::newRow("zip") << QByteArray("PK\x03\x04\x14\0") << "压缩包或 .xlsx";
        // E9 followed by a comma (2C) is valid in neither encoding: UTF-8 needs a continuation
        // byte from 80 up there, and GBK a second byte from 40 up.
        QTest::newRow("latin-1") << QByteArray("Caf\xE9,na\xEFve\n") << "不是 UTF-8 或 GBK";
        // The first three bytes are one good UTF-8 character, so a check of the beginning alone
        // would accept the file. FF occurs in neither encoding.
        QTest::newRow("broken utf-8") << QByteArray("\xE5\xBC\xA0\xFF\xFE,1\n") << "不是 UTF-8 或 GBK";
    }
    void unreadableFilesSayWhatTheyAre()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, named);
        Sheet::Rows rows;
        QString error;
        QVERIFY(!Sheet::readCsv(bytes, &rows, &error));
        QVERIFY2(error.contains(named), qPrintable(error));
    }

    void readingStaysWithinItsBounds()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("big.xlsx");
        Sheet::XlsxWriter w;
        QString error;
        QVERIFY(w.open(path, { { "A", Kind::Text }, { "B", Kind::Integer } }, &error));
        for (int i = 0; i < 500; ++i)
            w.addRow({ QStringLiteral("row %1").arg(i), i });
        QVERIFY(w.finish(&error));

        Sheet::Rows rows;
        // Each limit is tightened alone, the others keeping their defaults, so a refusal can only
        // come from the one being tried.
        Sheet::Limits small;
        small.partBytes = 4096; // the sheet unpacks to more than this
        QVERIFY(!Sheet::readXlsx(path, &rows, &error, small));
        QCOMPARE(error, QString("文件过大或已损坏"));
        Sheet::Limits few;
        few.rows = 100;
        QVERIFY(!Sheet::readXlsx(path, &rows, &error, few));
        QVERIFY(error.contains("100"));
        Sheet::Limits fewCells;
        fewCells.cells = 600; // 1000 filled, 500 of them shared texts
        QVERIFY(!Sheet::readXlsx(path, &rows, &error, fewCells));
        QVERIFY2(error.contains("600"), qPrintable(error));
        Sheet::Limits shortCells;
        shortCells.cellChars = 4; // "row 12" is longer
        QVERIFY(!Sheet::readXlsx(path, &rows, &error, shortCells));
        QVERIFY2(error.contains("4 个字符"), qPrintable(error));
        QVERIFY(!Sheet::readCsv("A,B\nabcdef,1\n", &rows, &error, nullptr, shortCells));
        QCOMPARE(error, QString("第 2 行有一格超过 4 个字符的上限"));
        // The same file is read under the default limits, which shows that the refusals above came
        // from the limits and not from the file.
        QVERIFY(Sheet::readXlsx(path, &rows, &error));
        QCOMPARE(rows.size(), 501);
        // The number is read as a double, and cellText gives it without decimals.
        QCOMPARE(Sheet::cellText(rows[500].value(1)), QString("499"));

        // Not a zip at all.
        QFile f(dir.filePath("fake.xlsx"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Starts with the two letters of a zip signature but is no archive, so those letters alone
        // must not be enough.
        f.write("PK not really");
        f.close();
        QVERIFY(!Sheet::readFile(f.fileName(), &rows, &error));
        QVERIFY2(error.contains("不是电子表格文件"), qPrintable(error));
        QFile empty(dir.filePath("empty.xlsx"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(!Sheet::readFile(empty.fileName(), &rows, &error));
        QVERIFY2(error.contains("文件是空的"), qPrintable(error));
        QVERIFY(!Sheet::readFile(dir.filePath("list.doc"), &rows, &error));
    }

    // Hostile files are read in bounded memory: at the limits, and far past them, what the reading adds to
    // the process stays under 100 MB. Each file is read in a child of its own, whose peak is its own.
    // Kept as text while read, a file holds the texts its rows give, rows left empty or out included,
    // and blank rows at its end dropped as the rows' reader drops them.
    void rowsKeptAsTextAreTheRowsRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("csv, blank rows inside and at the end")
            << "list.csv" << QByteArray("名称,数量\n甲,1\n\n乙,\n , \n\n");
        QTest::newRow("csv, a ragged row and a quoted line break")
            << "list.csv" << QByteArray("a,b,c\n\"x\ny\"\n1,2,3,4\n");
        QTest::newRow("csv, only blank rows after the header") << "list.csv" << QByteArray("a\n \n\n");
        // Empty bytes tell the test to build the workbook with the writer instead of writing the
        // bytes out.
        QTest::newRow("xlsx, numbers, dates and texts") << "list.xlsx" << QByteArray();
    }
    void rowsKeptAsTextAreTheRowsRead()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QString error;
        if (bytes.isEmpty()) {
            Sheet::XlsxWriter w;
            QVERIFY(w.open(path, { { "名称", Kind::Text }, { "金额", Kind::Money }, { "日期", Kind::Date } }, &error));
            // The second and fourth rows are wholly blank, one inside the list and one at its end,
            // and the third has an empty text next to the smallest amount, 0.0001 times 5.
            w.addRow({ "机油", qlonglong(123450000), "2021-01-29" });
            w.addRow({ QVariant(), QVariant(), QVariant() });
            w.addRow({ "", qlonglong(5), QVariant() });
            w.addRow({ QVariant(), QVariant(), QVariant() });
            QVERIFY2(w.finish(&error), qPrintable(error));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        Sheet::Rows rows;
        Sheet::TextRows texts;
        QVERIFY2(Sheet::readFile(path, &rows, &error), qPrintable(error));
        QVERIFY2(Sheet::readFile(path, &texts, &error), qPrintable(error));
        QCOMPARE(texts.size(), rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            QCOMPARE(texts.columns(r), rows[r].size());
            // The loop goes one column past the end of the row on purpose: both forms must give an
            // empty text there.
            for (int c = 0; c <= rows[r].size(); ++c)
                QCOMPARE(texts.cell(r, c), Sheet::cellText(rows[r].value(c)));
        }
        QVERIFY(!texts.isEmpty());
        QCOMPARE(texts.cell(texts.size() - 1, 99), QString());
    }

    void hostileFilesStayWithinMemory_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        // 124,999 rows of 8 make 999,992 cells, just under a million.
        QTest::newRow("a million one-letter cells") << "cells.csv" << true;
        // Each line is 302 bytes with 151 cells, so 200,000 lines make about 60 MB and 30.2
        // million cells.
        QTest::newRow("a 60 MB file of small cells") << "many.csv" << false;
        QTest::newRow("one row of 60 million columns") << "columns.csv" << false;
        QTest::newRow("cells of 30,000 characters") << "long.csv" << false;
        QTest::newRow("600,000 shared texts in a million cells") << "shared.xlsx" << true;
        QTest::newRow("a sheet of two million columns") << "columns.xlsx" << false;
    }
    void hostileFilesStayWithinMemory()
    {
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        const QString path = dir.filePath(kind);
        // Writes the line `count` times, gathered into blocks of a little over 1 MB. What is left
        // in the block after the loop is written last.
        auto lines = [&](qint64 count, const QByteArray& line) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray block;
            for (qint64 i = 0; i < count; ++i) {
                block += line;
                if (block.size() > (1 << 20)) {
                    f.write(block);
                    block.clear();
                }
            }
            f.write(block);
        };
        if (kind == "cells.csv")
            lines(124999, "1,2,3,4,5,6,7,8\n");
        else if (kind == "many.csv")
            lines(200000, QByteArray("1,").repeated(150) + "1\n");
        else if (kind == "columns.csv")
            lines(1, QByteArray(60 * 1024 * 1024, ',') + "\n");
        else if (kind == "long.csv")
            lines(1000, QByteArray(30000, 'x') + "," + QByteArray(30000, 'y') + "\n");
        else {
            // The zip written part by part, as a spreadsheet program writes it.
            zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
            QVERIFY(zip);
            // Writes one complete entry. minizip has one entry open at a time, so each is closed
            // before the next begins.
            auto part = [&](const char* name, const QByteArray& xml) {
                QCOMPARE(zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1), ZIP_OK);
                QCOMPARE(zipWriteInFileInZip(zip, xml.constData(), unsigned(xml.size())), ZIP_OK);
                QCOMPARE(zipCloseFileInZip(zip), ZIP_OK);
            };
            QByteArray sheet = "<worksheet><sheetData>";
            if (kind == "shared.xlsx") {
                QByteArray texts = "<sst>";
                for (int i = 0; i < 600000; ++i)
                    texts += "<si><t>" + QByteArray::number(1000000 + i) + "</t></si>";
                part("xl/sharedStrings.xml", texts + "</sst>");
                // The 999,992 cells count through the 600,000 texts: the first 600,000 use each
                // text once, and the other 399,992 start again from the first.
                for (int r = 0; r < 124999; ++r) {
                    sheet += "<row>";
                    for (int c = 0; c < 8; ++c)
                        sheet += "<c t=\"s\"><v>" + QByteArray::number((r * 8 + c) % 600000) + "</v></c>";
                    sheet += "</row>";
                }
            } else {
                sheet += "<row>" + QByteArray("<c><v>1</v></c>").repeated(2000000) + "</row>";
            }
            part("xl/worksheets/sheet1.xml", sheet + "</sheetData></worksheet>");
            // zipClose writes the archive's directory, without which the file could not be read as
            // a zip.
            QCOMPARE(zipClose(zip, nullptr), ZIP_OK);
        }

        int report[2];
        QCOMPARE(pipe(report), 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The pages resident now are the parent's; what reading adds is the growth of the peak.
            long pages = 0, resident = 0;
            if (FILE* statm = fopen("/proc/self/statm", "r")) {
                // When the figure cannot be read the starting size counts as zero. That makes the
                // measured growth larger, so it can fail the test but not pass it wrongly.
                if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
                    resident = 0;
                fclose(statm);
            }
            Sheet::Rows rows;
            QString error;
            const qint64 ok = Sheet::readFile(path, &rows, &error) ? 1 : 0;
            rusage usage {};
            getrusage(RUSAGE_SELF, &usage);
            // Linux gives ru_maxrss in kilobytes and statm in pages, so both are turned into bytes
            // before subtracting.
            const qint64 out[2] = { ok, qint64(usage.ru_maxrss) * 1024 - qint64(resident) * sysconf(_SC_PAGESIZE) };
            if (write(report[1], out, sizeof out) != sizeof out)
                _exit(2);
            // _exit leaves without the exit handlers and the flushing of buffers that the child
            // inherited from the test process.
            _exit(0);
        }
        // The parent gives up its own write end. Otherwise a child that died without reporting
        // would leave the read below waiting for ever instead of seeing the end of the pipe.
        close(report[1]);
        qint64 in[2] = { -1, -1 };
        const bool got = read(report[0], in, sizeof in) == sizeof in;
        close(report[0]);
        int status = 0;
        waitpid(child, &status, 0);
        QVERIFY(got);
        QCOMPARE(in[0] == 1, accepted);
        qInfo("%s: %lld MB", qPrintable(kind), in[1] >> 20);
        QVERIFY2(in[1] < 100LL * 1024 * 1024, qPrintable(QString("%1 MB").arg(in[1] >> 20)));
    }
};

QTEST_GUILESS_MAIN(TestSheets)
#include "test_sheets.moc"
