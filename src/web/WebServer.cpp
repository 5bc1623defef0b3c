/*
 * Serves the phone pages and the workshop board over HTTP. GuardedTcpServer screens each new
 * connection and gives it a ConnectionWatch, which counts and times what arrives; requests that
 * pass reach handleRequest, which builds a Call, lets answer() fill it and writes it out with the
 * common headers. answer() picks the handler by path and method, and for signed-in paths sets the
 * technician's rights for the length of the call. Handlers do not write to the socket: they set
 * status, body, location or cookies in the Call. Changes leave a one-time text in the session and
 * redirect to a page that shows it.
 */
#include "web/WebServer.h"

#include "core/Audit.h"
#include "core/Clock.h"
#include "core/Messages.h"
#include "core/Rights.h"
#include "core/ShopSettings.h"
#include "store/Database.h"
#include "store/Link.h"
#include "web/Floor.h"
#include "web/Pages.h"
#include "intake/Intake.h"
#include "workshop/Board.h"
#include "workshop/WorkStatus.h"

#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QNetworkInterface>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace Web
{

// True for loopback, link-local, the private IPv4 ranges and IPv6 fc00::/7. GuardedTcpServer
// admits connections by it and address() chooses the address to show by it, so a change here
// affects both.
bool isShopAddress(const QHostAddress& given)
{
    QHostAddress peer = given;
    bool v4 = false;
    const quint32 mapped = given.toIPv4Address(&v4);
    if (v4)
        peer = QHostAddress(mapped);
    if (peer.isLoopback() || peer.isLinkLocal())
        return true;
    if (peer.protocol() == QAbstractSocket::IPv4Protocol)
        for (const auto& [net, bits] : { std::pair { "10.0.0.0", 8 }, { "172.16.0.0", 12 }, { "192.168.0.0", 16 } })
            if (peer.isInSubnet(QHostAddress(QString::fromLatin1(net)), bits))
                return true;
    return peer.protocol() == QAbstractSocket::IPv6Protocol && peer.isInSubnet(QHostAddress(QStringLiteral("fc00::")), 7);
}

namespace
{

const QByteArray kSessionCookie = "varnel_s";
const QByteArray kPreCookie = "varnel_p";
const char* const kWatch = "varnelWatch"; // the socket's ConnectionWatch
constexpr qint64 kMaxDrained = 64 * 1024 * 1024; // read and dropped after a refusal, within its 5 seconds

QByteArray header(const QHttpServerRequest& request, const QByteArray& name)
{
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QString cookie(const QHttpServerRequest& request, const QByteArray& name)
{
    for (const QByteArray& part : header(request, "Cookie").split(';')) {
        const QByteArray kv = part.trimmed();
        // The '=' is part of the match, so `varnel_s` does not pick up a cookie whose name merely
        // begins with it.
        if (kv.startsWith(name + '='))
            return QString::fromLatin1(kv.mid(name.size() + 1));
    }
    return {};
}

// An application/x-www-form-urlencoded body (or query), '+' read as a space.
QUrlQuery formOf(const QByteArray& body)
{
    QByteArray text = body;
    // Done before any decoding: a plus sign the user typed arrives as %2B and is left alone, while
    // `a+b` becomes `a%20b`.
    text.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(text));
}

QString field(const QUrlQuery& form, const QString& name)
{
    return form.queryItemValue(name, QUrl::FullyDecoded);
}

// The parts of a multipart/form-data body: name -> content (files and fields alike).
QHash<QString, QByteArray> multipart(const QByteArray& contentType, const QByteArray& body)
{
    // Walks from delimiter to delimiter. With boundary X a part is `--X`, CRLF, head, blank line,
    // content, CRLF and then the next `--X`; `--X--` ends the body. A part with no delimiter after
    // it is dropped, and a name sent twice keeps its last content. Without a boundary the result
    // is empty, and the caller's token check then fails.
    QHash<QString, QByteArray> parts;
    const int at = contentType.indexOf("boundary=");
    if (at < 0)
        return parts;
    QByteArray boundary = contentType.mid(at + 9).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() > 1)
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        if (headEnd < 0)
            break;
        const QByteArray head = body.mid(pos, headEnd - pos);
        // The CRLF before the delimiter is part of the search because it does not belong to the
        // content: a photo must come out byte for byte.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd + 4);
        if (next < 0)
            break;
        const int n = head.indexOf("name=\"");
        if (n >= 0) {
            const int end = head.indexOf('"', n + 6);
            parts.insert(QString::fromUtf8(head.mid(n + 6, end - n - 6)), body.mid(headEnd + 4, next - headEnd - 4));
        }
        pos = next + 2;
    }
    return parts;
}

