// A whole order and its collection with the keyboard alone, keys going where a window system sends them.
#include "UiSupport.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/uWX.h"
#include "receivables/Receivables.h"
#include "receivables/uSF.h"
#include "receivables/uSKGL.h"
#include "ui/MoneyEdit.h"
#include "ui/uDataM.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace
{

void seed()
{
    sqlExec("INSERT INTO XM (XMBH, XMMC, JC, PYJM, DWBH, SJ, XMLX) VALUES "
            "('A001', '机油', '机油', 'JY', '00001', 450000, '服务'),"
            "('B002', '汽车清洗', '清洗', 'QCQX', '00005', 300000, '服务')");
    sqlExec("INSERT INTO YG (YGBH, YGXM) VALUES ('00001', '张师傅')");
    sqlExec("INSERT INTO KH (KHBH, KHMC, PYJM) VALUES ('00001', '深圳鑫达汽修', 'SZXDQX'), ('00002', '张伟', 'ZW')");
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM) VALUES ('00001', '00001', '粤B12345'), ('00002', '00002', '粤A55555')");
}

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& window = "TfrmWX")
{
    QWidget* target = keyTarget(window);
    if (!target)
        target = QApplication::activeWindow();
    QVERIFY2(target, "no window takes the keys");
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

// Enter until the focus is on `name` (at most `most` times); the names passed on the way.
QStringList enterUntil(const QString& name, int most = 12)
{
    QStringList path;
    for (int i = 0; i < most && focusName() != name; ++i) {
        enter();
        path << focusName();
    }
    return path;
}

} // namespace

