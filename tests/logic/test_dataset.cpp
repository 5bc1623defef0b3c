/*
 * Checks the data set that stands between the tables of the store and the views: how it opens a
 * query, moves through the rows, edits them and writes them back, at once or as a cached batch.
 * The tests work on temporary databases of their own and compare what the data set reports, what
 * its model shows and what plain SQL reads from the store. In each of them the database is
 * declared before the data sets, so that it is destroyed after them.
 */
#include "TestSupport.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "store/Database.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using State = DataSet::State;

class TestDataSet : public QObject
{
    Q_OBJECT
private slots:
    void browseAndNavigate()
    {
        MessageRecorder rec;
        TempDatabase db;
        DataSet ds;
        ds.setTable("DW");
        QCOMPARE(ds.state(), State::Inactive);
        QVERIFY(OpenQuery(ds, "SELECT * FROM DW ORDER BY ID ASC"));
        QCOMPARE(ds.state(), State::Browse);
        const int n = ds.rowCount();
        // The rows come with the new database, so their exact number is left open; moving to row 3
        // further down needs at least four.
        QVERIFY(n >= 5);
        QCOMPARE(ds.currentRow(), 0);
        QVERIFY(ds.isFirst());
        QVERIFY(!ds.prior());
        QVERIFY(ds.next());
        // One step from row 0 leads to row 1, and text without a row number must read that current
        // row.
        QCOMPARE(ds.text("DWMC"), ds.value(1, "DWMC").toString());
        QVERIFY(ds.last());
        QVERIFY(ds.isLast());
        QVERIFY(!ds.next());
        QVERIFY(ds.first());
        QCOMPARE(ds.currentRow(), 0);

        // The record indicator: moving tells the view of the row left and the row reached, not of every row.
        QSignalSpy header(ds.model(), &QAbstractItemModel::headerDataChanged);
        QVERIFY(ds.moveTo(3));
        QCOMPARE(ds.model()->headerData(3, Qt::Vertical).toString(), QString("▶"));
        QCOMPARE(ds.model()->headerData(0, Qt::Vertical).toString(), QString());
        QStringList told;
        for (const QList<QVariant>& args : header)
            told << QString("%1-%2").arg(args.at(1).toInt()).arg(args.at(2).toInt());
        QCOMPARE(told, QStringList({ "0-0", "3-3" }));

        // Read again, the list is told to its views once, with its new rows; a statement that fails leaves
        // them with none.
        QAbstractItemModelTester tester(ds.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(ds.model(), &QAbstractItemModel::modelReset);
        QVERIFY(ds.reopen());
        QCOMPARE(resets.count(), 1);
        QCOMPARE(ds.model()->rowCount(), n);
        QVERIFY(!ds.open("SELECT * FROM NO_SUCH_TABLE"));
        QCOMPARE(resets.count(), 2);
        QCOMPARE(ds.model()->rowCount(), 0);
    }

    void appendPostEditCancelRemove()
    {
        MessageRecorder rec;
        TempDatabase db;
        // Removes the rows a new database comes with, so that the counts and the SELECT without a
        // WHERE below see only this test's record.
        sqlExec("DELETE FROM DW");
        DataSet ds;
        ds.setTable("DW");
        QAbstractItemModelTester tester(ds.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(OpenQuery(ds, "SELECT * FROM DW ORDER BY ID ASC"));
        QVERIFY(ds.isEmpty());
        QSignalSpy states(&ds, &DataSet::stateChanged);

        // The new row is in the list at once, before the store has it, and the data set stays in
        // Insert until post or cancel.
        QVERIFY(ds.append());
        QCOMPARE(ds.state(), State::Insert);
        QCOMPARE(ds.rowCount(), 1);
        QVERIFY(!ds.first()); // no moving while editing
        QVERIFY(ds.setValue("DWBH", "00001"));
        QVERIFY(ds.setValue("DWMC", "箱"));
        QVERIFY(ds.post());
        QCOMPARE(ds.state(), State::Browse);
        // No ID was set here, so a positive value means that post brought back the one given by
        // the store.
        QVERIFY(ds.value("ID").toLongLong() > 0);
        QCOMPARE(sqlValue("SELECT DWMC FROM DW WHERE ID=?", { ds.value("ID") }).toString(), QString("箱"));
        QVERIFY(states.count() >= 2);

        // A failed write keeps the record in insert with what was typed.
        QVERIFY(ds.append());
        // Repeating the DWBH of the record already written makes the store refuse this one. The
        // cancel below then drops the unwritten row and returns to the row that is left.
        ds.setValue("DWBH", "00001");
        ds.setValue("DWMC", "重复");
        QVERIFY(!ds.post());
        QVERIFY(!ds.lastError().isEmpty());
        QCOMPARE(ds.state(), State::Insert);
        QCOMPARE(ds.text("DWMC"), QString("重复"));
        ds.cancel();
        QCOMPARE(ds.state(), State::Browse);
        QCOMPARE(ds.rowCount(), 1);
        QCOMPARE(ds.currentRow(), 0);

        QVERIFY(ds.edit());
        ds.setValue("DWMC", "盒");
        // An edit shows in the model before it is posted, and cancel brings back 箱, the value last
        // written.
        QCOMPARE(ds.model()->data(ds.model()->index(0, ds.fieldIndex("DWMC"))).toString(), QString("盒"));
        ds.cancel();
        QCOMPARE(ds.text("DWMC"), QString("箱"));
        QVERIFY(ds.edit());
        ds.setValue("DWMC", "盒");
        QVERIFY(ds.post());
        QCOMPARE(sqlValue("SELECT DWMC FROM DW").toString(), QString("盒"));

        QVERIFY(ds.remove());
        QVERIFY(ds.isEmpty());
        // An empty list has -1 as its current row. Cached updates are not switched on here, so
        // remove has already deleted the record in the store.
        QCOMPARE(ds.currentRow(), -1);
        QCOMPARE(QueryCount("SELECT * FROM DW"), 0);
    }

    void moneyAndLookupFields()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO XM (XMBH, XMMC, DWBH, SJ) VALUES ('A', '机油', '00001', 45)");
        sqlExec("INSERT INTO WX (ZDBH, HJJE) VALUES ('WX_202101290001', 12345600)");
        DataSet units;
        QVERIFY(OpenQuery(units, "SELECT * FROM DW ORDER BY ID"));
        DataSet items;
        items.setTable("XM");
        // The DWBH of each item is looked up in the DWBH column of units, and the DWMC found there
        // is shown: 00001 gives 个. units is passed by address and has to outlive items, which
        // declaring it first ensures.
        items.addLookupField("DWMC", "DWBH", &units, "DWBH", "DWMC");
        QVERIFY(OpenQuery(items, "SELECT * FROM XM"));
        QCOMPARE(items.text("DWMC"), QString("个"));
        QCOMPARE(items.model()->headerData(items.fieldIndex("DWMC"), Qt::Horizontal).toString(), QString("DWMC"));

        DataSet orders;
        orders.setTable("WX");
        QVERIFY(OpenQuery(orders, "SELECT * FROM WX"));
        QCOMPARE(orders.money("HJJE"), Money::fromRaw(12345600));
        // Raw amounts count ten-thousandths: 12345600 / 10000 = 1234.56, shown with a thousands
        // separator.
        QCOMPARE(
            orders.model()->data(orders.model()->index(0, orders.fieldIndex("HJJE"))).toString(), QString("1,234.56"));
        // YSJE was left out of the INSERT and shows as empty text, not as 0.00.
        QCOMPARE(orders.model()->data(orders.model()->index(0, orders.fieldIndex("YSJE"))).toString(), QString());
    }

    void cachedUpdatesAreSentInTheCallersTransaction()
    {
        MessageRecorder rec;
        TempDatabase db;
        sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL) VALUES ('WX_1', 'A', 1), ('WX_1', 'B', 2)");
        DataSet lines;
        lines.setTable("WXL");
        lines.setCachedUpdates(true);
        QVERIFY(OpenQuery(lines, "SELECT * FROM WXL WHERE ZDBH=?", { "WX_1" }));
        QCOMPARE(lines.rowCount(), 2);
        // Removing A makes B the current row, and that is the row the next edit changes.
        QVERIFY(lines.remove()); // A
        QVERIFY(lines.edit());
        lines.setValue("SL", 5); // B
        QVERIFY(lines.post());
        QVERIFY(lines.append());
        lines.setValue("ZDBH", "WX_1");
        lines.setValue("XMBH", "C");
        QVERIFY(lines.post());
        QVERIFY(lines.hasPendingUpdates());
        QCOMPARE(QueryCount("SELECT * FROM WXL"), 2); // nothing sent yet

        {
            // A batch that is rolled back can be sent again.
            Store::Transaction tx;
            // Sending the batch does not settle it: the transaction ends without a commit, the
            // store goes back, and the changes are still pending for the next attempt.
            QVERIFY(lines.applyUpdates());
        }
        QCOMPARE(QueryCount("SELECT * FROM WXL WHERE XMBH='C'"), 0);
        QVERIFY(lines.hasPendingUpdates());
        {
            Store::Transaction tx;
            QVERIFY(lines.applyUpdates());
            QVERIFY(tx.commit());
            // Belongs after a successful commit, because it clears the pending changes; after a
            // rollback they would be lost. It also sets the point to which cancelUpdates returns.
            lines.commitUpdates();
        }
        QVERIFY(!lines.hasPendingUpdates());
        // C has no SL, and joining text with NULL gives NULL, so COALESCE is what keeps C in the
        // result. The inner ORDER BY puts B before C. The text B5,C thus shows A deleted, B
        // updated and C added.
        QCOMPARE(sqlValue("SELECT " + sqlGroupConcat("XMBH || COALESCE(CAST(SL AS TEXT), '')") + " FROM (SELECT * FROM WXL ORDER BY ID) AS L")
                     .toString(),
            QString("B5,C"));
        QVERIFY(lines.value(1, "ID").toLongLong() > 0);

        // cancelUpdates restores the rows as last committed.
        QVERIFY(lines.remove());
        QCOMPARE(lines.rowCount(), 1);
        lines.cancelUpdates();
        QCOMPARE(lines.rowCount(), 2);
        QVERIFY(!lines.hasPendingUpdates());
    }