// Another PC's write held the database past the wait: in the store's words for it.
bool busyText(const QString& why)
{
    // Goes by wording: the store's own text for a locked database, or 等待超时. If either changes
    // elsewhere, a busy database would be shown as an ordinary failure (500) or, after a form, as
    // a refusal.
    return why.contains(Store::causeText(Store::ErrorCause::Locked)) || why.contains(QStringLiteral("等待超时"));
}

// The database cannot be reached or is busy: the phone gets a page saying so instead of a refusal.
bool databaseTrouble(const QString& why)
{
    return Store::Link::instance().isLost() || Store::textSaysDisconnected(why) || busyText(why);
}

// Messages the logic shows go to the service's log; the last one explains a failure page.
class LogSink : public Messages::Sink
{
public:
    void show(const QString& title, const QString& text) override
    {
        // Kept for failurePage(), which falls back on it when a handler has no reason to give;
        // handleRequest() empties it for each request.
        last = text;
        qWarning("%s: %s", qPrintable(title), qPrintable(text));
    }
    bool confirm(const QString& title, const QString& text) override
    {
        qWarning("%s: %s (answered no)", qPrintable(title), qPrintable(text));
        return false; // nobody is there to say yes
    }
    QString last;
};

LogSink& logSink()
{
    static LogSink sink;
    return sink;
}

QByteArray statusLine(int status)
{
    switch (status) {
    case 408:
        return "408 Request Timeout";
    case 413:
        return "413 Payload Too Large";
    default:
        return "400 Bad Request";
    }
}

} // namespace

// Watches one connection before the HTTP library reads it: the bytes of the request under way, how long it
// has been arriving and how long the connection has been quiet. A request too large or too slow is
// answered here and the connection closed, so nothing unbounded is ever buffered.
class ConnectionWatch : public QObject
{
public:
    // A child of the socket, so it goes when the socket does. It must be made before the library
    // gets the connection: slots run in the order they were connected, and arrived() has to see
    // the bytes before the library reads them.
    ConnectionWatch(QTcpSocket* socket, const Limits& limits)
        : QObject(socket)
        , m_socket(socket)
        , m_limits(limits)
    {
        m_idle.setSingleShot(true);
        m_request.setSingleShot(true);
        connect(&m_idle, &QTimer::timeout, this, [this] { m_socket->abort(); });
        connect(&m_request, &QTimer::timeout, this, [this] { refuse(408, QStringLiteral("请求超时")); });
        connect(m_socket, &QTcpSocket::readyRead, this, &ConnectionWatch::arrived);
        // A long answer going out slowly counts as activity; without this the idle timer could cut
        // it off while bytes still flow.
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { m_idle.start(m_limits.idleMs); });
        m_idle.start(m_limits.idleMs);
    }

    // A whole request was read: the next one is counted afresh.
    void requestDone()
    {
        // Zero is also the mark by which arrived() knows that a new request begins, so that it
        // starts the timer and examines the head.
        m_bytes = 0;
        m_request.stop();
        m_idle.start(m_limits.idleMs);
    }
    bool refused() const { return m_refused; }

