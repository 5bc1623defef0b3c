#include "TestSupport.h"
#include "WebShop.h"
#include "app/Features.h"
#include "core/Clock.h"
#include "core/DataSet.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "orders/OrderLogic.h"
#include "store/Database.h"
#include "web/Pins.h"
#include "web/WebServer.h"
#include "workshop/WorkStatus.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using Rights::Role;

namespace
{

struct Answer {
    int status = 0;
    QByteArray body;
    QList<QByteArray> cookies; // Set-Cookie lines
    QByteArray location;
};

// A phone's browser: keeps its cookies, follows no redirect, so each answer can be looked at.
class Phone
{
public:
    explicit Phone(quint16 port)
        : m_base(QStringLiteral("http://127.0.0.1:%1").arg(port))
    {
    }

    Answer get(const QString& path) { return send(QNetworkRequest(url(path)), QByteArray(), false); }
    Answer post(const QString& path, const QList<std::pair<QString, QString>>& fields)
    {
        QUrlQuery q;
        for (const auto& [k, v] : fields)
            q.addQueryItem(k, QString::fromUtf8(QUrl::toPercentEncoding(v)));
        QNetworkRequest r(url(path));
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        return send(r, q.toString(QUrl::FullyEncoded).toUtf8(), true);
    }
    Answer postRaw(const QString& path, const QByteArray& contentType, const QByteArray& body)
    {
        QNetworkRequest r(url(path));
        r.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        return send(r, body, true);
    }
    // The token of the page's forms.
    static QString formValue(const QByteArray& page, const QString& name)
    {
        const QRegularExpression re(QStringLiteral("name=\"%1\" value=\"([^\"]*)\"").arg(name));
        return re.match(QString::fromUtf8(page)).captured(1);
    }
    Answer signIn(const QString& who, const QString& pin)
    {
        const Answer form = get(QStringLiteral("/login"));
        return post(QStringLiteral("/login"),
            { { "pre", formValue(form.body, QStringLiteral("pre")) }, { "who", who }, { "pin", pin } });
    }
    QString csrf() { return formValue(get(QStringLiteral("/orders")).body, QStringLiteral("csrf")); }

private:
    QUrl url(const QString& path) const { return QUrl(m_base + path); }
    Answer send(QNetworkRequest r, const QByteArray& body, bool post)
    {
        r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = post ? m_net.post(r, body) : m_net.get(r);
        QSignalSpy done(reply, &QNetworkReply::finished);
        if (!reply->isFinished())
            done.wait(20000);
        Answer a;
        a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        a.body = reply->readAll();
        a.location = reply->rawHeader("Location");
        for (const auto& [k, v] : reply->rawHeaderPairs())
            if (k.compare("Set-Cookie", Qt::CaseInsensitive) == 0)
                a.cookies << v.split('\n');
        reply->deleteLater();
        return a;
    }
    QString m_base;
    QNetworkAccessManager m_net;
};

bool hasCookie(const Answer& a, const QByteArray& start, const QList<QByteArray>& attributes)
{
    for (const QByteArray& c : a.cookies)
        if (c.startsWith(start)) {
            for (const QByteArray& attr : attributes)
                if (!c.contains(attr))
                    return false;
            return true;
        }
    return false;
}

} // namespace