    void editableModelAppendsThroughTheDataSet()
    {
        MessageRecorder rec;
        TempDatabase db;
        DataSet lines;
        lines.setTable("WXL");
        lines.setCachedUpdates(true);
        DataSetModel* m = lines.model();
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m->setEditable(true);
        m->setAppendRow(true);
        QVERIFY(OpenQuery(lines, "SELECT * FROM WXL WHERE ZDBH=?", { "none" }));
        QCOMPARE(m->rowCount(), 1); // the empty new-line row
        // Writing into the empty row starts an insert. The new record takes the place of that row,
        // so the count stays 1; once it is posted, a fresh empty row follows it and makes 2.
        QVERIFY(m->setData(m->index(0, lines.fieldIndex("XMBH")), "A"));
        QCOMPARE(lines.state(), State::Insert);
        QCOMPARE(m->rowCount(), 1);
        QVERIFY(lines.post());
        QCOMPARE(m->rowCount(), 2);
        QVERIFY(m->setData(m->index(1, lines.fieldIndex("XMBH")), "B"));
        QVERIFY(m->setData(m->index(0, lines.fieldIndex("SL")), 3)); // posts B, edits A
        QVERIFY(lines.post());
        QCOMPARE(lines.rowCount(), 2);
        QCOMPARE(lines.value(0, "SL").toInt(), 3);
        QCOMPARE(lines.value(1, "XMBH").toString(), QString("B"));
    }