private:
    void arrived()
    {
        const qint64 fresh = m_socket->bytesAvailable();
        if (m_bytes == 0) {
            // Started once per request and not pushed back by later bytes, so a trickle ends in a
            // 408; the idle timer alone, restarted below on each arrival, would let it go on.
            m_request.start(m_limits.requestMs);
            // The head of a request usually comes whole in its first segment: a declared body too large is
            // refused before it is sent.
            const QByteArray head = m_socket->peek(qMin<qint64>(fresh, m_limits.maxHeaders));
            const qsizetype end = head.indexOf("\r\n\r\n");
            for (const QByteArray& line : head.left(end < 0 ? head.size() : end).split('\n'))
                if (line.toLower().startsWith("content-length:")) {
                    bool ok = false;
                    // 15 is the length of `content-length:`. Trimming also removes the CR left by
                    // the split at LF. A value that is no number is refused like one too large.
                    const qint64 length = line.mid(15).trimmed().toLongLong(&ok);
                    if (!ok || length > m_limits.maxBody)
                        return refuse(413, QStringLiteral("上传的内容过大"));
                }
        }
        m_bytes += fresh;
        m_idle.start(m_limits.idleMs);
        // Catches what the header check did not: a body with no declared length, or a length that
        // came in a later segment. Headers get their own allowance on top of the body's.
        if (m_bytes > m_limits.maxBody + m_limits.maxHeaders)
            refuse(413, QStringLiteral("上传的内容过大"));
    }

    void refuse(int status, const QString& text)
    {
        if (m_refused)
            return;
        m_refused = true;
        m_request.stop();
        // The library reads no more of this connection: the answer is ours. What the client still sends is
        // read and dropped for a while, so that it gets to read the answer instead of a reset.
        disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
        // Ends a read transaction the library may have open; otherwise the bytes read would be
        // kept for a rollback and draining would free nothing.
        if (m_socket->isTransactionStarted())
            m_socket->commitTransaction();
        m_socket->readAll();
        // Connected only after the disconnect above, which dropped each receiver of readyRead,
        // arrived() included.
        connect(m_socket, &QTcpSocket::readyRead, this, [this] {
            m_drained += m_socket->readAll().size();
            if (m_drained > kMaxDrained)
                m_socket->abort();
        });
        const QByteArray page = Pages::message(text, QStringLiteral("%1（最多 %2 MB）")
                                                         .arg(text)
                                                         .arg(double(m_limits.maxBody) / (1024 * 1024), 0, 'g', 3));
        m_socket->write("HTTP/1.1 " + statusLine(status) + "\r\nContent-Type: text/html; charset=utf-8\r\n"
            + "Content-Length: " + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
        // After a 408 the connection closes once the page is written. After a 413 the client may
        // still be sending, so the socket stays open to drain until the client closes, the drain
        // limit is passed or a timer ends it.
        if (status == 408)
            m_socket->disconnectFromHost();
        QTimer::singleShot(5000, m_socket, [s = m_socket] { s->abort(); });
    }

    QTcpSocket* m_socket;
    Limits m_limits;
    qint64 m_bytes = 0;
    bool m_refused = false;
    qint64 m_drained = 0;
    QTimer m_idle;
    QTimer m_request;
};