class TestKeyboardPath : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::setFixed(QDateTime(QDate(2024, 6, 3), QTime(9, 0))); }
    void cleanup() { Clock::setFixed({}); }

    void orderAndCollectionByKeyboard()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        Receivables::setPrintSettingsPath(db.appPath() + "KVSet.ini");
        TfrmDataM dm;
        {
            gZDBH.clear();
            TfrmWX w(dm);
            w.resize(1366, 740);
            QVERIFY(showActive(w));
            press(Qt::Key_A, Qt::AltModifier); // 新增, clicked as a shortcut clicks: after a moment
            QTRY_VERIFY(w.qryWX->isEditing());
            QCOMPARE(focusName(), QString("cbbKHBH"));
            keys("szxd");
            enter(); // the single match is picked at once
            QCOMPARE(w.qryWX->text("KHBH"), QString("00001"));
            QCOMPARE(w.cbbCLBH->text(), QString("粤B12345"));

            // Enter through the header lands in the first line's item cell; what is typed next is kept.
            QCOMPARE(focusName(), QString("dbedtBZ")); // past 添加客户, the vehicle being known
            const QStringList path = enterUntil("edtXMBH");
            QCOMPARE(path, (QStringList { "dbedtJCLC", "dbdtXCBY", "dbedtXCBYLC", "dtYJJC", "dbedtGZMS", "edtXMBH" }));
            keys("jy");
            enter();
            QCOMPARE(w.qryWXL->text("XMBH"), QString("A001"));
            QCOMPARE(focusName(), QString("edtSL"));
            keys("2");
            // On through the line; Enter on its last cell goes to the next line's item cell.
            const QStringList line = enterUntil("edtXMBH");
            QVERIFY2(focusName() == "edtXMBH", qPrintable(line.join(" → ")));
            QCOMPARE(w.qryWXL->rowCount(), 1);
            keys("qcqx");
            enter();
            QCOMPARE(w.qryWXL->text("XMBH"), QString("B002"));
            press(Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(rec.take(), QStringList());
            QVERIFY(!w.qryWX->isEditing());
        }
        const QString zdbh = sqlValue("SELECT ZDBH FROM WX").toString();
        QCOMPARE(sqlValue("SELECT HJJE FROM WX").toLongLong(), M("120").raw());
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM WXL").toInt(), 2);

        // 收款管理: F9 collects the current order; the dialog opens on 实收 and Ctrl+Enter confirms.
        TfrmSKGL s(dm);
        QVERIFY(showActive(s));
        QCOMPARE(s.qryWX->text("ZDBH"), zdbh);
        QCOMPARE(s.btnSK->text(), QString("收款 (F9)"));
        bool ran = false;
        whenShown<TfrmSF>(
            [&](TfrmSF* d) {
                QVERIFY(QTest::qWaitForWindowActive(d));
                QCOMPARE(focusName(), QString("dtSSJE"));
                keys("100");
                enter();
                QCOMPARE(focusName(), QString("dtSYJE"));
                QCOMPARE(d->dtSYJE->value(), M("100")); // the cash part
                keys("150");
                enter();
                QCOMPARE(d->dtZLJE->value(), M("50"));
                if (d->chSK->isChecked())
                    QTest::keyClick(d->chSK, Qt::Key_Space);
                press(Qt::Key_Return, Qt::ControlModifier);
            },
            &ran);
        press(Qt::Key_F9, Qt::NoModifier, "TfrmSKGL");
        QVERIFY(ran);
        QCOMPARE(rec.take(), QStringList());
        QCOMPARE(sqlValue("SELECT SKZT || '|' || QKJE FROM WX").toString(), QString("2|%1").arg(M("20").raw()));
        QCOMPARE(sqlValue("SELECT SYJE FROM SK").toLongLong(), M("150").raw());
        // F9 again on an order that now owes says which key takes the repayment.
        QCOMPARE(s.btnSK->text(), QString("还款 (F10)"));
        press(Qt::Key_F9, Qt::NoModifier, "TfrmSKGL");
        QCOMPARE(rec.take(), QStringList { "此单已收过款：还款请按 F10" });
        Receivables::setPrintSettingsPath({});
    }

    // Of several items the first listed is current: Enter takes it, ↓ then Enter the next, and what is
    // typed stays as typed while the list narrows.
    void itemListTakesTheFirstOfSeveral()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        sqlExec("INSERT INTO XM (XMBH, XMMC, JC, PYJM, DWBH, SJ, XMLX) VALUES "
                "('C003', '机油滤清器', '机滤', 'JYLQQ', '00001', 350000, '配件'),"
                "('C004', '机油格', '机油格', 'JYG', '00001', 250000, '配件')");
        TfrmDataM dm;
        gZDBH.clear();
        TfrmWX w(dm);
        QVERIFY(showActive(w));
        click(w.BtnAdd);
        w.dbedtGZMS->setFocus();
        press(Qt::Key_Tab);
        QCOMPARE(focusName(), QString("edtXMBH"));
        keys("j");
        keys("y");
        auto* popup = qobject_cast<QAbstractItemView*>(QApplication::activePopupWidget());
        QVERIFY(popup);
        QTRY_COMPARE(popup->currentIndex().row(), 0);
        QVERIFY(popup->model()->rowCount() >= 3);
        auto* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(cell);
        QCOMPARE(cell->text(), QString("jy")); // the current row does not overwrite the typing
        const QString first = popup->model()->index(0, 0).data().toString();
        const QString second = popup->model()->index(1, 0).data().toString();
        enter();
        QCOMPARE(w.qryWXL->text("XMBH"), first);
        QCOMPARE(focusName(), QString("edtSL"));

        // The next line: ↓ moves to the second match, Enter takes it.
        const QStringList line = enterUntil("edtXMBH");
        QVERIFY2(focusName() == "edtXMBH", qPrintable(line.join(" → ")));
        keys("jy");
        QVERIFY(QApplication::activePopupWidget());
        QTRY_COMPARE(qobject_cast<QAbstractItemView*>(QApplication::activePopupWidget())->currentIndex().row(), 0);
        QTest::keyClick(keyTarget(), Qt::Key_Down);
        enter();
        QCOMPARE(w.qryWXL->rowCount(), 2);
        QCOMPARE(w.qryWXL->text("XMBH"), second);
        QCOMPARE(rec.count(), 0);
    }

    // Tab from the last header box opens the first line's item cell too; what is typed lands in it.
    void tabFromTheHeaderReachesTheLines()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        TfrmDataM dm;
        gZDBH.clear();
        TfrmWX w(dm);
        QVERIFY(showActive(w));
        click(w.BtnAdd);
        w.dbedtGZMS->setFocus();
        press(Qt::Key_Tab);
        QCOMPARE(focusName(), QString("edtXMBH"));
        keys("qcqx");
        enter();
        QCOMPARE(w.qryWXL->text("XMBH"), QString("B002"));
        QCOMPARE(rec.count(), 0);
    }
};

QTEST_MAIN(TestKeyboardPath)
#include "test_keyboard_path.moc"
