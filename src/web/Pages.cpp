/*
 * Builds the HTML pages for the technicians' phones and the workshop board, as UTF-8 bytes, from
 * what the callers pass in. Each public function puts a body together, mostly from the small
 * helpers, and hands it to page, which adds the shell and the style sheet. Stored text goes
 * through esc where it enters the markup, while the helpers return finished markup that must not
 * be escaped again. The forms work by plain posts, each with a hidden token, and the outcome of an
 * action is shown through the flash text of the next page.
 */
#include "web/Pages.h"

#include "workshop/WorkStatus.h"

namespace Web::Pages
{

namespace
{

// toHtmlEscaped replaces <, >, & and the double quote but not the single quote, so attribute
// values in these pages have to stand in double quotes.
QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// Written into every page, so no page needs a second request for its looks. The class names are
// repeated as plain text in the functions below; renaming one here means renaming it there too.
const char* const kStyle = R"(
*{box-sizing:border-box}
body{margin:0;font-family:system-ui,"WenQuanYi Micro Hei","Noto Sans CJK SC",sans-serif;font-size:16px;
background:#f3f5f8;color:#1a1a1a}
header{background:#1f4e79;color:#fff;padding:10px 12px;display:flex;justify-content:space-between;align-items:center}
header a,header button{color:#fff;background:none;border:0;font-size:15px;text-decoration:underline;padding:0}
h1{font-size:19px;margin:0}
main{padding:10px;max-width:720px;margin:0 auto}
.card{background:#fff;border:1px solid #c9d3e0;border-radius:6px;padding:10px;margin-bottom:10px}
.card a.big{display:block;color:inherit;text-decoration:none}
.plate{font-size:22px;font-weight:bold;letter-spacing:1px}
.muted{color:#555;font-size:14px}
.status{display:inline-block;background:#e8eef6;border-radius:4px;padding:1px 6px;font-size:14px}
.late{border-color:#c62828;background:#fdecea}
.flash{background:#e7f4e4;border:1px solid #6aa84f;border-radius:6px;padding:8px;margin-bottom:10px}
.error{background:#fdecea;border:1px solid #c62828;border-radius:6px;padding:8px;margin-bottom:10px}
.line{border-top:1px solid #e0e0e0;padding:8px 0}
.actions{display:flex;gap:6px;margin-top:6px}
.actions form{flex:1}
button,input,select{font-size:17px;font-family:inherit}
button.act{width:100%;min-height:44px;border:1px solid #1f4e79;border-radius:6px;background:#fff;color:#1f4e79}
button.main{width:100%;min-height:46px;border:0;border-radius:6px;background:#1f4e79;color:#fff}
input[type=text],input[type=password],select{width:100%;min-height:44px;padding:6px;border:1px solid #999;border-radius:6px}
input[type=file]{width:100%;margin:6px 0}
label{display:block;margin:8px 0 4px}
.board{display:grid;grid-template-columns:repeat(auto-fit,minmax(200px,1fr));gap:8px;padding:8px}
.col h2{font-size:18px;margin:4px 0 6px;background:#1f4e79;color:#fff;padding:4px 8px;border-radius:4px}
)";

// title is plain text and is escaped here. head, body and extraHead must be finished markup, with
// any stored text in them already escaped by the caller.
QByteArray page(const QString& title, const QString& head, const QString& body, const QString& extraHead = {})
{
    // Joined with + rather than arg, so a percent sign and digit in the body, such as %1 typed in
    // a note, isn't taken for a place to fill.
    QString html = QStringLiteral("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
                                  "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">")
        + extraHead + QStringLiteral("<title>") + esc(title) + QStringLiteral("</title><style>")
        + QString::fromUtf8(kStyle) + QStringLiteral("</style></head><body>") + head + QStringLiteral("<main>") + body
        + QStringLiteral("</main></body></html>");
    return html.toUtf8();
}

// Only the value is escaped. The name goes in as it stands, so it has to be a fixed word like
// those the callers use.
QString hidden(const QString& name, const QString& value)
{
    return QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">").arg(name, esc(value));
}

// The bar of a signed-in page: its title, the technician and 退出.
QString bar(const QString& title, const QString& ygxm, const QString& csrf)
{
    // The hidden field is markup already; passing it through esc would print the tag on the page.
    return QStringLiteral("<header><h1>%1</h1><form method=\"post\" action=\"/logout\">%2"
                          "<span>%3 </span><button id=\"logout\">退出</button></form></header>")
        .arg(esc(title), hidden(QStringLiteral("csrf"), csrf), esc(ygxm));
}

QString flashBox(const QString& flash)
{
    if (flash.isEmpty())
        return {};
    // A leading ! marks an error and is cut off before display: "!保存失败" gives a red box reading
    // 保存失败, while "已开始" gives a green one. A message of success must therefore not begin with that
    // character.
    const bool bad = flash.startsWith(QLatin1Char('!'));
    return QStringLiteral("<div class=\"%1\" id=\"flash\">%2</div>")
        .arg(bad ? QStringLiteral("error") : QStringLiteral("flash"), esc(bad ? flash.mid(1) : flash));
}

QString when(const QDateTime& t)
{
    // Leaves out the year and the seconds to save room. An invalid time gives an empty string, so
    // callers test isValid first where a caption goes with it.
    return t.isValid() ? t.toString(QStringLiteral("MM-dd HH:mm")) : QString();
}

QString statusLine(const FloorOrder& o)
{
    // Returns markup, so callers insert it without esc. The promised time is left out altogether
    // when the order has none.
    QString s = QStringLiteral("<span class=\"status\" id=\"status\">%1</span>")
                    .arg(esc(Workshop::statusText(o.status, o.awaited)));
    if (o.promised.isValid())
        s += QStringLiteral(" <span class=\"muted\">预计交车 %1</span>").arg(esc(when(o.promised)));
    return s;
}

QString hoursText(double hours)
{
    // One decimal, so 5400 seconds, held as 1.5 hours, reads 1.5, and a clock started 100 seconds
    // ago still reads 0.0.
    return QString::number(hours, 'f', 1);
}

QString lineAction(const FloorOrder& o, const FloorLine& l, const QString& csrf, const QString& action,
    const QString& caption)
{
    return QStringLiteral("<form method=\"post\" action=\"/line\">%1%2%3%4<button class=\"act\" id=\"%5-%6\">%7</button>"
                          "</form>")
        .arg(hidden(QStringLiteral("csrf"), csrf), hidden(QStringLiteral("zdbh"), o.zdbh),
            hidden(QStringLiteral("id"), QString::number(l.id)), hidden(QStringLiteral("action"), action), action,
            QString::number(l.id), esc(caption));
}

} // namespace

QByteArray login(const QVector<Technician>& technicians, const QString& chosen, const QString& preToken,
    const QString& message)
{
    QString options;
    // chosen keeps the same technician selected when the page is shown again. If it matches
    // nobody, no option is marked and the browser picks its own default, normally the first.
    for (const Technician& t : technicians)
        options += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                       .arg(esc(t.ygbh), t.ygbh == chosen ? QStringLiteral(" selected") : QString(), esc(t.ygxm));
    QString body;
    if (!message.isEmpty())
        body += QStringLiteral("<div class=\"error\" id=\"message\">%1</div>").arg(esc(message));
    if (technicians.isEmpty())
        body += QStringLiteral("<div class=\"card\">还没有技师可以用手机登录：请老板在“手机报工”里给技师设置PIN。</div>");
    // The digit keypad, the pattern and the limit of 6 characters work in the browser only, so
    // whatever handles the post must do its own checks. The PIN box is given no value, so a page
    // shown again starts with it empty.
    body += QStringLiteral("<form class=\"card\" method=\"post\" action=\"/login\">%1"
                           "<label for=\"who\">技师</label><select name=\"who\" id=\"who\">%2</select>"
                           "<label for=\"pin\">PIN</label><input type=\"password\" name=\"pin\" id=\"pin\" "
                           "inputmode=\"numeric\" pattern=\"[0-9]*\" maxlength=\"6\" autocomplete=\"off\">"
                           "<p><button class=\"main\" id=\"signin\">登录</button></p></form>"
                           "<p class=\"muted\"><a href=\"/board\">车间看板</a></p>")
                .arg(hidden(QStringLiteral("pre"), preToken), options);
    return page(QStringLiteral("技师登录"), QStringLiteral("<header><h1>技师登录</h1></header>"), body);
}

QByteArray orders(const QString& ygxm, const QVector<FloorOrder>& orders, const QString& csrf, const QString& flash)
{
    QString body = flashBox(flash);
    if (orders.isEmpty())
        body += QStringLiteral("<div class=\"card\" id=\"none\">现在没有派给您的工单。</div>");
    for (const FloorOrder& o : orders) {
        // Counts finished lines among the technician's own, not all lines of the car: one finished
        // out of three reads 1/3 even if others still have work on it.
        int done = 0;
        for (const FloorLine& l : o.lines)
            done += l.finished ? 1 : 0;
        body += QStringLiteral("<div class=\"card\"><a class=\"big\" id=\"order-%1\" href=\"/order?zdbh=%1\">"
                               "<div class=\"plate\">%2</div><div>%3</div><div class=\"muted\">%4</div>"
                               "<div>%5 <span class=\"muted\">我的项目 %6/%7 完工</span></div></a></div>")
                    .arg(esc(o.zdbh), esc(o.plate), esc(o.model), esc(o.complaint), statusLine(o))
                    .arg(done)
                    .arg(o.lines.size());
    }
    body += QStringLiteral("<p class=\"muted\"><a href=\"/orders\">刷新</a> · <a href=\"/board\">车间看板</a></p>");
    return page(QStringLiteral("我的工单"), bar(QStringLiteral("我的工单"), ygxm, csrf), body);
}

QByteArray order(const QString& ygxm, const FloorOrder& o, const QString& csrf, const QString& flash, bool photos)
{
    QString body = flashBox(flash);
    body += QStringLiteral("<div class=\"card\"><div class=\"plate\">%1</div><div>%2</div><div class=\"muted\">%3</div>"
                           "<div>%4</div><div class=\"muted\">故障描述：%5</div></div>")
                .arg(esc(o.plate), esc(o.model), esc(o.zdbh), statusLine(o), esc(o.complaint));
    body += QStringLiteral("<div class=\"card\"><b>我的项目</b>");
    for (const FloorLine& l : o.lines) {
        // Running is tested first, because a line can be marked finished by someone else while
        // this technician's clock is still on it.
        const QString state = l.running ? QStringLiteral("计时中")
            : l.finished                ? QStringLiteral("已完工")
                                        : QStringLiteral("未在计时");
        body += QStringLiteral("<div class=\"line\" id=\"line-%1\"><div><b>%2</b> × %3</div>"
                               "<div class=\"muted\"><span id=\"state-%1\">%4</span> · 已用 %5 小时%6</div>"
                               "<div class=\"actions\">")
                    .arg(QString::number(l.id), esc(l.item), esc(l.quantity), state, hoursText(l.hours),
                        l.note.isEmpty() ? QString() : QStringLiteral(" · ") + esc(l.note));
        // The two tests are separate. An idle line offers 开始 and 完工, a running one 暂停 and 完工, and
        // a finished idle one only 开始, which takes it up again.
        if (!l.running)
            body += lineAction(o, l, csrf, QStringLiteral("start"), QStringLiteral("开始"));
        else
            body += lineAction(o, l, csrf, QStringLiteral("pause"), QStringLiteral("暂停"));
        if (!l.finished)
            body += lineAction(o, l, csrf, QStringLiteral("finish"), QStringLiteral("完工"));
        body += QStringLiteral("</div></div>");
    }
    body += QStringLiteral("</div>");
    // This form belongs to the whole order, so it carries zdbh but no line id. The limit of 255
    // characters is the browser's.
    body += QStringLiteral("<form class=\"card\" method=\"post\" action=\"/parts\">%1%2<label for=\"note\">待料：在等什么配件"
                           "</label><input type=\"text\" name=\"note\" id=\"note\" maxlength=\"255\">"
                           "<p><button class=\"act\" id=\"parts\">待料</button></p></form>")
                .arg(hidden(QStringLiteral("csrf"), csrf), hidden(QStringLiteral("zdbh"), o.zdbh));
    // A file is sent only with multipart/form-data, so the token and order number arrive as parts
    // of that body too, not as ordinary form fields. capture asks a phone to open its rear camera
    // instead of the file picker.
    if (photos)
        body += QStringLiteral("<form class=\"card\" method=\"post\" action=\"/photo\" enctype=\"multipart/form-data\">"
                               "%1%2<label for=\"photo\">拍照（存入预检单）</label>"
                               "<input type=\"file\" name=\"photo\" id=\"photo\" accept=\"image/*\" "
                               "capture=\"environment\"><button class=\"act\" id=\"upload\">上传照片</button></form>")
                    .arg(hidden(QStringLiteral("csrf"), csrf), hidden(QStringLiteral("zdbh"), o.zdbh));
    body += QStringLiteral("<p class=\"muted\"><a href=\"/orders\" id=\"back\">我的工单</a> · "
                           "<a href=\"/board\">车间看板</a></p>");
    // A car without a plate is titled by its order number, so the browser tab is never blank for
    // want of a plate. The text is passed raw because page escapes it.
    return page(o.plate.isEmpty() ? o.zdbh : o.plate, bar(QStringLiteral("工单"), ygxm, csrf), body);
}

QByteArray board(const QVector<Workshop::Card>& cards, const QDateTime& now)
{
    QString body = QStringLiteral("<div class=\"board\">");
    // Columns follow the order of boardStatuses and are drawn even when empty, so they keep their
    // places from one refresh to the next. Within a column the cards keep the order they came in,
    // and a card whose status isn't in the list isn't drawn.
    for (const QString& status : Workshop::boardStatuses()) {
        body += QStringLiteral("<section class=\"col\"><h2>%1</h2>").arg(esc(status));
        for (const Workshop::Card& c : cards) {
            if (c.status != status)
                continue;
            // The space in " late" is needed: it makes the class attribute "card late", two
            // classes, where "cardlate" would match no style. The promised time and the awaited
            // part bring their own captions, so nothing is left standing alone when either is
            // missing.
            body += QStringLiteral("<div class=\"card%1\" id=\"car-%2\"><div class=\"plate\">%3</div><div>%4</div>"
                                   "<div class=\"muted\">%5</div><div class=\"muted\">%6已用 %7 小时</div>%8</div>")
                        .arg(c.late ? QStringLiteral(" late") : QString(), esc(c.zdbh), esc(c.plate), esc(c.model),
                            esc(c.technicians),
                            c.promised.isValid() ? QStringLiteral("预计 %1 · ").arg(esc(when(c.promised))) : QString(),
                            hoursText(c.clockedHours),
                            c.awaited.isEmpty() ? QString()
                                                : QStringLiteral("<div>待料：%1</div>").arg(esc(c.awaited)));
        }
        body += QStringLiteral("</section>");
    }
    body += QStringLiteral("</div>");
    // The page has no script: the refresh tag makes the browser load it again every 5 seconds. The
    // time in the header is the moment the page was built, so a board that has stopped refreshing
    // can be told by its clock.
    return page(QStringLiteral("车间看板"),
        QStringLiteral("<header><h1>车间看板</h1><span>%1</span></header>").arg(now.toString(QStringLiteral("HH:mm"))),
        body, QStringLiteral("<meta http-equiv=\"refresh\" content=\"5\"><style>main{max-width:none;padding:0}</style>"));
}

QByteArray message(const QString& title, const QString& text, const QString& backTo)
{
    // The title is escaped here for the header and again inside page for the title tag; these are
    // two separate uses of the raw text, not a double escape. backTo is escaped as an attribute
    // value only, so it must already be a proper address.
    return page(title, QStringLiteral("<header><h1>%1</h1></header>").arg(esc(title)),
        QStringLiteral("<div class=\"error\" id=\"message\">%1</div><p><a href=\"%2\" id=\"back\">返回</a></p>")
            .arg(esc(text), esc(backTo)));
}

} // namespace Web::Pages