// Takes connections from the shop's own addresses only, within the limits, HTTPS when configured, and
// watches each one before the HTTP library is given it.
class GuardedTcpServer : public QTcpServer
{
public:
    GuardedTcpServer(const Options& options, QObject* parent)
        : QTcpServer(parent)
        , m_options(options)
    {
    }

protected:
    // Order matters: the peer is known only once the descriptor is set, the counts rise only for
    // admitted connections, and the watch is attached before addPendingConnection() hands the
    // socket on.
    void incomingConnection(qintptr descriptor) override
    {
        const bool tls = !m_options.tls.localCertificate().isNull();
        QTcpSocket* socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        const QString peer = socket->peerAddress().toString();
        if ((!m_options.allowPublic && !isShopAddress(socket->peerAddress())) || m_open >= m_options.limits.maxConnections
            || m_perAddress.value(peer) >= m_options.limits.maxPerAddress) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        ++m_open;
        ++m_perAddress[peer];
        // The counts fall when the socket object is destroyed, whatever ended the connection.
        // `peer` is copied in, as the socket can no longer be asked then; entries at zero are
        // removed so the hash holds only addresses with a connection.
        connect(socket, &QObject::destroyed, this, [this, peer] {
            --m_open;
            if (--m_perAddress[peer] <= 0)
                m_perAddress.remove(peer);
        });
        socket->setProperty(kWatch, QVariant::fromValue<QObject*>(new ConnectionWatch(socket, m_options.limits)));
        if (tls) {
            auto* ssl = static_cast<QSslSocket*>(socket);
            ssl->setSslConfiguration(m_options.tls);
            connect(ssl, &QSslSocket::sslErrors, ssl, [ssl] { ssl->abort(); });
            ssl->startServerEncryption();
        }
        addPendingConnection(socket);
    }

private:
    Options m_options;
    int m_open = 0;
    QHash<QString, int> m_perAddress;
};

// What one request carries from handler to handler. handleRequest() fills it by position, so the
// order of the fields must match there. `session` points into m_sessions and is no longer valid
// once that session is closed. A non-empty `location` marks a redirect.
struct Server::Call {
    const QHttpServerRequest& request;
    QTcpSocket* socket;
    QString path;
    QString peer;
    QString token;
    Session* session = nullptr;
    int status = 200;
    QByteArray body;
    QByteArray location;
    QList<QByteArray> cookies;
};

Server::Server(const Options& options, QObject* parent)
    : QAbstractHttpServer(parent)
    , m_options(options)
    , m_sessions(options.shiftHours)
{
}

Server::~Server() = default;

void Server::installLogSink()
{
    Messages::setSink(&logSink());
}

bool Server::start(QString* error)
{
    m_tcp = new GuardedTcpServer(m_options, this);
    if (!m_tcp->listen(m_options.address, m_options.port)) {
        *error = QStringLiteral("无法在 %1 端口 %2 监听：%3")
                     .arg(m_options.address.toString())
                     .arg(m_options.port)
                     .arg(m_tcp->errorString());
        return false;
    }
    bind(m_tcp);
    return true;
}

quint16 Server::port() const
{
    return m_tcp ? m_tcp->serverPort() : 0;
}

QString Server::address() const
{
    QHostAddress host = m_options.address;
    if (host == QHostAddress::Any || host == QHostAddress::AnyIPv4 || host == QHostAddress::AnyIPv6) {
        host = QHostAddress::LocalHost;
        for (const QHostAddress& a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && isShopAddress(a)) {
                host = a;
                break;
            }
    }
    const QString name = host.protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("[%1]").arg(host.toString())
        : host.toString();
    return QStringLiteral("%1://%2:%3/")
        .arg(m_options.tls.localCertificate().isNull() ? QStringLiteral("http") : QStringLiteral("https"), name)
        .arg(port());
}

void Server::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponse response("text/html; charset=utf-8",
        Pages::message(QStringLiteral("没有这个页面"), QStringLiteral("没有这个页面")),
        QHttpServerResponder::StatusCode::NotFound);
    response.write(makeResponder(request, socket));
}

