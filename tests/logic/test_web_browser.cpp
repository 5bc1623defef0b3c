/*
 * Drives the shop's web pages as a technician would, with a real headless Chromium on one side and
 * a Web::Server inside the test process on the other, and checks each step both on the page and in
 * the database. Browser holds the driver process and one WebDriver session; its page methods go
 * through session() to call(), which sends one HTTP command and waits in the event loop. start()
 * has to succeed first, because the port and session id it sets are part of every later page
 * command.
 */
#include "TestSupport.h"
#include "WebShop.h"
#include "core/Clock.h"
#include "core/Rights.h"
#include "intake/Photos.h"
#include "web/WebServer.h"
#include "workshop/WorkStatus.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace
{

// The key the WebDriver standard fixes for an element reference; element() reads the id stored
// under it.
const char* const kElement = "element-6066-11e4-a52e-4f735466cecf";

// Debian's Chromium driven through its WebDriver (chromedriver), headless, at a phone's width. The
// browser only ever opens the service on loopback.
class Browser
{
public:
    // Returns true once a session is open and fills why only on failure. After a failure the
    // driver may already be running; the destructor ends it.
    bool start(QString* why)
    {
        const QString driver = QStandardPaths::findExecutable(QStringLiteral("chromedriver"));
        const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (driver.isEmpty() || chromium.isEmpty()) {
            *why = QStringLiteral("chromium and chromium-driver are not installed (scripts/setup.sh)");
            return false;
        }
        // Listening on port 0 makes the system pick a free port. The probe must be closed again
        // before the driver starts, or the driver could not bind that number.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        m_driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_driver.start(driver, { QStringLiteral("--port=%1").arg(m_port) });
        if (!m_driver.waitForStarted(10000)) {
            *why = QStringLiteral("chromedriver did not start");
            return false;
        }
        // A started process is not yet a listening one. A refused connection yields an empty
        // object, whose "ready" reads as false, so the loop asks again, up to 100 times with 100
        // ms between. If the driver never gets ready, the session request below fails and reports
        // it.
        for (int i = 0; i < 100 && call("GET", "/status").value("value").toObject().value("ready").toBool() == false; ++i)
            QTest::qWait(100);
        // The sandbox needs namespaces a CI container or root does not give; the browser opens our pages only.
        QJsonArray args { "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
            "--window-size=360,780", "--user-data-dir=" + m_profile.path(), "--no-first-run" };
        // A phone's screen: 360 CSS pixels wide, at a phone's density.
        const QJsonObject phone { { "deviceMetrics", QJsonObject { { "width", 360 }, { "height", 780 }, { "pixelRatio", 2 } } } };
        const QJsonObject chrome { { "binary", chromium }, { "args", args }, { "mobileEmulation", phone } };
        const QJsonObject match { { "browserName", "chrome" }, { "goog:chromeOptions", chrome } };
        const QJsonObject caps { { "capabilities", QJsonObject { { "alwaysMatch", match } } } };
        const QJsonObject session = call("POST", "/session", caps).value("value").toObject();
        // On an error "value" holds the driver's error and message instead of a sessionId, so the
        // empty id reveals the failure and the object itself goes into why.
        m_session = session.value("sessionId").toString();
        if (m_session.isEmpty()) {
            *why = QStringLiteral("no browser session: ") + QString::fromUtf8(QJsonDocument(session).toJson());
            return false;
        }
        return true;
    }
    // The session is ended while the driver can still answer, so that it closes Chromium; killing
    // only the driver could leave the browser running. The wait comes before the members go, so
    // the driver has stopped before m_profile removes its folder.
    ~Browser()
    {
        if (!m_session.isEmpty())
            call("DELETE", "/session/" + m_session);
        m_driver.kill();
        m_driver.waitForFinished(5000);
    }

    // WebDriver answers this command once the page has loaded, so the address may be checked
    // straight after it, unlike after click().
    void open(const QString& url) { session("POST", "/url", { { "url", url } }); }
    QString url() { return session("GET", "/url").toString(); }
    // Looks the element up anew on each use, since a reference does not outlive its page. With no
    // match the answer lacks the key and the result is an empty string.
    QString element(const QString& css)
    {
        return session("POST", "/element", { { "using", "css selector" }, { "value", css } }).toObject().value(kElement).toString();
    }
    void click(const QString& css) { session("POST", "/element/" + element(css) + "/click", QJsonObject {}); }
    // On a file box the text is a local path and the driver attaches that file, so no file dialog
    // is involved.
    void type(const QString& css, const QString& text)
    {
        session("POST", "/element/" + element(css) + "/value", { { "text", text } });
    }
    // Gives an empty string while the element is missing, which lets the QTRY checks poll a page
    // that is still loading.
    QString text(const QString& css) { return session("GET", "/element/" + element(css) + "/text").toString(); }
    // The body is run as a function's body, so it needs its own "return" to give a value back.
    QVariant script(const QString& body) { return session("POST", "/execute/sync", { { "script", body }, { "args", QJsonArray {} } }).toVariant(); }
    QByteArray screenshot() { return QByteArray::fromBase64(session("GET", "/screenshot").toString().toLatin1()); }

private:
    // WebDriver wraps results and errors alike in "value". An error is an object there, so callers
    // that ask for a string get an empty one.
    QJsonValue session(const char* method, const QString& path, const QJsonObject& body = {})
    {
        return call(method, "/session/" + m_session + path, body).value("value");
    }
    // One WebDriver command; the event loop runs meanwhile, so the service in this thread answers the
    // browser.
    QJsonObject call(const char* method, const QString& path, const QJsonObject& body = {})
    {
        QNetworkRequest r(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const QByteArray data = QJsonDocument(body).toJson(QJsonDocument::Compact);
        QNetworkReply* reply = m_net.sendCustomRequest(r, method, qstrcmp(method, "GET") == 0 ? QByteArray() : data);
        QSignalSpy done(reply, &QNetworkReply::finished);
        // A reply that has already finished emits no further signal, and waiting for one would
        // last the full 60 seconds.
        if (!reply->isFinished())
            done.wait(60000);
        // No answer, or one that is not JSON, becomes an empty object; callers see missing values
        // rather than an error.
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return answer;
    }

    QProcess m_driver;
    // A fresh profile for each Browser, so no cookie or sign-in from an earlier run carries over.
    QTemporaryDir m_profile;
    quint16 m_port = 0;
    // Empty until start() has opened a session; the destructor goes by this to decide whether
    // there is one to end.
    QString m_session;
    QNetworkAccessManager m_net;
};

} // namespace

class TestWebBrowser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { App::installFeatures(); }

    // In a real browser at a phone's width: sign in, start and finish a line, upload a photo from the
    // camera's file box, then see each change in the database and on the board page.
    void technicianOnPhone()
    {
        MessageRecorder rec;
        TempDatabase db;
        QTemporaryDir photos;
        Intake::setPhotoFolder(photos.path());
        WebShop::make();
        const QString yjbh = WebShop::intakeFor("WX_202603010001");
        Web::Options options;
        options.address = QHostAddress::LocalHost;
        // Port 0 again leaves the choice to the system; server.port() gives the real number after
        // start().
        options.port = 0;
        Web::Server server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());

        // Declared after the server, so destroyed before it: the server is still there while the
        // browser shuts down.
        Browser b;
        QVERIFY2(b.start(&error), qPrintable(error));
        b.open(base + "/");
        QCOMPARE(b.url(), base + "/login");
        // 王工 comes first in the list, chosen as the page opens.
        QCOMPARE(b.script("return document.getElementById('who').selectedOptions[0].text").toString(), QString("王工"));
        b.type("#pin", "1234");
        // A tap returns before the page it leads to has come: each check waits for it.
        b.click("#signin");
        QTRY_COMPARE_WITH_TIMEOUT(b.url(), base + "/orders", 10000);
        QVERIFY(b.text("#order-WX_202603010001").contains("粤B12345"));
        // Nothing is wider than the phone.
        QCOMPARE(b.script("return window.innerWidth").toInt(), 360);
        QVERIFY(b.script("return document.documentElement.scrollWidth").toInt() <= 360);

        b.click("#order-WX_202603010001");
        QTRY_COMPARE_WITH_TIMEOUT(b.url(), base + "/order?zdbh=WX_202603010001", 10000);
        // The line's ID is part of the page's element ids (start-, state-, finish-) and is also
        // what BGJL keeps in WXLID, so one number ties page and database together.
        const qint64 line = WebShop::lineOf("WX_202603010001", "00001");
        b.click(QStringLiteral("#start-%1").arg(line));
        QTRY_VERIFY_WITH_TIMEOUT(b.text("#flash").contains("已开始：更换刹车片"), 10000);
        QCOMPARE(b.text(QStringLiteral("#state-%1").arg(line)), QString("计时中"));
        // A BGJL row without JSSJ is a clock still running; it must belong to the line just
        // tapped.
        QCOMPARE(sqlValue("SELECT WXLID FROM BGJL WHERE JSSJ IS NULL").toLongLong(), line);
        QCOMPARE(sqlValue("SELECT GZZT FROM WX WHERE ZDBH='WX_202603010001'").toString(), Workshop::InRepair);
        QVERIFY(b.script("return document.documentElement.scrollWidth").toInt() <= 360);
        // Screenshots are saved only when VARNEL_SHOTS names a folder, which must exist, as
        // QImage::save creates none.
        const QString shots = qEnvironmentVariable("VARNEL_SHOTS");
        if (!shots.isEmpty())
            QImage::fromData(b.screenshot()).save(shots + "/web-order.png");

        b.click(QStringLiteral("#finish-%1").arg(line));
        QTRY_VERIFY_WITH_TIMEOUT(b.text("#flash").contains("全部完工"), 10000);
        QCOMPARE(sqlValue("SELECT GZZT FROM WX WHERE ZDBH='WX_202603010001'").toString(), Workshop::Finished);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM BGJL WHERE JSSJ IS NULL").toInt(), 0);

        // A photo as the camera gives it: large and sideways is fine, it is made small and upright.
        QImage shot(3000, 2000, QImage::Format_RGB32);
        shot.fill(QColor(200, 60, 40));
        const QString file = photos.filePath("camera.jpg");
        QVERIFY(shot.save(file, "JPEG"));
        b.type("#photo", file);
        b.click("#upload");
        QTRY_VERIFY2_WITH_TIMEOUT(b.text("#flash").contains("照片已存入预检单"), qPrintable(b.text("#flash")), 15000);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM YJZP WHERE YJBH=?", { yjbh }).toInt(), 1);
        // Compares the longer stored side, whichever it is, so the check holds for either
        // orientation of the 3000 by 2000 shot.
        QVERIFY(qMax(sqlValue("SELECT KD FROM YJZP").toInt(), sqlValue("SELECT GD FROM YJZP").toInt()) <= Intake::PhotoSide);

        // The board shows the car under 完工, with the technician.
        b.open(base + "/board");
        // Reads the heading of the column that holds the car's card, so the check fails if the car
        // is on the board but under another status.
        const QString column = b.script("return document.getElementById('car-WX_202603010001').parentElement"
                                        ".querySelector('h2').textContent").toString();
        QCOMPARE(column, Workshop::Finished);
        QVERIFY(b.text("#car-WX_202603010001").contains("王工"));
        if (!shots.isEmpty())
            QImage::fromData(b.screenshot()).save(shots + "/web-board.png");
        rec.take();
        Intake::setPhotoFolder(QString());
    }
};

// No GUI application is needed: the browser is a process of its own and QImage works without one.
// The core application's event loop carries both the server and the WebDriver calls.
QTEST_GUILESS_MAIN(TestWebBrowser)
#include "test_web_browser.moc"
