// 报价 in the order editor: the order saved as an estimate, the customer's signature, a revision made
// by 增项, and every revision printed as the customer saw it (read back from its PDF).
#include "UiSupport.h"

#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/uSys.h"
#include "orders/ReportPrint.h"
#include "orders/uBJ.h"
#include "orders/uWX.h"
#include "ui/uDataM.h"

#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace
{

void seed()
{
    sqlExec("UPDATE GS SET GSMC='诚信汽修' WHERE GSBH='00001'");
    sqlExec("INSERT INTO XM (XMBH, XMMC, SJ, XMLX) VALUES ('SC', '更换刹车片', 3000000, '服务'), "
            "('XC', '洗车', 300000, '服务')");
    sqlExec("INSERT INTO KH (KHBH, KHMC) VALUES ('00001', '王先生')");
    sqlExec("INSERT INTO WX (ZDBH, ZDRQ, ZDSJ, KHBH, HJJE, SKZT) VALUES ('WX1', '2021-01-29', "
            "'2021-01-29 09:00:00', '00001', 3000000, '1')");
    sqlExec("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE) VALUES ('WX1', 'SC', 100, 3000000, 3000000)");
}

QString pdfOf(TfrmBJ* dialog, int revisionRow, const QString& path)
{
    ReportPrint::setPrinterFactory([path]() {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(path);
        return p;
    });
    dialog->qryBJ->moveTo(revisionRow);
    click(dialog->btnPrint);
    ReportPrint::setPrinterFactory({});
    return pdfText(path);
}

} // namespace

class TestEstimatesUi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { TempDatabase::checkConsistencyOnClose(); }
    void init() { Clock::setFixed(QDateTime(QDate(2021, 1, 29), QTime(10, 30))); }
    void cleanup() { Clock::setFixed({}); }

    void estimateSignedRevisedAndPrinted()
    {
        MessageRecorder rec;
        TempDatabase db;
        seed();
        QTemporaryDir out;
        gZDBH = QStringLiteral("WX1");
        TfrmDataM dm;
        TfrmWX w(dm);
        QVERIFY(showActive(w));
        QVERIFY(!w.lblBJ->isVisible());

        // 报价 asks, makes revision 1 and shows it; the customer signs it there.
        bool shown = false;
        whenShown<TfrmBJ>([&](TfrmBJ* d) {
            QCOMPARE(d->lblZT->text(), QString("报价单 第1版 · 待客户确认"));
            QCOMPARE(d->qryBJ->rowCount(), 1);
            QCOMPARE(d->qryBJL->value(0, "XMMC").toString(), QString("更换刹车片"));
            bool asked = false;
            whenShown<QInputDialog>([](QInputDialog* ask) {
                QCOMPARE(ask->objectName(), QString("dlgQR"));
                QCOMPARE(ask->textValue(), QString("王先生"));
                QTest::keyClick(ask, Qt::Key_Return);
            }, &asked);
            click(d->btnQR);
            QVERIFY(asked);
            QCOMPARE(d->lblZT->text(), QString("报价单 第1版 · 客户已确认第1版（王先生 2021-01-29 10:30）"));
            QVERIFY(!d->btnQR->isEnabled());
            click(d->btnClose);
        }, &shown);
        rec.answer(true);
        click(w.btnBJ);
        QVERIFY(shown);
        QCOMPARE(rec.takeOne(), QString("把维修单 WX1 存为报价单（第1版）？"));
        QTRY_COMPARE(w.lblBJ->text(), QString("报价单 第1版 · 客户已确认第1版（王先生 2021-01-29 10:30）"));

        // 增项: a wash added and saved makes revision 2, unsigned.
        click(w.BtnEdit);
        QVERIFY(w.qryWXL->append());
        w.qryWXL->setValue("XMBH", "XC");
        QVERIFY(w.qryWXL->post());
        click(w.BtnSave);
        QVERIFY(rec.take().isEmpty());
        QTRY_COMPARE(w.lblBJ->text(),
            QString("报价单 第2版 · 客户已确认第1版（王先生 2021-01-29 10:30），第2版待确认"));

        // Both revisions print as they were: the latest first in the list.
        shown = false;
        QString latest, first;
        whenShown<TfrmBJ>([&](TfrmBJ* d) {
            QCOMPARE(d->qryBJ->rowCount(), 2);
            QVERIFY(d->btnQR->isEnabled());
            latest = pdfOf(d, 0, out.filePath("v2.pdf"));
            first = pdfOf(d, 1, out.filePath("v1.pdf"));
            click(d->btnClose);
        }, &shown);
        click(w.btnBJ);
        QVERIFY(shown);
        QVERIFY(rec.take().isEmpty());
        for (const char* text : { "诚信汽修", "报价单 第2版", "WX1", "王先生", "更换刹车片", "洗车", "330.00", "叁佰叁拾元整",
                 "客户签字确认" })
            QVERIFY2(latest.contains(QString::fromUtf8(text)), qPrintable(QString::fromUtf8(text) + "\n" + latest));
        QVERIFY2(first.contains("报价单 第1版") && first.contains("300.00") && !first.contains("洗车"), qPrintable(first));
    }
};

QTEST_MAIN(TestEstimatesUi)
#include "test_estimates_ui.moc"