bool Server::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    auto* watch = static_cast<ConnectionWatch*>(socket->property(kWatch).value<QObject*>());
    if (watch) {
        // The watch has already sent its own answer; claiming the request keeps a second one off
        // the connection.
        if (watch->refused())
            return true;
        // Stops the request timer before the handler works, so that a slow query is not followed
        // by a 408.
        watch->requestDone();
    }
    Call call { request, socket, request.url().path(), request.remoteAddress().toString(), {}, nullptr, 200, {}, {}, {} };
    // Otherwise a failure without a text of its own could show the message of an earlier request.
    logSink().last.clear();
    answer(call);
    // Every page as its own: never kept by a cache, framed by nobody, scripts and outside resources refused.
    QHttpServerResponse response(
        call.location.isEmpty() ? QByteArray("text/html; charset=utf-8") : QByteArray("text/plain"), call.body,
        QHttpServerResponder::StatusCode(call.status));
    response.addHeader("Cache-Control", "no-store");
    response.addHeader("X-Content-Type-Options", "nosniff");
    response.addHeader("Referrer-Policy", "no-referrer");
    response.addHeader("X-Frame-Options", "DENY");
    response.addHeader("Content-Security-Policy",
        "default-src 'none'; style-src 'unsafe-inline'; img-src 'self' data:; form-action 'self'; "
        "frame-ancestors 'none'; base-uri 'none'");
    if (!call.location.isEmpty())
        response.addHeader("Location", call.location);
    for (const QByteArray& c : call.cookies)
        response.addHeader("Set-Cookie", c);
    response.write(makeResponder(request, socket));
    ++m_answered;
    return true;
}

// Routes one request. The checks go from general to particular: method, database link, open pages
// (/board, /login, /), unknown path, sign-in, and then the technician's own pages. An unknown path
// is therefore 404 even when signed out, while a known one sends a GET to /login and gives a POST
// 401.
void Server::answer(Call& call)
{
    using Method = QHttpServerRequest::Method;
    const Method method = call.request.method();
    const bool get = method == Method::Get || method == Method::Head;
    const bool post = method == Method::Post;
    if (!get && !post) {
        call.status = 405;
        call.body = Pages::message(QStringLiteral("不支持的请求"), QStringLiteral("不支持的请求"));
        return;
    }
    // A connection that went is being made again: say so at once instead of waiting on it.
    if (Store::Link::instance().isLost() && !Store::Link::instance().tryNow())
        return failurePage(call, Store::disconnectedText());
    const QString& p = call.path;
    if (p == QLatin1String("/board") && get)
        return boardPage(call);
    if (p == QLatin1String("/login"))
        return get ? loginPage(call, QString(), 200) : signInPost(call);
    if (p == QLatin1String("/") && get) {
        signedIn(call);
        return redirect(call, call.session ? QStringLiteral("/orders") : QStringLiteral("/login"));
    }
    const bool known = p == QLatin1String("/orders") || p == QLatin1String("/order") || p == QLatin1String("/line")
        || p == QLatin1String("/parts") || p == QLatin1String("/photo") || p == QLatin1String("/logout");
    if (!known) {
        call.status = 404;
        call.body = Pages::message(QStringLiteral("没有这个页面"), QStringLiteral("没有这个页面"));
        return;
    }
    if (!signedIn(call)) {
        if (get)
            return redirect(call, QStringLiteral("/login"));
        call.status = 401;
        call.body = Pages::message(QStringLiteral("请先登录"), QStringLiteral("登录已过期，请重新登录"), QStringLiteral("/login"));
        return;
    }
    // The technician acts as themself: the logic's rights, the ledger and the log name them.
    Rights::setSession(phoneUser(call.session->ygxm), Rights::Role::Technician);
    // Clears the rights on each way out of the function, the early returns included; otherwise
    // they would still be set when the next request comes.
    struct End {
        ~End() { Rights::clearSession(); }
    } end;
    if (get && p == QLatin1String("/orders"))
        return ordersPage(call);
    if (get && p == QLatin1String("/order"))
        return orderPage(call);
    if (!post) {
        call.status = 405;
        call.body = Pages::message(QStringLiteral("不支持的请求"), QStringLiteral("不支持的请求"));
        return;
    }
    // Comes before formOf() because a photo arrives as multipart/form-data; photoPost() takes the
    // token from the parts and checks it itself.
    if (p == QLatin1String("/photo"))
        return photoPost(call);
    const QUrlQuery form = formOf(call.request.body());
    if (!csrfOk(call, field(form, QStringLiteral("csrf"))))
        return;
    if (p == QLatin1String("/logout"))
        return signOutPost(call);
    if (p == QLatin1String("/line"))
        return linePost(call);
    if (p == QLatin1String("/parts"))
        return partsPost(call);
}