class TestWeb : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { App::installFeatures(); }
    void cleanup()
    {
        Rights::clearSession();
        Clock::setFixed(QDateTime());
    }

    // Shop addresses are answered, the rest of the world is not.
    void shopAddresses()
    {
        const struct {
            const char* address;
            bool shop;
        } cases[] = { { "127.0.0.1", true }, { "10.1.2.3", true }, { "172.16.0.1", true }, { "172.31.255.255", true },
            { "172.32.0.1", false }, { "192.168.1.20", true }, { "192.169.0.1", false }, { "169.254.3.4", true },
            { "8.8.8.8", false }, { "::1", true }, { "fe80::1", true }, { "fd12:3456::1", true },
            { "2001:db8::1", false }, { "::ffff:192.168.1.2", true }, { "::ffff:8.8.8.8", false } };
        for (const auto& c : cases)
            QVERIFY2(Web::isShopAddress(QHostAddress(QString::fromLatin1(c.address))) == c.shop, c.address);
    }

    // A PIN signs a technician in with a session cookie that scripts cannot read and other sites cannot
    // send; five wrong PINs lock the technician for a minute, ten from one address lock it for longer; a
    // disabled employee and a form without its own token are refused.
    void signInAndLockOut()
    {
        MessageRecorder rec;
        TempDatabase db;
        WebShop::make();
        Web::Options options;
        options.address = QHostAddress::LocalHost;
        options.port = 0;
        Web::Server server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        Phone phone(server.port());
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));

        const Answer form = phone.get("/login");
        QCOMPARE(form.status, 200);
        QVERIFY(form.body.contains("王工") && form.body.contains("李工"));
        QVERIFY(!form.body.contains("张工")); // disabled: not offered
        QVERIFY(hasCookie(form, "varnel_p=", { "HttpOnly", "SameSite=Strict" }));
        QCOMPARE(phone.post("/login", { { "pre", "forged" }, { "who", "00001" }, { "pin", "1234" } }).status, 403);
        QCOMPARE(phone.signIn("00003", "4321").status, 401);

        for (int i = 0; i < Web::PinFailures; ++i)
            QCOMPARE(phone.signIn("00001", "0000").status, 401);
        const Answer locked = phone.signIn("00001", "1234");
        QCOMPARE(locked.status, 429);
        QVERIFY(QString::fromUtf8(locked.body).contains("请60秒后再试"));
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 1, 1)));
        const Answer in = phone.signIn("00001", "1234");
        QCOMPARE(in.status, 303);
        QCOMPARE(in.location, QByteArray("/orders"));
        QVERIFY(hasCookie(in, "varnel_s=", { "HttpOnly", "SameSite=Strict", "Path=/", "Max-Age=36000" }));
        QCOMPARE(phone.get("/orders").status, 200);
        // The shift ends: the session with it.
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(19, 1, 2)));
        QCOMPARE(phone.get("/orders").status, 303);

        // Ten wrong PINs from one address, spread over technicians: the address waits, even with a right PIN.
        for (int i = 0; i < Web::AddressFailures; ++i)
            phone.signIn(i % 2 ? "00002" : "00009", "1111");
        QCOMPARE(phone.signIn("00002", "567890").status, 429);
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(19, 17, 3)));
        QCOMPARE(phone.signIn("00002", "567890").status, 303);

        // Every try is in the log, none with the PIN.
        QVERIFY(sqlValue("SELECT COUNT(*) FROM RZ WHERE CZ='登录失败'").toInt() >= 17);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ WHERE CZ='登录' AND YHMC='王工（手机）'").toInt(), 1);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ WHERE NR LIKE '%1234%' OR NR LIKE '%567890%'").toInt(), 0);
        QVERIFY(sqlValue("SELECT MM FROM JSPIN WHERE YGBH='00001'").toString().startsWith("$argon2id$"));
    }

    // A technician sees their own cars and lines, never a price, an amount or the customer's phone or
    // address; another's order or line is refused; a change without the page's token is refused; start,
    // pause and finish run the job clock and the work status as the scan window does, in the technician's
    // name; the car is 完工 with its last line; 待料 needs a note.
    void floorThroughHttp()
    {
        MessageRecorder rec;
        TempDatabase db;
        WebShop::make();
        Web::Options options;
        options.address = QHostAddress::LocalHost;
        options.port = 0;
        Web::Server server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        Phone phone(server.port());
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        QCOMPARE(phone.get("/orders").status, 303); // not signed in
        QCOMPARE(phone.post("/line", { { "zdbh", "WX_202603010001" } }).status, 401);
        QCOMPARE(phone.signIn("00001", "1234").status, 303);

        const Answer list = phone.get("/orders");
        QCOMPARE(list.status, 200);
        const QString page = QString::fromUtf8(list.body);
        QVERIFY(page.contains("WX_202603010001") && page.contains("WX_202603010002"));
        QVERIFY(!page.contains("WX_202603010003"));
        QVERIFY(page.contains("粤B12345") && page.contains("丰田卡罗拉") && page.contains("刹车异响"));
        const Answer mine = phone.get("/order?zdbh=WX_202603010002");
        QCOMPARE(mine.status, 200);
        const QString detail = QString::fromUtf8(mine.body);
        QVERIFY(detail.contains("更换刹车片"));
        QVERIFY(!detail.contains("四轮定位")); // 李工's line on the same car
        for (const char* secret : { "13912345678", "东风路", "350", "120", "¥", "赵先生" })
            QVERIFY2(!page.contains(QString::fromUtf8(secret)) && !detail.contains(QString::fromUtf8(secret)), secret);
        QCOMPARE(phone.get("/order?zdbh=WX_202603010003").status, 403);
        QCOMPARE(phone.get("/order?zdbh=WX_202603010003' OR '1'='1").status, 403);

        const QString csrf = Phone::formValue(mine.body, "csrf");
        QVERIFY(!csrf.isEmpty());
        const qint64 own = WebShop::lineOf("WX_202603010002", "00001");
        const qint64 other = WebShop::lineOf("WX_202603010002", "00002");
        auto act = [&](const QString& token, const char* zdbh, qint64 id, const char* action) {
            return phone.post("/line", { { "csrf", token }, { "zdbh", zdbh }, { "id", QString::number(id) }, { "action", action } });
        };
        QCOMPARE(act(QString(), "WX_202603010002", own, "start").status, 403);
        // A token one character off; a random token may itself begin with "x".
        const QString forged = (csrf.startsWith(QLatin1Char('x')) ? QStringLiteral("y") : QStringLiteral("x")) + csrf.mid(1);
        QCOMPARE(act(forged, "WX_202603010002", own, "start").status, 403);
        QCOMPARE(act(csrf, "WX_202603010002", other, "start").status, 403);
        QCOMPARE(act(csrf, "WX_202603010003", WebShop::lineOf("WX_202603010003", "00002"), "finish").status, 403);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM BGJL").toInt(), 0);

        const Answer started = act(csrf, "WX_202603010002", own, "start");
        QCOMPARE(started.status, 303);
        QCOMPARE(started.location, QByteArray("/order?zdbh=WX_202603010002"));
        QCOMPARE(sqlValue("SELECT WXLID FROM BGJL WHERE YGBH='00001' AND JSSJ IS NULL").toLongLong(), own);
        QCOMPARE(sqlValue("SELECT GZZT FROM WX WHERE ZDBH='WX_202603010002'").toString(), Workshop::InRepair);
        QCOMPARE(sqlValue("SELECT YHMC FROM GZZTLS WHERE ZDBH='WX_202603010002' AND GZZT=?", { Workshop::InRepair })
                     .toString(),
            QString("王工（手机）"));
        QVERIFY(QString::fromUtf8(phone.get("/order?zdbh=WX_202603010002").body).contains("已开始：更换刹车片"));

        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
        QCOMPARE(act(csrf, "WX_202603010002", own, "pause").status, 303);
        QCOMPARE(sqlValue("SELECT SC FROM BGJL WHERE YGBH='00001'").toLongLong(), 30 * 60);
        QCOMPARE(act(csrf, "WX_202603010002", own, "finish").status, 303);
        QCOMPARE(sqlValue("SELECT YGBH FROM WXLWG WHERE WXLID=?", { own }).toString(), QString("00001"));
        // 李工's line is still open: the car is not finished.
        QCOMPARE(sqlValue("SELECT GZZT FROM WX WHERE ZDBH='WX_202603010002'").toString(), Workshop::InRepair);

        // The only line of the first car: finishing it finishes the car, clock stopped.
        const qint64 first = WebShop::lineOf("WX_202603010001", "00001");
        QCOMPARE(act(csrf, "WX_202603010001", first, "start").status, 303);
        Clock::setFixed(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        QCOMPARE(act(csrf, "WX_202603010001", first, "finish").status, 303);
        QCOMPARE(sqlValue("SELECT GZZT FROM WX WHERE ZDBH='WX_202603010001'").toString(), Workshop::Finished);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM BGJL WHERE JSSJ IS NULL").toInt(), 0);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM RZ WHERE YHMC='王工（手机）' AND NR LIKE '%完工%'").toInt(), 3);

        // 待料 says what for.
        QCOMPARE(phone.post("/parts", { { "csrf", csrf }, { "zdbh", "WX_202603010002" }, { "note", "  " } }).status, 303);
        QVERIFY(QString::fromUtf8(phone.get("/order?zdbh=WX_202603010002").body).contains("请注明在等什么配件"));
        QCOMPARE(phone.post("/parts", { { "csrf", csrf }, { "zdbh", "WX_202603010002" }, { "note", "刹车盘 <b>" } }).status, 303);
        QCOMPARE(sqlValue("SELECT GZZT FROM WX WHERE ZDBH='WX_202603010002'").toString(), Workshop::WaitingParts);
        QCOMPARE(sqlValue("SELECT DLBZ FROM WX WHERE ZDBH='WX_202603010002'").toString(), QString("刹车盘 <b>"));
        const QString after = QString::fromUtf8(phone.get("/order?zdbh=WX_202603010002").body);
        QVERIFY(after.contains("待料（刹车盘 &lt;b&gt;）"));

        // The board needs no sign-in, shows the cars and still no money.
        Phone tv(server.port());
        const Answer board = tv.get("/board");
        QCOMPARE(board.status, 200);
        const QString shown = QString::fromUtf8(board.body);
        QVERIFY(shown.contains("粤B12345") && shown.contains("王工") && shown.contains("刹车盘"));
        QVERIFY(!shown.contains("13912345678") && !shown.contains("350"));

        // Signed out, the token no longer opens anything.
        QCOMPARE(phone.post("/logout", { { "csrf", csrf } }).status, 303);
        QCOMPARE(phone.get("/orders").status, 303);
        rec.take();
    }

    // Requests are bounded: a body larger than allowed is refused before it is read, a client that stops
    // half-way is cut off, and neither leaves anything behind.
    void boundedRequests()
    {
        MessageRecorder rec;
        TempDatabase db;
        WebShop::make();
        Web::Options options;
        options.address = QHostAddress::LocalHost;
        options.port = 0;
        options.limits.maxBody = 64 * 1024;
        options.limits.requestMs = 800;
        Web::Server server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));

        Phone phone(server.port());
        const Answer big = phone.postRaw("/photo", "multipart/form-data; boundary=x", QByteArray(200 * 1024, 'a'));
        QCOMPARE(big.status, 413);

        // Headers sent, then nothing: the connection is answered 408 and closed.
        QTcpSocket slow;
        slow.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(slow.waitForConnected(5000));
        slow.write("POST /login HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nwho=");
        QTRY_VERIFY_WITH_TIMEOUT(slow.state() == QAbstractSocket::UnconnectedState || slow.bytesAvailable() > 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(slow.state(), QAbstractSocket::UnconnectedState, 8000);
        QVERIFY(slow.readAll().startsWith("HTTP/1.1 408"));
        // The service goes on answering.
        QCOMPARE(phone.get("/login").status, 200);
    }

    // Fifty TVs polling the board every five seconds and ten phones posting at once, on loopback and for a
    // bounded time: every request is answered as it should be, no clock is lost or doubled, and a desk PC
    // writing beside them is never refused.
    void manyPhonesAtOnce()
    {
        MessageRecorder rec;
        TempDatabase db;
        WebShop::make();
        Web::Options options;
        options.address = QHostAddress::LocalHost;
        options.port = 0;
        Web::Server server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());

        constexpr int kPollers = 50, kPosters = 10, kRunMs = 11000, kPollMs = 5000, kPostMs = 500;
        struct Poster {
            std::unique_ptr<Phone> phone;
            QString csrf;
            QString zdbh;
            qint64 line = 0;
            bool running = false;
        };
        std::vector<Poster> posters(kPosters);
        for (int i = 0; i < kPosters; ++i) {
            Poster& p = posters[i];
            p.phone = std::make_unique<Phone>(server.port());
            const bool wang = i % 2 == 0;
            QCOMPARE(p.phone->signIn(wang ? "00001" : "00002", wang ? "1234" : "567890").status, 303);
            p.csrf = p.phone->csrf();
            p.zdbh = wang ? "WX_202603010001" : "WX_202603010003";
            p.line = WebShop::lineOf(qPrintable(p.zdbh), wang ? "00001" : "00002");
        }

        QElapsedTimer clock;
        clock.start();
        int boards = 0, badBoards = 0, posts = 0, badPosts = 0, pending = 0;
        qint64 slowestBoard = 0;
        std::vector<std::unique_ptr<QNetworkAccessManager>> tvs;
        std::vector<std::unique_ptr<QTimer>> timers;
        for (int i = 0; i < kPollers; ++i) {
            tvs.push_back(std::make_unique<QNetworkAccessManager>());
            auto* tv = tvs.back().get();
            auto poll = [&, tv] {
                if (clock.elapsed() > kRunMs)
                    return;
                ++pending;
                QElapsedTimer* took = new QElapsedTimer;
                took->start();
                QNetworkReply* r = tv->get(QNetworkRequest(QUrl(base + "/board")));
                QObject::connect(r, &QNetworkReply::finished, r, [&, r, took] {
                    --pending;
                    ++boards;
                    slowestBoard = qMax(slowestBoard, took->elapsed());
                    delete took;
                    if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200 || !r->readAll().contains("粤B12345"))
                        ++badBoards;
                    r->deleteLater();
                });
            };
            timers.push_back(std::make_unique<QTimer>());
            timers.back()->setInterval(kPollMs);
            QObject::connect(timers.back().get(), &QTimer::timeout, poll);
            // Spread over the interval, as TVs switched on at different times are.
            QTimer::singleShot(i * kPollMs / kPollers, timers.back().get(), [t = timers.back().get(), poll] {
                poll();
                t->start();
            });
        }
        // The phones post start and pause in turn; each answer is awaited before the next post.
        for (Poster& p : posters) {
            timers.push_back(std::make_unique<QTimer>());
            timers.back()->setInterval(kPostMs);
            QObject::connect(timers.back().get(), &QTimer::timeout, [&] {
                if (clock.elapsed() > kRunMs)
                    return;
                const Answer a = p.phone->post("/line", { { "csrf", p.csrf }, { "zdbh", p.zdbh },
                                                            { "id", QString::number(p.line) },
                                                            { "action", p.running ? "pause" : "start" } });
                ++posts;
                if (a.status != 303)
                    ++badPosts;
                p.running = !p.running;
            });
            timers.back()->start();
        }
        // The desk PC: a write of its own every 200 ms on its own connection.
        QSqlDatabase desk = TempDatabase::openSide(db.location(), "desk");
        int deskWrites = 0, deskFailures = 0;
        qint64 slowestDesk = 0;
        QTimer deskTimer;
        deskTimer.setInterval(200);
        QObject::connect(&deskTimer, &QTimer::timeout, [&] {
            QElapsedTimer t;
            t.start();
            QSqlQuery q(desk);
            const bool ok = desk.transaction() && q.prepare("UPDATE KH SET BZ=? WHERE KHBH='00001'")
                && (q.addBindValue(QString::number(deskWrites)), q.exec()) && desk.commit();
            if (!ok) {
                ++deskFailures;
                desk.rollback();
            }
            ++deskWrites;
            slowestDesk = qMax(slowestDesk, t.elapsed());
        });
        deskTimer.start();
        QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() > kRunMs && pending == 0, kRunMs + 20000);
        timers.clear();
        deskTimer.stop();
        desk.close();
        desk = QSqlDatabase();
        QSqlDatabase::removeDatabase("desk");

        qInfo("%d board polls (slowest %lld ms), %d posts, %d desk writes (slowest %lld ms) in %lld ms", boards,
            slowestBoard, posts, deskWrites, slowestDesk, clock.elapsed());
        QVERIFY(boards >= kPollers * 2);
        QVERIFY(posts >= kPosters * 10);
        QCOMPARE(badBoards, 0);
        QCOMPARE(badPosts, 0);
        QCOMPARE(deskFailures, 0);
        // Never two clocks open for one technician, and every stopped one has its seconds.
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM (SELECT YGBH FROM BGJL WHERE JSSJ IS NULL GROUP BY YGBH HAVING COUNT(*) > 1) T").toInt(), 0);
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM BGJL WHERE JSSJ IS NOT NULL AND SC IS NULL").toInt(), 0);
        rec.take();
    }

    // A desk PC holding the file's write lock past the wait: the phone is told the database is busy, and
    // nothing of its change is stored.
    void busyDatabaseSaysSo()
    {
        if (TempDatabase::onServer())
            QSKIP("the file's write lock: SQLite only");
        MessageRecorder rec;
        Store::setBusyTimeoutMs(300);
        TempDatabase db;
        WebShop::make();
        Web::Options options;
        options.address = QHostAddress::LocalHost;
        options.port = 0;
        Web::Server server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        Phone phone(server.port());
        QCOMPARE(phone.signIn("00001", "1234").status, 303);
        const QString csrf = phone.csrf();

        QSqlDatabase desk = TempDatabase::openSide(db.location(), "desk", 300);
        QSqlQuery lock(desk);
        QVERIFY(lock.exec("BEGIN IMMEDIATE"));
        const Answer busy = phone.post("/line", { { "csrf", csrf }, { "zdbh", "WX_202603010001" },
                                                    { "id", QString::number(WebShop::lineOf("WX_202603010001", "00001")) },
                                                    { "action", "start" } });
        QCOMPARE(busy.status, 503);
        QVERIFY(QString::fromUtf8(busy.body).contains("数据库正忙"));
        QVERIFY(lock.exec("ROLLBACK"));
        lock = QSqlQuery();
        desk.close();
        desk = QSqlDatabase();
        QSqlDatabase::removeDatabase("desk");
        QCOMPARE(sqlValue("SELECT COUNT(*) FROM BGJL").toInt(), 0);
        Store::setBusyTimeoutMs(5000);
        rec.take();
    }

    // HTTPS with the shop's own certificate: the phone trusting it gets the pages, and the session cookie
    // only ever travels encrypted.
    void httpsWithShopCertificate()
    {
        if (QStandardPaths::findExecutable("openssl").isEmpty())
            QFAIL("openssl is not installed (scripts/setup.sh)");
        MessageRecorder rec;
        TempDatabase db;
        WebShop::make();
        QTemporaryDir dir;
        QProcess openssl;
        openssl.start("openssl", { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-keyout",
                                     dir.filePath("web.key"), "-out", dir.filePath("web.crt"), "-subj", "/CN=127.0.0.1",
                                     "-addext", "subjectAltName=IP:127.0.0.1" });
        QVERIFY(openssl.waitForFinished(30000) && openssl.exitCode() == 0);
        QFile crt(dir.filePath("web.crt")), key(dir.filePath("web.key"));
        QVERIFY(crt.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
        const QList<QSslCertificate> chain = QSslCertificate::fromData(crt.readAll());
        Web::Options options;
        options.address = QHostAddress::LocalHost;
        options.port = 0;
        options.tls = QSslConfiguration::defaultConfiguration();
        options.tls.setLocalCertificateChain(chain);
        options.tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        Web::Server server(options);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QVERIFY(server.address().startsWith("https://"));

        QNetworkAccessManager net;
        QNetworkRequest r(QUrl(QStringLiteral("https://127.0.0.1:%1/login").arg(server.port())));
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.setCaCertificates(chain);
        r.setSslConfiguration(trusting);
        QNetworkReply* reply = net.get(r);
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(20000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QVERIFY(reply->rawHeader("Set-Cookie").contains("; Secure"));
        reply->deleteLater();

        // Plain HTTP on the same port gets nothing.
        Phone plain(server.port());
        QCOMPARE(plain.get("/login").status, 0);
    }
};

QTEST_GUILESS_MAIN(TestWeb)
#include "test_web.moc"
