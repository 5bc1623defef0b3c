// The one customer search box, as a clerk uses it on a shop with thousands of customers, many of them
// sharing a name: keys go where a window system sends them (the open list, else the focus widget).
#include "UiSupport.h"
#include "cards/uHYKCZ.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "masterdata/CustomerSearchBox.h"
#include "orders/uWX.h"
#include "ui/uDataM.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QTest>
#include <memory>

namespace
{

// 3,000 customers, each with one vehicle; 40 of them are named 张伟 and one is 深圳鑫达汽修.
void seedShop()
{
    sqlExec("BEGIN");
    for (int i = 1; i <= 3000; ++i) {
        const QString code = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        const QString name = i <= 40 ? QStringLiteral("张伟") : i == 41 ? QStringLiteral("深圳鑫达汽修")
                                                                        : QStringLiteral("客户%1号").arg(i);
        sqlExec("INSERT INTO KH (KHBH, KHMC, PYJM, DH) VALUES (?, ?, ?, ?)",
            { code, name, i <= 40 ? "ZW" : i == 41 ? "SZXDQX" : "KH", QStringLiteral("131%1").arg(i, 8, 10, QLatin1Char('0')) });
        sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES (?, ?, ?)",
            { code, code, QStringLiteral("粤B%1").arg(i, 5, 10, QLatin1Char('Q')) });
    }
    sqlExec("COMMIT");
}

// Every row the list shows is whole: the viewport ends on a row's edge, after at least `least` rows.
void checkWholeRows(QTableView* list, int least)
{
    QTRY_VERIFY(list->isVisible());
    const int rowHeight = list->verticalHeader()->defaultSectionSize();
    const int viewport = list->viewport()->height();
    const int shown = viewport / rowHeight;
    QVERIFY2(viewport % rowHeight == 0, qPrintable(QStringLiteral("a cut row: %1 px for rows of %2").arg(viewport).arg(rowHeight)));
    QVERIFY2(shown >= qMin(least, list->model()->rowCount()), qPrintable(QString::number(shown)));
    QVERIFY(shown <= list->model()->rowCount());
    // The header is above the rows, not in their place.
    QVERIFY(list->horizontalHeader()->isVisible());
    QCOMPARE(list->currentIndex().row(), 0); // the first match is current
}

struct Editor {
    Editor()
    {
        gZDBH.clear();
        w = std::make_unique<TfrmWX>(dm);
        w->resize(1366, 740);
    }
    TfrmDataM dm;
    std::unique_ptr<TfrmWX> w;
};

} // namespace

class TestSearchBox : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(QDateTime(QDate(2024, 6, 3), QTime(9, 0))); }
    void cleanup() { Clock::setFixed({}); }

    void orderEditorFindsTheReturningCustomer()
    {
        MessageRecorder rec;
        TempDatabase db;
        seedShop();
        Editor e;
        TfrmWX& w = *e.w;
        QVERIFY(showActive(w));
        click(w.BtnAdd);
        QCOMPARE(focusName(), QString("cbbKHBH"));

        // One match (pinyin initials): its row is shown under the header, ↓ stays on it, Enter picks it.
        keys("szxd");
        QTableView* list = w.cbbKHBH->list();
        checkWholeRows(list, 1);
        QCOMPARE(list->model()->rowCount(), 1);
        QTest::keyClick(keyTarget(), Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 0);
        enter();
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(w.qryWX->text("KHBH"), QString("00041"));
        QCOMPARE(w.cbbKHBH->text(), QString("深圳鑫达汽修"));
        QCOMPARE(w.qryWX->text("CLBH"), QString("00041")); // its one vehicle comes with it

        // Forty of the same name: a screenful of whole rows; ↓ past the last stays on the last.
        w.cbbKHBH->setFocus();
        keys("zw");
        checkWholeRows(list, 8);
        QCOMPARE(list->model()->rowCount(), 40);
        for (int i = 0; i < 45; ++i)
            QTest::keyClick(keyTarget(), Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 39);
        const QString phone = list->model()->index(39, 1).data().toString();
        QTest::keyClick(keyTarget(), Qt::Key_Up);
        QTest::keyClick(keyTarget(), Qt::Key_Down);
        enter();
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(sqlValue("SELECT DH FROM KH WHERE KHBH=?", { w.qryWX->text("KHBH") }).toString(), phone);

        // Esc closes the list and keeps the text; Enter then takes the single match at once.
        w.cbbKHBH->setFocus();
        keys("13100002999");
        QTRY_VERIFY(list->isVisible());
        QTest::keyClick(keyTarget(), Qt::Key_Escape);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(w.cbbKHBH->text(), QString("13100002999"));
        QVERIFY(w.isVisible());
        enter();
        QCOMPARE(w.qryWX->text("KHBH"), QString("02999"));
        QCOMPARE(w.cbbKHBH->text(), QString("客户2999号"));
        QCOMPARE(w.cbbCLBH->text(), QString("粤BQ2999"));
        QCOMPARE(rec.count(), 0);
    }

    void plateBoxListsWholeRows()
    {
        MessageRecorder rec;
        TempDatabase db;
        seedShop();
        Editor e;
        TfrmWX& w = *e.w;
        QVERIFY(showActive(w));
        click(w.BtnAdd);
        w.cbbCLBH->setFocus();
        keys("BQ29");
        QTableView* list = w.cbbCLBH->list();
        checkWholeRows(list, 8);
        enter();
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(w.qryWX->text("KHBH"), w.qryWX->text("CLBH")); // a vehicle with its owner
        QVERIFY(!w.qryWX->text("KHBH").isEmpty());
    }

    void cardIssueFindsCustomers()
    {
        MessageRecorder rec;
        TempDatabase db;
        seedShop();
        TfrmHYKCZ d(TfrmHYKCZ::Mode::Issue, QString());
        QVERIFY(showActive(d));
        d.edtKH->setFocus();
        keys("鑫达");
        QTableView* list = d.edtKH->list();
        checkWholeRows(list, 1);
        enter();
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(d.edtKH->text(), QString("深圳鑫达汽修"));
        QCOMPARE(d.edtKH->code(), QString("00041"));
        QVERIFY(d.isVisible()); // Enter picked, it did not confirm or close the dialog

        // Of the same name, the one with this phone.
        d.edtKH->setFocus();
        keys("zw");
        checkWholeRows(list, 8);
        QTest::keyClick(keyTarget(), Qt::Key_Down);
        enter();
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(d.edtKH->text(), QString("张伟"));
        QVERIFY(!d.edtKH->code().isEmpty() && d.edtKH->code() != QString("00041"));
        QCOMPARE(rec.count(), 0);
    }
};

QTEST_MAIN(TestSearchBox)
#include "test_search_box.moc"