bool Server::signedIn(Call& call)
{
    call.token = cookie(call.request, kSessionCookie);
    call.session = call.token.isEmpty() ? nullptr : m_sessions.find(call.token);
    return call.session != nullptr;
}

bool Server::csrfOk(Call& call, const QString& token)
{
    // Needs call.session, so signedIn() must have succeeded. On false the 403 is already in the
    // call and the handler just returns.
    if (Sessions::sameToken(token, call.session->csrf))
        return true;
    call.status = 403;
    call.body = Pages::message(QStringLiteral("请求已失效"), QStringLiteral("页面已过期，请返回刷新后再试"), QStringLiteral("/orders"));
    return false;
}

void Server::redirect(Call& call, const QString& to)
{
    // 303 makes the browser fetch the target with GET, so reloading the page after a form does not
    // send the form again.
    call.status = 303;
    call.location = to.toUtf8();
}

// A lost connection and a busy database give 503 and a link to the same path, for trying again;
// other reasons give 500 with the reason as text. An empty `given` falls back on the last message
// the logic showed during this request.
void Server::failurePage(Call& call, const QString& given)
{
    const QString why = given.isEmpty() ? logSink().last : given;
    if (Store::Link::instance().isLost() || Store::textSaysDisconnected(why)) {
        call.status = 503;
        call.body = Pages::message(QStringLiteral("连接不上数据库"),
            QStringLiteral("连接不上店里的数据库，正在自动重新连接，请稍后刷新。没有保存任何改动。"), call.path);
    } else if (busyText(why)) {
        call.status = 503;
        call.body = Pages::message(QStringLiteral("数据库正忙"),
            QStringLiteral("数据库正忙（有电脑正在保存），请稍后再试。没有保存任何改动。"), call.path);
    } else {
        call.status = 500;
        call.body = Pages::message(QStringLiteral("出错了"), why.isEmpty() ? QStringLiteral("未能完成") : why, QStringLiteral("/orders"));
    }
}

void Server::loginPage(Call& call, const QString& message, int status)
{
    QVector<Technician> list;
    QString why;
    if (!technicians(true, &list, &why))
        return failurePage(call, why);
    // The sign-in form carries a token of its own, matched against its cookie: a page elsewhere cannot
    // sign a phone in as someone else.
    const QString pre = Sessions::randomToken();
    // Limited to /login and to 30 minutes (1800 s). Each showing of the form sets a new token in
    // cookie and form together, so the form shown last is the one that matches.
    call.cookies << kPreCookie + '=' + pre.toLatin1() + "; Path=/login; HttpOnly; SameSite=Strict; Max-Age=1800"
            + (m_options.tls.localCertificate().isNull() ? "" : "; Secure");
    call.status = status;
    call.body = Pages::login(list, field(formOf(call.request.body()), QStringLiteral("who")), pre, message);
}

void Server::signInPost(Call& call)
{
    const QUrlQuery form = formOf(call.request.body());
    // Checked before signIn(), so a stale form is not counted as a wrong PIN.
    if (!Sessions::sameToken(field(form, QStringLiteral("pre")), cookie(call.request, kPreCookie)))
        return loginPage(call, QStringLiteral("页面已过期，请重新输入PIN"), 403);
    const QString who = field(form, QStringLiteral("who"));
    const PinSignIn result = signIn(m_guard, who, field(form, QStringLiteral("pin")), call.peer);
    if (!result.ok)
        return loginPage(call, result.message, result.message.contains(QStringLiteral("次数过多")) ? 429 : 401);
    const QString token = m_sessions.open(who, result.ygxm);
    call.cookies << kSessionCookie + '=' + token.toLatin1() + "; Path=/; HttpOnly; SameSite=Strict; Max-Age="
            + QByteArray::number(m_sessions.shiftSeconds()) + (m_options.tls.localCertificate().isNull() ? "" : "; Secure");
    redirect(call, QStringLiteral("/orders"));
}