    // Every write through a DataSet refuses, before any statement, what the column cannot hold, and
    // names the field; the record stays in insert with what was entered.
    void refusedValuesNameTheFieldAndWriteNothing_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("message"); // empty: written
        // Each of these characters takes two UTF-16 units, so the string is 510 QChars long. As it
        // is accepted below, the limit of 255 counts characters and not QChars.
        const QString beyondBmp = QString::fromUcs4(std::u32string(255, U'\U00020000').c_str(), 255);
        // A \x escape takes in every hex digit that follows it. It ends here because 三 is none; a
        // letter from a to f or a digit in that place would change the character.
        QTest::newRow("control character in a name") << "KH" << "KHMC" << QVariant(QString("张\x01三")) << "客户名称不能含有控制字符";
        QTest::newRow("tab in a phone") << "KH" << "DH" << QVariant(QString("138\t0000")) << "客户电话不能含有控制字符";
        QTest::newRow("C1 control in a plate") << "CL" << "CPHM" << QVariant(QString("京A\u0085")) << "车牌号码不能含有控制字符";
        QTest::newRow("right-to-left override in a name") << "KH" << "KHMC" << QVariant(QString("张\u202E三")) << "客户名称不能含有看不见的字符（文字方向控制符或零宽字符）";
        QTest::newRow("zero-width space in a phone") << "KH" << "DH" << QVariant(QString("138\u200B0000")) << "客户电话不能含有看不见的字符（文字方向控制符或零宽字符）";
        QTest::newRow("line separator in a plate") << "CL" << "CPHM" << QVariant(QString("京A\u2028")) << "车牌号码不能含有看不见的字符（文字方向控制符或零宽字符）";
        QTest::newRow("isolate in a remark") << "KH" << "BZ" << QVariant(QString("好\u2066客\u2069")) << "备注不能含有看不见的字符（文字方向控制符或零宽字符）";
        // A remark may hold line breaks, yet the next row shows that other control characters are
        // still refused in it.
        QTest::newRow("remark over two lines") << "KH" << "BZ" << QVariant(QString("第一行\r\n第二行")) << "";
        QTest::newRow("escape in a remark") << "KH" << "BZ" << QVariant(QString("a\x1b[0m")) << "备注不能含有控制字符";
        QTest::newRow("name over 255") << "KH" << "KHMC" << QVariant(QString(256, QChar(u'长'))) << "客户名称不能超过255个字符";
        QTest::newRow("255 characters beyond the BMP") << "KH" << "KHMC" << QVariant(beyondBmp) << "";
        QTest::newRow("infinite mileage") << "CL" << "XSLC" << QVariant(qInf()) << "行驶里程必须是有效的数字";
        QTest::newRow("negative mileage") << "CL" << "XSLC" << QVariant(-5.0) << "行驶里程不能小于0";
        QTest::newRow("mileage as text") << "CL" << "XSLC" << QVariant(QString("abc")) << "行驶里程必须是有效的数字";
        // Amounts are given raw, so -50000 is -5.00. In the rows below, 999999999990000 is
        // 99,999,999,999.00, and MaxRaw + 1 is over the limit by a single raw step of 0.0001.
        QTest::newRow("negative price") << "XM" << "SJ" << QVariant(qlonglong(-50000)) << "售价不能小于0";
        QTest::newRow("price past any amount") << "XM" << "SJ" << QVariant(qlonglong(999999999990000))
                                               << "售价不能超过9,999,999.99";
        QTest::newRow("largest amount") << "XM" << "SJ" << QVariant(Money::MaxRaw) << "";
        QTest::newRow("total past any amount") << "WX" << "HJJE" << QVariant(Money::MaxRaw + 1)
                                               << "合计金额不能超过9,999,999.99";
        // The sign rule belongs to the field and not to amounts in general: -1.00 is written here,
        // while SJ refuses a negative value.
        QTest::newRow("negative receipt amount") << "SK" << "SK" << QVariant(qlonglong(-10000)) << "";
    }
    void refusedValuesNameTheFieldAndWriteNothing()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, message);
        MessageRecorder rec;
        TempDatabase db;
        // Emptied first so that the count at the end is exactly 1 for a written record and 0 for a
        // refused one.
        sqlExec(QStringLiteral("DELETE FROM %1").arg(table));
        DataSet ds;
        ds.setTable(table);
        QVERIFY(OpenQuery(ds, QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table)));
        QVERIFY(ds.append());
        // setValue takes even a value that the column cannot hold; the refusal comes with post.
        QVERIFY(ds.setValue(field, value));
        QCOMPARE(ds.post(), message.isEmpty());
        QCOMPARE(ds.lastError(), message);
        if (message.isEmpty()) {
            QCOMPARE(sqlValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 1);
            return;
        }
        // Besides the text, a refusal gives its cause and the field, so a caller can find the
        // input concerned without reading the message.
        QCOMPARE(ds.lastErrorCause(), Store::ErrorCause::Invalid);
        QCOMPARE(ds.lastErrorField(), field);
        QCOMPARE(ds.state(), State::Insert);
        QCOMPARE(ds.value(field), value);
        QCOMPARE(sqlValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0);
    }
};

// A core application is enough, as the models are read directly and no view is shown. The moc
// include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDataSet)
#include "test_dataset.moc"
