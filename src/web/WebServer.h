#pragma once

#include "intake/Photos.h"
#include "web/Pins.h"
#include "web/Sessions.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHostAddress>
#include <QSslConfiguration>
#include <QTcpServer>

class QHttpServerResponse;

// The technicians' web service: phone pages over the shop's own network, answering from the program's
// database through the same logic as the desktop. One thread; every request is bounded in size and
// time, and only the shop's own (private, link-local or loopback) addresses are answered unless the
// service is told otherwise.
namespace Web
{

struct Limits {
    qint64 maxBody = Intake::MaxPhotoBytes + 256 * 1024; // a photo from a phone's camera, with its form
    qint64 maxHeaders = 32 * 1024;
    int idleMs = 30000; // a connection that sends nothing for this long is closed
    int requestMs = 60000; // a request must arrive whole within this
    int maxConnections = 256;
    int maxPerAddress = 64;
};

struct Options {
    QHostAddress address = QHostAddress::Any;
    quint16 port = 8080;
    bool allowPublic = false; // answer addresses outside the shop's network too
    QSslConfiguration tls; // HTTPS when it holds a certificate
    int shiftHours = 10;
    Limits limits;
};

// Whether `peer` is the shop's own: loopback, private (10/8, 172.16/12, 192.168/16, fc00::/7) or
// link-local, IPv4 written as IPv6 included.
bool isShopAddress(const QHostAddress& peer);

class GuardedTcpServer;

class Server : public QAbstractHttpServer
{
    Q_OBJECT
public:
    explicit Server(const Options& options, QObject* parent = nullptr);
    ~Server() override;

    // The logic's messages go to the service's standard error (the journal), and explain failure pages.
    static void installLogSink();

    // Starts listening; false with `error` when the address cannot be taken.
    bool start(QString* error);
    quint16 port() const;
    // "http://192.168.1.10:8080/": where phones find the service (the first private address of this machine
    // when listening on all of them).
    QString address() const;

    // For the load test and the benchmark: requests answered so far.
    qint64 answered() const { return m_answered; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Call;
    void answer(Call& call);
    void loginPage(Call& call, const QString& message, int status);
    void signInPost(Call& call);
    void signOutPost(Call& call);
    void ordersPage(Call& call);
    void orderPage(Call& call);
    void linePost(Call& call);
    void partsPost(Call& call);
    void photoPost(Call& call);
    void boardPage(Call& call);
    bool signedIn(Call& call);
    bool csrfOk(Call& call, const QString& token);
    void failurePage(Call& call, const QString& why);
    void redirect(Call& call, const QString& to);
    QByteArray boardHtml();

    Options m_options;
    GuardedTcpServer* m_tcp = nullptr;
    Sessions m_sessions;
    SignInGuard m_guard;
    qint64 m_answered = 0;
    // The board as last drawn, while nothing on the floor changed and for a few seconds at most: fifty TVs
    // polling cost one read.
    QByteArray m_board;
    qint64 m_boardCount = -1;
    qint64 m_boardAt = 0;
};

} // namespace Web