void Server::signOutPost(Call& call)
{
    // Logged before close(), which destroys the session that call.session points to.
    Audit::recordAs(phoneUser(call.session->ygxm), QString::fromUtf8(Audit::SignOut), QStringLiteral("手机 %1").arg(call.peer),
        QStringLiteral("技师 %1").arg(call.session->ygbh));
    m_sessions.close(call.token);
    call.cookies << kSessionCookie + "=; Path=/; HttpOnly; SameSite=Strict; Max-Age=0";
    redirect(call, QStringLiteral("/login"));
}

void Server::ordersPage(Call& call)
{
    QVector<FloorOrder> list;
    QString why;
    if (!myOrders(call.session->ygbh, &list, &why))
        return failurePage(call, why);
    call.body = Pages::orders(call.session->ygxm, list, call.session->csrf, call.session->flash);
    // Cleared only after the page was built; when myOrders() fails, the text waits for the next
    // page.
    call.session->flash.clear();
}

void Server::orderPage(Call& call)
{
    const QString zdbh = field(call.request.query(), QStringLiteral("zdbh"));
    FloorOrder order;
    bool notMine = false;
    QString why;
    // `notMine` separates an order of someone else (403) from a failure to read (500 or 503).
    if (!myOrder(call.session->ygbh, zdbh, &order, &notMine, &why)) {
        if (!notMine)
            return failurePage(call, why);
        call.status = 403;
        call.body = Pages::message(QStringLiteral("不是您的工单"), why, QStringLiteral("/orders"));
        return;
    }
    call.body = Pages::order(call.session->ygxm, order, call.session->csrf, call.session->flash, true);
    call.session->flash.clear();
}

void Server::linePost(Call& call)
{
    const QUrlQuery form = formOf(call.request.body());
    const QString zdbh = field(form, QStringLiteral("zdbh"));
    const QString what = field(form, QStringLiteral("action"));
    // Any other text falls to Finish here, so the check below must stay ahead of actOnLine().
    const LineAction action = what == QLatin1String("start") ? LineAction::Start
        : what == QLatin1String("pause")                     ? LineAction::Pause
                                                              : LineAction::Finish;
    if (what != QLatin1String("start") && what != QLatin1String("pause") && what != QLatin1String("finish")) {
        call.status = 400;
        call.body = Pages::message(QStringLiteral("不支持的操作"), QStringLiteral("不支持的操作"), QStringLiteral("/orders"));
        return;
    }
    QString done, why;
    bool notMine = false;
    if (!actOnLine(call.session->ygbh, zdbh, field(form, QStringLiteral("id")).toLongLong(), action, &done, &notMine, &why)) {
        if (notMine) {
            call.status = 403;
            call.body = Pages::message(QStringLiteral("不是您的项目"), why, QStringLiteral("/orders"));
            return;
        }
        if (databaseTrouble(why))
            return failurePage(call, why);
        // Other refusals go back to the order page, where the leading ! marks them as such, while
        // database trouble gets a page of its own.
        call.session->flash = QLatin1Char('!') + why;
    } else {
        call.session->flash = done;
    }
    // Encoded so that a character such as & stays in the number: `A&1` becomes `A%261`.
    redirect(call, QStringLiteral("/order?zdbh=") + QString::fromLatin1(QUrl::toPercentEncoding(zdbh)));
}

void Server::partsPost(Call& call)
{
    const QUrlQuery form = formOf(call.request.body());
    const QString zdbh = field(form, QStringLiteral("zdbh"));
    const QString note = field(form, QStringLiteral("note"));
    QString why;
    bool notMine = false;
    if (!waitForParts(call.session->ygbh, zdbh, note, &notMine, &why)) {
        if (notMine) {
            call.status = 403;
            call.body = Pages::message(QStringLiteral("不是您的工单"), why, QStringLiteral("/orders"));
            return;
        }
        if (databaseTrouble(why))
            return failurePage(call, why);
        call.session->flash = QLatin1Char('!') + why;
    } else {
        call.session->flash = QStringLiteral("已标记待料：%1").arg(note.trimmed());
    }
    redirect(call, QStringLiteral("/order?zdbh=") + QString::fromLatin1(QUrl::toPercentEncoding(zdbh)));
}

void Server::photoPost(Call& call)
{
    const QHash<QString, QByteArray> parts = multipart(header(call.request, "Content-Type"), call.request.body());
    if (!csrfOk(call, QString::fromLatin1(parts.value(QStringLiteral("csrf")))))
        return;
    const QString zdbh = QString::fromUtf8(parts.value(QStringLiteral("zdbh")));
    FloorOrder order;
    bool notMine = false;
    QString why;
    if (!myOrder(call.session->ygbh, zdbh, &order, &notMine, &why)) {
        if (!notMine)
            return failurePage(call, why);
        call.status = 403;
        call.body = Pages::message(QStringLiteral("不是您的工单"), why, QStringLiteral("/orders"));
        return;
    }
    const QByteArray photo = parts.value(QStringLiteral("photo"));
    // The photo is stored with the order's intake, not with the order, so an order without one is
    // refused below with a hint on what to do first.
    const QString yjbh = Intake::intakeOfOrder(zdbh);
    qint64 id = 0;
    if (photo.isEmpty())
        call.session->flash = QStringLiteral("!请先拍照或选择照片");
    else if (yjbh.isEmpty())
        call.session->flash = QStringLiteral("!维修单 %1 没有预检单，照片无处存放：请前台先为这辆车做预检").arg(zdbh);
    else if (Intake::attachPhoto(yjbh, photo, Rights::currentUser(), &id, &why))
        call.session->flash = QStringLiteral("照片已存入预检单 %1").arg(yjbh);
    else if (databaseTrouble(why))
        return failurePage(call, why);
    else
        call.session->flash = QLatin1Char('!') + why;
    redirect(call, QStringLiteral("/order?zdbh=") + QString::fromLatin1(QUrl::toPercentEncoding(zdbh)));
}

// One `now` serves both reading and drawing, so the two agree. An empty result means the board
// could not be read.
QByteArray Server::boardHtml()
{
    QVector<Workshop::Card> cards;
    QString why;
    const QDateTime now = Clock::now();
    if (!Workshop::readBoard(now, &cards, &why))
        return {};
    return Pages::board(cards, now);
}

void Server::boardPage(Call& call)
{
    // Taken before the board is read: a change made in between leaves the stored count behind, and
    // the next request rebuilds the page.
    const qint64 count = Workshop::changeCount();
    const qint64 at = QDateTime::currentMSecsSinceEpoch();
    // The kept page is served while the count is the same and it is at most 5 s old: built at 0
    // ms, it still serves at 4000 and is rebuilt at 5001. The age limit also refreshes what
    // depends on the clock. A negative count is treated as a failure and drops the kept page.
    if (count < 0 || count != m_boardCount || m_board.isEmpty() || at - m_boardAt > 5000) {
        QByteArray html = count < 0 ? QByteArray() : boardHtml();
        if (html.isEmpty()) {
            m_board.clear();
            return failurePage(call, QString());
        }
        m_board = html;
        m_boardCount = count;
        m_boardAt = at;
    }
    call.body = m_board;
}

} // namespace Web
