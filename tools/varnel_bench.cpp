// varnel-bench: measures the program on a generated shop, in process and headless, and runs every
// statement the measured step reads straight through the SQLite C API for comparison.
#include "web/Pins.h"
#include "web/WebServer.h"
#include "app/Features.h"
#include "app/Screens.h"
#include "app/uMain.h"
#include "core/Clock.h"
#include "core/Codes.h"
#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/SystemInit.h"
#include "core/uSys.h"
#include "intake/Photos.h"
#include "intake/uYJ.h"
#include "masterdata/Packages.h"
#include "masterdata/uDW.h"
#include "masterdata/uKH.h"
#include "masterdata/uXM.h"
#include "orders/OrderLogic.h"
#include "orders/uWX.h"
#include "orders/uWXCZ.h"
#include "receivables/Receivables.h"
#include "receivables/uSKGL.h"
#include "reminders/Reminders.h"
#include "reminders/uCLLS.h"
#include "reminders/uTX.h"
#include "stock/uCG.h"
#include "stock/uKC.h"
#include "stock/uPD.h"
#include "stock/uKCYJ.h"
#include "stock/uYFK.h"
#include "reports/Reports.h"
#include "reports/uYYBB.h"
#include "reports/uZLBB.h"
#include "ui/GridExport.h"
#include "store/Database.h"
#include "store/Migrate.h"
#include "store/Backup.h"
#include "check/Consistency.h"
#include "tools/ShopGenerator.h"
#include "ui/uDataM.h"
#include "workshop/uBG.h"
#include "workshop/uKB.h"

#include <QApplication>
#include <QDialog>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QChartView>
#include <QTableView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkAccessManager>
#include <QBuffer>
#include <QListWidget>
#include <QImage>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>
#include <type_traits>
#include <vector>

namespace
{

// ---- Where things are -------------------------------------------------------------------------

QString g_source; // the generated shop: only ever brought up to this version
QString g_appDir; // a folder laid out like the program's: Data/DB.db (a copy), Skin, Dev, Rep
QString g_exe; // this program, for the start-up and memory probes
sqlite3* g_raw = nullptr;
QString g_serverUrl; // --server: the program is measured on this PostgreSQL database, a copy of the shop
QDate g_today; // the shop's last day: the clock stands on it

QString dbFile()
{
    return g_appDir + QStringLiteral("Data/DB.db");
}

// ---- Measuring --------------------------------------------------------------------------------

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// CPU time of this process so far, ms: on a shared machine it shows the work apart from the waiting.
double cpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Peak resident memory of this process, in MB; reset() makes the current size the peak.
double peakRssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

struct Row {
    QString name;
    double program = -1; // ms
    double raw = -1; // ms
    double peak = -1; // MB
    QString target;
    QString verdict;
};
std::vector<Row> g_rows;

Row& row(const QString& name)
{
    for (Row& r : g_rows)
        if (r.name == name)
            return r;
    Row r;
    r.name = name;
    g_rows.push_back(r);
    return g_rows.back();
}

// Messages do not block here: they are counted and printed, and fail the measurement.
class QuietSink final : public Messages::Sink
{
public:
    void show(const QString&, const QString& text) override { m_texts << text; }
    bool confirm(const QString&, const QString& text) override
    {
        m_texts << text;
        return true;
    }
    QStringList take()
    {
        QStringList t = m_texts;
        m_texts.clear();
        return t;
    }

private:
    QStringList m_texts;
};
QuietSink g_sink;

bool noMessages(benchmark::State& st)
{
    const QStringList texts = g_sink.take();
    if (texts.isEmpty())
        return true;
    st.SkipWithError(qPrintable(QStringLiteral("message shown: ") + texts.join(QStringLiteral(" | "))));
    return false;
}

// ---- The raw database ---------------------------------------------------------------------------

bool bindRaw(sqlite3_stmt* stmt, int index, const QVariant& v)
{
    if (v.isNull())
        return sqlite3_bind_null(stmt, index) == SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, v.toDouble()) == SQLITE_OK;
    default: {
        const QString s = v.toString();
        return sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    }
}

// Runs a statement to its end, reading every column of every row as its own type; ms.
double rawRun(const QString& sql, const QVariantList& params = {}, qint64* rows = nullptr)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* stmt = nullptr;
    // A statement the program sent to the server, as SQLite takes it.
    const QByteArray text = QString(sql).replace(QLatin1String(" ILIKE "), QLatin1String(" LIKE ")).toUtf8();
    if (sqlite3_prepare_v2(g_raw, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        fprintf(stderr, "raw: %s\n%s\n", sqlite3_errmsg(g_raw), text.constData());
        return -1;
    }
    for (int i = 0; i < params.size(); ++i)
        bindRaw(stmt, i + 1, params.at(i));
    qint64 n = 0;
    volatile qint64 sink = 0;
    const int columns = sqlite3_column_count(stmt);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        ++n;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                sink = sink + sqlite3_column_int64(stmt, c);
                break;
            case SQLITE_FLOAT:
                sink = sink + qint64(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_TEXT:
                sink = sink + sqlite3_column_bytes16(stmt, c);
                sqlite3_column_text16(stmt, c);
                break;
            default:
                break;
            }
        }
    }
    if (rc != SQLITE_DONE)
        fprintf(stderr, "raw: %s\n%s\n", sqlite3_errmsg(g_raw), text.constData());
    sqlite3_finalize(stmt);
    if (rows)
        *rows = n;
    return msSince(t);
}

// Several statements in one committed transaction; ms.
double rawWrite(const std::vector<std::pair<QString, QVariantList>>& statements)
{
    QElapsedTimer t;
    t.start();
    sqlite3_exec(g_raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const auto& [sql, params] : statements)
        rawRun(sql, params);
    if (sqlite3_exec(g_raw, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        fprintf(stderr, "raw commit: %s\n", sqlite3_errmsg(g_raw));
    return msSince(t);
}

// Every statement the active data sets under `root` hold, run raw; ms.
double rawOfDataSets(QObject* root)
{
    double ms = 0;
    for (DataSet* ds : root->findChildren<DataSet*>())
        if (ds->isActive())
            ms += rawRun(ds->sql(), ds->params());
    return ms;
}

QVariant rawValue(const QString& sql, const QVariantList& params = {})
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    QVariant out;
    if (sqlite3_prepare_v2(g_raw, text.constData(), int(text.size()), &stmt, nullptr) == SQLITE_OK) {
        for (int i = 0; i < params.size(); ++i)
            bindRaw(stmt, i + 1, params.at(i));
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            if (sqlite3_column_type(stmt, 0) == SQLITE_INTEGER)
                out = qlonglong(sqlite3_column_int64(stmt, 0));
            else if (sqlite3_column_type(stmt, 0) != SQLITE_NULL)
                out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
    }
    sqlite3_finalize(stmt);
    return out;
}

QStringList rawColumn(const QString& sql, const QVariantList& params = {})
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    QStringList out;
    if (sqlite3_prepare_v2(g_raw, text.constData(), int(text.size()), &stmt, nullptr) == SQLITE_OK) {
        for (int i = 0; i < params.size(); ++i)
            bindRaw(stmt, i + 1, params.at(i));
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return out;
}

// ---- The least work: what a hand-written program needs for the same screen ------------------------

// Reads a statement raw and keeps its rows as texts, for a plain window to show; ms.
double rawRows(const QString& sql, const QVariantList& params, QList<QStringList>* rows)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(g_raw, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        fprintf(stderr, "raw: %s\n%s\n", sqlite3_errmsg(g_raw), text.constData());
        return -1;
    }
    for (int i = 0; i < params.size(); ++i)
        bindRaw(stmt, i + 1, params.at(i));
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
        rows->append(cells);
    }
    sqlite3_finalize(stmt);
    return msSince(t);
}

// Puts rows into a plain window's model, as texts.
void fillPlain(QStandardItemModel* model, const QList<QStringList>& rows)
{
    int columns = 0;
    for (const QStringList& r : rows)
        columns = std::max(columns, int(r.size()));
    model->setRowCount(int(rows.size()));
    model->setColumnCount(columns);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            model->setItem(r, c, new QStandardItem(rows.at(r).at(c)));
}

// A plain Qt window: a table view over `model`, not shown yet.
QDialog* plainDialog(QStandardItemModel* model)
{
    auto* w = new QDialog;
    auto* layout = new QVBoxLayout(w);
    auto* view = new QTableView(w);
    model->setParent(w);
    view->setModel(model);
    layout->addWidget(view);
    w->resize(1000, 600);
    return w;
}

// A plain window with these rows, shown and painted: what any Qt program pays to show the same visible
// rows; ms.
double plainWindow(const QList<QStringList>& rows)
{
    QElapsedTimer t;
    t.start();
    auto* model = new QStandardItemModel;
    fillPlain(model, rows);
    QDialog* w = plainDialog(model);
    w->show();
    (void)QTest::qWaitForWindowExposed(w);
    QCoreApplication::processEvents();
    const double ms = msSince(t);
    delete w;
    return ms;
}

// The same plain window kept open with its rows replaced by others and repainted: what any Qt program pays
// to show the next record's rows in a window already on the screen; ms. The window is made and shown once,
// outside the time.
double plainRefresh(const QList<QStringList>& rows)
{
    static QStandardItemModel* model = nullptr;
    if (!model) {
        model = new QStandardItemModel;
        QDialog* w = plainDialog(model);
        w->show();
        (void)QTest::qWaitForWindowExposed(w);
        QCoreApplication::processEvents();
    }
    QElapsedTimer t;
    t.start();
    fillPlain(model, rows);
    QCoreApplication::processEvents();
    return msSince(t);
}

// Rows a list shows on a 768-pixel screen, and a little more.
constexpr int VisibleRows = 40;

// The least work of a list screen: its visible rows and its count (or totals), raw, and a plain window
// showing those rows; ms.
double leastList(const QString& pageSql, const QVariantList& params, const QString& countSql,
    const QVariantList& countParams = {})
{
    QList<QStringList> rows;
    double ms = rawRows(pageSql, params, &rows);
    if (!countSql.isEmpty())
        ms += rawRun(countSql, countParams);
    return ms + plainWindow(rows);
}

// The order shown by the editor, read as a hand-written program would: the order by key, its lines, its
// customer and the customer's vehicles; ms. `rows` gets the lines.
double leastOrder(const QString& orderSql, const QVariantList& params, QList<QStringList>* lines)
{
    QList<QStringList> order;
    double ms = rawRows(orderSql, params, &order);
    if (order.isEmpty())
        return ms;
    const QVariant id = order.first().value(0);
    const QString zdbh = rawValue(QStringLiteral("SELECT ZDBH FROM WX WHERE ID=?"), { id }).toString();
    const QString khbh = rawValue(QStringLiteral("SELECT KHBH FROM WX WHERE ID=?"), { id }).toString();
    ms += rawRows(QStringLiteral("SELECT * FROM WXL WHERE ZDBH=? ORDER BY ID"), { zdbh }, lines);
    ms += rawRun(QStringLiteral("SELECT * FROM KH WHERE KHBH=?"), { khbh });
    ms += rawRun(QStringLiteral("SELECT * FROM CL WHERE KHBH=?"), { khbh });
    return ms;
}

// A total over the iterations, per iteration.
double perIteration(const benchmark::State& st, double total)
{
    return total / double(std::max<benchmark::IterationCount>(st.iterations(), 1));
}

// Records one measurement for the summary: mean program and raw time over the iterations.
void report(benchmark::State& st, const QString& name, double programTotal, double rawTotal, const QString& target,
    double limitMs, double limitRatio)
{
    Row& r = row(name);
    r.program = perIteration(st, programTotal);
    r.raw = rawTotal >= 0 ? perIteration(st, rawTotal) : -1;
    r.target = target;
    bool met = r.program <= limitMs;
    if (limitRatio > 0 && r.raw > 0)
        met = met && r.program <= limitRatio * r.raw;
    r.verdict = met ? QStringLiteral("yes") : QStringLiteral("NO");
    if (r.raw > 0) {
        st.counters["raw_ms"] = r.raw;
        st.counters["ratio"] = r.program / r.raw;
    }
}

// ---- Probes: a fresh process for start-up and peak memory --------------------------------------

// Prints "shown <peak MB> <CPU ms>" as soon as a window's first paint is on screen: the parent times the process
// from its start to that line. Posted from the window's first paint event, it runs once that paint is
// flushed and before anything the window itself queued for later.
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget* w, QTextStream& out)
        : m_out(out)
    {
        w->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !m_posted) {
            m_posted = true;
            QMetaObject::invokeMethod(
                this, [this] { m_out << "shown " << peakRssMb() << ' ' << cpuMs() << Qt::endl; },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(o, e);
    }

private:
    QTextStream& m_out;
    bool m_posted = false;
};

// Prints "shown <peak MB> <CPU ms>" when the window first shows (timed by the parent from process start), then,
// for the main window, "settled <peak MB>" once what it runs just after showing is done. Other probes
// print "<ms> <peak MB>" for one step measured in a new process.
int probe(const QString& what, const QString& appDir, int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program starts: the fonts' configuration is read while the application object is made.
    auto preload = what == QLatin1String("main") ? std::make_unique<StartupPreload>() : nullptr;
    QApplication app(argc, argv);
    if (preload)
        preload->applicationCreated();
    QTextStream out(stdout);
    if (what == QLatin1String("empty") || what == QLatin1String("text")) {
        QWidget w;
        if (what == QLatin1String("text"))
            new QLabel(QStringLiteral("Varnel汽车维修管理系统"), &w);
        w.resize(800, 600);
        FirstPaint painted(&w, out);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            return 1;
        QCoreApplication::processEvents();
        out << "settled " << peakRssMb() << Qt::endl;
        return 0;
    }
    QApplication::setApplicationName(QStringLiteral("varnel"));
    QApplication::setApplicationDisplayName(Messages::appTitle());
    Messages::setSink(&g_sink);
    TfrmDataM dataModule;
    dataModule.DataModuleCreate(appDir);
    if (what == QLatin1String("main")) {
        TfrmMain w(dataModule);
        preload.reset();
        bool settled = false;
        // What the window queues for after its first paint (the due-vehicles notice) runs before the
        // memory is read again.
        QObject::connect(&w, &TfrmMain::firstShown, &w, [&settled] {
            QMetaObject::invokeMethod(qApp, [&settled] { settled = true; }, Qt::QueuedConnection);
        });
        FirstPaint painted(&w, out);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w) || !QTest::qWaitFor([&settled] { return settled; }))
            return 1;
        out << "settled " << peakRssMb() << Qt::endl;
        return g_sink.take().isEmpty() ? 0 : 3;
    }
    Clock::setFixed(QDateTime::fromString(qEnvironmentVariable("VARNEL_BENCH_NOW"), Qt::ISODate));
    QElapsedTimer t;
    t.start();
    if (what == QLatin1String("all-dates")) {
        auto* w = new TfrmSKGL(dataModule);
        w->show();
        (void)QTest::qWaitForWindowExposed(w);
        const double before = peakRssMb();
        t.restart();
        w->chWX->setChecked(false);
        w->btnSSClick();
        QCoreApplication::processEvents();
        out << msSince(t) << ' ' << peakRssMb() << ' ' << before << Qt::endl;
        delete w;
    } else if (what == QLatin1String("order-editor")) {
        gZDBH.clear();
        auto* w = new TfrmWX(dataModule);
        w->show();
        (void)QTest::qWaitForWindowExposed(w);
        QCoreApplication::processEvents();
        out << msSince(t) << ' ' << peakRssMb() << Qt::endl;
        delete w;
    } else if (what == QLatin1String("items") || what == QLatin1String("customers")) {
        QDialog* w = what == QLatin1String("items") ? static_cast<QDialog*>(new TfrmXM(dataModule)) : new TfrmKH;
        w->show();
        (void)QTest::qWaitForWindowExposed(w);
        QCoreApplication::processEvents();
        out << msSince(t) << ' ' << peakRssMb() << Qt::endl;
        delete w;
    } else {
        return 2;
    }
    return g_sink.take().isEmpty() ? 0 : 3;
}

// Runs a probe; its wall time from start until its first line, and the figures it printed.
bool runProbe(const QString& what, double* wallMs, QStringList* figures)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VARNEL_BENCH_NOW"), QDateTime(g_today, QTime(18, 0)).toString(Qt::ISODate));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(g_exe, { QStringLiteral("--probe"), what, g_appDir });
    if (!p.waitForStarted(10000))
        return false;
    while (!p.canReadLine() && p.state() != QProcess::NotRunning)
        p.waitForReadyRead(10);
    *wallMs = msSince(t);
    const QString line = QString::fromUtf8(p.readLine()).trimmed();
    p.waitForFinished(60000);
    *figures = line.split(QLatin1Char(' '));
    // A window's peak memory is read once what it does just after showing is done.
    if (line.startsWith(QLatin1String("shown "))) {
        const QString settled = QString::fromUtf8(p.readAll()).trimmed();
        if (!settled.startsWith(QLatin1String("settled ")))
            return false;
        figures->replace(1, settled.split(QLatin1Char(' ')).value(1));
    }
    return p.exitCode() == 0 && p.exitStatus() == QProcess::NormalExit && !line.isEmpty();
}

// ---- Benchmarks -------------------------------------------------------------------------------

// A copy just made, written out and read once before anything is measured on it: the kernel flushing
// gigabytes of it meanwhile would slow whatever runs then, and a first read of a fresh copy costs more
// than a later one; the larger the shop, the more.
void settle(const QString& path)
{
    ::sync();
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        while (!f.read(1 << 20).isEmpty()) { }
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void startup(benchmark::State& st)
{
    // The reference is an empty window; a window with one line of Chinese text shows what loading
    // the CJK font alone costs. The three run in turn, so a busy machine slows them alike; medians,
    // and the probes' own CPU time beside their wall time.
    const QStringList probes { QStringLiteral("empty"), QStringLiteral("text"), QStringLiteral("main") };
    std::vector<double> wall[3], cpu[3];
    double peak[3] = { 0, 0, 0 };
    for (auto _ : st) {
        for (int i = 0; i < 3; ++i) {
            double ms;
            QStringList f;
            if (!runProbe(probes[i], &ms, &f)) {
                st.SkipWithError(qPrintable(probes[i] + QStringLiteral(" probe failed")));
                return;
            }
            wall[i].push_back(ms);
            cpu[i].push_back(f.value(2).toDouble());
            peak[i] = std::max(peak[i], f.value(1).toDouble());
            if (i == 2)
                st.SetIterationTime(ms / 1000);
        }
    }
    Row& e = row(QStringLiteral("Start-up: empty Qt window shown (reference)"));
    e.program = median(wall[0]);
    e.peak = peak[0];
    Row& t = row(QStringLiteral("Start-up: Qt window with one line of Chinese shown"));
    t.program = median(wall[1]);
    t.peak = peak[1];
    t.target = QStringLiteral("(for information)");
    Row& r = row(QStringLiteral("Start-up: main window shown"));
    r.program = median(wall[2]);
    r.peak = peak[2];
    r.target = QStringLiteral("≤ 1.2× a window with one line of Chinese");
    r.raw = t.program;
    r.verdict = r.program <= 1.2 * t.program ? QStringLiteral("yes") : QStringLiteral("NO");
    Row& c = row(QStringLiteral("Start-up: main window shown, CPU time"));
    c.program = median(cpu[2]);
    c.raw = median(cpu[1]);
    c.target = QStringLiteral("(for information: against the window with one line of Chinese)");
    st.counters["empty_ms"] = e.program;
    st.counters["text_ms"] = t.program;
    st.counters["ratio"] = r.program / t.program;
    st.counters["cpu_ratio"] = c.program / c.raw;
}

// Every statement the screen holds, and the data module's lists it opened, run raw; ms.
double rawOfScreen(QWidget* w, const QSet<DataSet*>& opened)
{
    double ms = rawOfDataSets(w);
    for (DataSet* ds : opened)
        if (ds->isActive())
            ms += rawRun(ds->sql(), ds->params());
    return ms;
}

// The data module the screens are handed, as the main menu hands them its own.
TfrmDataM* g_dm = nullptr;

// The data module's lists that open while `fn` runs.
QSet<DataSet*> listsOpenedBy(const std::function<void()>& fn)
{
    QSet<DataSet*> opened;
    QObject guard;
    for (DataSet* ds : g_dm->findChildren<DataSet*>())
        QObject::connect(ds, &DataSet::stateChanged, &guard, [ds, &opened] {
            if (ds->isActive())
                opened.insert(ds);
        });
    fn();
    return opened;
}

// Opens a screen as the main menu does (created, shown) and measures until it is painted.
// A screen as the main menu opens it: those that use the shared lists get the data module.
template <typename Screen> Screen* newScreen()
{
    if constexpr (std::is_constructible_v<Screen, TfrmDataM&>)
        return new Screen(*g_dm);
    else
        return new Screen;
}

template <typename Screen>
void screenOpen(benchmark::State& st, const QString& name, const QString& target, double limitMs, double limitRatio,
    const std::function<double()>& leastWork = {})
{
    double program = 0, raw = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        Screen* w = nullptr;
        double ms = 0;
        const QSet<DataSet*> lists = listsOpenedBy([&] {
            t.start();
            w = newScreen<Screen>();
            w->show();
            (void)QTest::qWaitForWindowExposed(w);
            QCoreApplication::processEvents();
            ms = msSince(t);
        });
        st.SetIterationTime(ms / 1000);
        program += ms;
        // The least work for the same screen when it is known; else every statement the screen ran.
        raw += leastWork ? leastWork() : rawOfScreen(w, lists);
        delete w;
    }
    if (noMessages(st))
        report(st, name, program, raw, target, limitMs, limitRatio);
}

// The order editor on all orders, kept open for the steps measured on it.
TfrmWX* g_wx = nullptr;

TfrmWX* orderEditor()
{
    if (!g_wx) {
        gZDBH.clear();
        g_wx = new TfrmWX(*g_dm);
        g_wx->show();
        (void)QTest::qWaitForWindowExposed(g_wx);
    }
    return g_wx;
}

void orderEditorOpen(benchmark::State& st)
{
    gZDBH.clear();
    screenOpen<TfrmWX>(st, QStringLiteral("Order editor: open on all orders, newest with its lines"),
        QStringLiteral("< 50 ms, ≤ 3× least work, < 80 MB"), 50, 3, [] {
            QList<QStringList> lines;
            const double ms = leastOrder(QStringLiteral("SELECT * FROM WX ORDER BY ID DESC LIMIT 1"), {}, &lines);
            return ms + plainWindow(lines);
        });
    double wall;
    QStringList f;
    if (runProbe(QStringLiteral("order-editor"), &wall, &f)) {
        Row& r = row(QStringLiteral("Order editor: open on all orders, newest with its lines"));
        r.peak = f.value(1).toDouble();
        if (r.peak >= 80)
            r.verdict = QStringLiteral("NO");
        st.counters["peak_MB"] = r.peak;
    }
}

void orderPrior(benchmark::State& st)
{
    TfrmWX* w = orderEditor();
    w->btnLastClick();
    double program = 0, raw = 0, statements = 0;
    for (auto _ : st) {
        if (!w->BtnPrior->isEnabled())
            w->btnLastClick();
        QElapsedTimer t;
        t.start();
        w->btnPriorClick();
        QCoreApplication::processEvents();
        const double ms = msSince(t);
        st.SetIterationTime(ms / 1000);
        program += ms;
        // The least work: the order before by key, its lines, customer and vehicles, and its lines shown in a
        // plain window that stays open, as the screens' least work shows theirs.
        QList<QStringList> lines;
        const qint64 shown = w->qryWX->value(QStringLiteral("ID")).toLongLong();
        const double read = leastOrder(
            QStringLiteral("SELECT * FROM WX WHERE ID<? ORDER BY ID DESC LIMIT 1"), { shown + 1 }, &lines);
        statements += read;
        raw += read + plainRefresh(lines);
    }
    // The statements alone, for comparison.
    st.counters["raw_statements_ms"] = perIteration(st, statements);
    if (noMessages(st))
        report(st, QStringLiteral("Order editor: previous order"), program, raw,
            QStringLiteral("< 50 ms, ≤ 3× least work"), 50, 3);
}

void orderSave(benchmark::State& st)
{
    TfrmWX* w = orderEditor();
    // Five parts: each line takes stock out.
    const QStringList items = rawColumn(QStringLiteral("SELECT XMBH FROM XM WHERE XMLX='配件' ORDER BY ID LIMIT 5"));
    const QStringList people = rawColumn(QStringLiteral("SELECT YGBH FROM YG ORDER BY ID LIMIT 1"));
    // Enough on the shelf for every iteration, booked as a stocktake would, so no save stops to ask.
    for (const QString& item : items) {
        const qint64 onHand = rawValue(QStringLiteral("SELECT COALESCE(KCSL,0) FROM XM WHERE XMBH=?"), { item }).toLongLong();
        if (!g_serverUrl.isEmpty()) // the program's shelf is on the server
            ExecSql(QStringLiteral("UPDATE XM SET KCSL=? WHERE XMBH=?"), { onHand + 100000, item });
        rawWrite({ { QStringLiteral("UPDATE XM SET KCSL=? WHERE XMBH=?"), { onHand + 100000, item } },
            { QStringLiteral("INSERT INTO KCLS (XMBH, LSRQ, LSSJ, LX, DJBH, DJID, SL, QCSL, QMSL, DJ) VALUES (?, ?, ?, "
                             "'5', 'PD_bench', 0, 100000, ?, ?, NULL)"),
                { item, DateText(g_today), DateText(g_today) + QStringLiteral(" 07:00:00"), onHand, onHand + 100000 } } });
    }
    double program = 0, raw = 0, statements = 0;
    int n = 0;
    for (auto _ : st) {
        ++n;
        // 新增, a customer and five lines, as the grid enters them; then 保存 is measured.
        w->btnAddClick();
        DataSet* header = w->qryWX;
        DataSet* lines = w->qryWXL;
        header->setValue(QStringLiteral("KHBH"), QStringLiteral("00001"));
        header->setValue(QStringLiteral("CLBH"), QStringLiteral("00001"));
        Money total;
        for (int i = 0; i < 5; ++i) {
            lines->append();
            lines->setValue(QStringLiteral("XMBH"), items.value(i));
            lines->setValue(QStringLiteral("SL"), Quantity::fromUnits(1 + i).toVariant());
            lines->setValue(QStringLiteral("DJ"), Money::fromUnits(50).toVariant());
            lines->setValue(QStringLiteral("FWRY"), people.value(0));
            lines->post();
            total += Money::fromUnits(50 * (1 + i));
        }
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        w->btnSaveClick();
        QCoreApplication::processEvents();
        const double ms = msSince(t);
        if (header->isEditing()) {
            st.SkipWithError(qPrintable(QStringLiteral("not saved: ") + g_sink.take().join(QLatin1Char(' '))));
            return;
        }
        st.SetIterationTime(ms / 1000);
        program += ms;

        // The same writes straight to SQLite, on a day of its own so the numbering is not disturbed: the
        // header, and for each part line its stock read, taken out, booked in the ledger, and the line
        // written with its cost.
        const QString rawNo = QStringLiteral("WX_20991231%1").arg(n, 4, 10, QLatin1Char('0'));
        const QString when = QStringLiteral("2099-12-31 10:00:00");
        std::vector<std::pair<QString, QVariantList>> writes {
            { QStringLiteral(
                  "INSERT INTO WX (ZDBH, ZDSJ, ZDRQ, KHBH, CLBH, BZ, HJJE, SKZT) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                { rawNo, when, QStringLiteral("2099-12-31"), QStringLiteral("00001"), QStringLiteral("00001"),
                    QVariant(), total.toVariant(), OrderStatus::Uncollected } }
        };
        for (int i = 0; i < 5; ++i) {
            const QString item = items.value(i);
            const qint64 onHand = rawValue(QStringLiteral("SELECT KCSL FROM XM WHERE XMBH=?"), { item }).toLongLong();
            const QVariant cost = rawValue(QStringLiteral("SELECT CBJ FROM XM WHERE XMBH=?"), { item });
            writes.push_back({ QStringLiteral("SELECT KCSL, CBJ, XMLX FROM XM WHERE XMBH=?"), { item } });
            writes.push_back({ QStringLiteral("UPDATE XM SET KCSL=? WHERE XMBH=?"), { onHand - (1 + i), item } });
            writes.push_back({ QStringLiteral("INSERT INTO KCLS (XMBH, LSRQ, LSSJ, LX, DJBH, DJID, SL, QCSL, QMSL, DJ) "
                                              "VALUES (?, ?, ?, '3', ?, 0, ?, ?, ?, ?)"),
                { item, when.left(10), when, rawNo, -(1 + i), onHand, onHand - (1 + i), cost } });
            writes.push_back(
                { QStringLiteral("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE, ZKL, FWRY, BZ, CBJ) VALUES (?, ?, ?, ?, "
                                 "?, ?, ?, ?, ?)"),
                    { rawNo, item, Quantity::fromUnits(1 + i).toVariant(), Money::fromUnits(50).toVariant(), Money::fromUnits(50 * (1 + i)).toVariant(),
                        QVariant(), people.value(0), QVariant(), cost } });
        }
        const double written = rawWrite(writes);
        statements += written;
        // And the saved lines shown in the plain window that stays open, as for 上条: the program's window too
        // shows the order as saved before the measurement ends.
        QList<QStringList> shown;
        for (int i = 0; i < 5; ++i)
            shown << QStringList { items.value(i), QString::number(1 + i), QStringLiteral("50.00"),
                QString::number(50 * (1 + i)) + QStringLiteral(".00"), people.value(0) };
        raw += written + plainRefresh(shown);
    }
    // The statements alone, for comparison.
    st.counters["raw_statements_ms"] = perIteration(st, statements);
    if (noMessages(st))
        report(st, QStringLiteral("Order editor: save an order with five part lines"), program, raw,
            QStringLiteral("< 20 ms, ≤ 3× least work"), 20, 3);
}

// An order saved again after one part line's quantity changed: the stock moves by the difference, the
// line and the header's total are rewritten, and the shares of lines that went are looked for.
void orderSaveEdited(benchmark::State& st)
{
    TfrmWX* w = orderEditor();
    const QString item = rawValue(QStringLiteral("SELECT XMBH FROM XM WHERE XMLX='配件' ORDER BY ID LIMIT 1")).toString();
    const QString person = rawValue(QStringLiteral("SELECT YGBH FROM YG ORDER BY ID LIMIT 1")).toString();
    const qint64 onHand = rawValue(QStringLiteral("SELECT COALESCE(KCSL,0) FROM XM WHERE XMBH=?"), { item }).toLongLong();
    if (!g_serverUrl.isEmpty())
        ExecSql(QStringLiteral("UPDATE XM SET KCSL=? WHERE XMBH=?"), { onHand + 100000, item });
    // The order being edited, made as the desk makes one; and its raw twin on a day of its own.
    const QString rawNo = QStringLiteral("WX_209912300001");
    const QString when = QStringLiteral("2099-12-30 10:00:00");
    rawWrite({ { QStringLiteral("UPDATE XM SET KCSL=? WHERE XMBH=?"), { onHand + 100000, item } },
        { QStringLiteral("INSERT INTO WX (ZDBH, ZDSJ, ZDRQ, KHBH, CLBH, HJJE, SKZT) VALUES (?, ?, ?, '00001', '00001', ?, ?)"),
            { rawNo, when, when.left(10), Money::fromUnits(50).toVariant(), OrderStatus::Uncollected } },
        { QStringLiteral("INSERT INTO WXL (ZDBH, XMBH, SL, DJ, JE, FWRY) VALUES (?, ?, ?, ?, ?, ?)"),
            { rawNo, item, Quantity::fromUnits(1).toVariant(), Money::fromUnits(50).toVariant(),
                Money::fromUnits(50).toVariant(), person } } });
    const qint64 rawLine = rawValue(QStringLiteral("SELECT ID FROM WXL WHERE ZDBH=?"), { rawNo }).toLongLong();
    w->btnAddClick();
    w->qryWX->setValue(QStringLiteral("KHBH"), QStringLiteral("00001"));
    w->qryWX->setValue(QStringLiteral("CLBH"), QStringLiteral("00001"));
    w->qryWXL->append();
    w->qryWXL->setValue(QStringLiteral("XMBH"), item);
    w->qryWXL->setValue(QStringLiteral("SL"), Quantity::fromUnits(1).toVariant());
    w->qryWXL->setValue(QStringLiteral("DJ"), Money::fromUnits(50).toVariant());
    w->qryWXL->setValue(QStringLiteral("FWRY"), person);
    w->qryWXL->post();
    w->btnSaveClick();
    QCoreApplication::processEvents();
    if (w->qryWX->isEditing()) {
        st.SkipWithError(qPrintable(QStringLiteral("not saved: ") + g_sink.take().join(QLatin1Char(' '))));
        return;
    }
    double program = 0, raw = 0;
    int n = 0;
    for (auto _ : st) {
        ++n;
        const int before = 1 + (n + 1) % 2, after = 1 + n % 2; // 1 -> 2 -> 1 ...
        w->btnEditClick();
        w->qryWXL->first();
        w->qryWXL->edit();
        w->qryWXL->setValue(QStringLiteral("SL"), Quantity::fromUnits(after).toVariant());
        w->qryWXL->post();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        w->btnSaveClick();
        QCoreApplication::processEvents();
        const double ms = msSince(t);
        if (w->qryWX->isEditing()) {
            st.SkipWithError(qPrintable(QStringLiteral("not saved: ") + g_sink.take().join(QLatin1Char(' '))));
            return;
        }
        st.SetIterationTime(ms / 1000);
        program += ms;

        // The same change straight to SQLite on the twin: the part's stock by the difference with its
        // ledger row, the line, the header's total.
        const qint64 shelf = rawValue(QStringLiteral("SELECT KCSL FROM XM WHERE XMBH=?"), { item }).toLongLong();
        const qint64 moved = after - before;
        const QVariant cost = rawValue(QStringLiteral("SELECT CBJ FROM XM WHERE XMBH=?"), { item });
        const double written = rawWrite({ { QStringLiteral("SELECT KCSL, CBJ, XMLX FROM XM WHERE XMBH=?"), { item } },
            { QStringLiteral("UPDATE XM SET KCSL=? WHERE XMBH=?"), { shelf - moved, item } },
            { QStringLiteral("INSERT INTO KCLS (XMBH, LSRQ, LSSJ, LX, DJBH, DJID, SL, QCSL, QMSL, DJ) "
                             "VALUES (?, ?, ?, '3', ?, ?, ?, ?, ?, ?)"),
                { item, when.left(10), when, rawNo, rawLine, -moved, shelf, shelf - moved, cost } },
            { QStringLiteral("UPDATE WXL SET SL=?, JE=? WHERE ID=?"),
                { Quantity::fromUnits(after).toVariant(), Money::fromUnits(50 * after).toVariant(), rawLine } },
            { QStringLiteral("UPDATE WX SET HJJE=? WHERE ZDBH=?"), { Money::fromUnits(50 * after).toVariant(), rawNo } } });
        raw += written
            + plainRefresh({ QStringList { item, QString::number(after), QStringLiteral("50.00"),
                QString::number(50 * after) + QStringLiteral(".00"), person } });
    }
    if (noMessages(st))
        report(st, QStringLiteral("Order editor: save an edited order, one line's quantity changed"), program, raw,
            QStringLiteral("< 20 ms, ≤ 3× least work"), 20, 3);
}

// 套餐 at the desk: a package of ten items added to a new order, each line as if typed, then priced.
void orderAddPackage(benchmark::State& st)
{
    TfrmWX* w = orderEditor();
    const QStringList items = rawColumn(QStringLiteral("SELECT XMBH FROM XM ORDER BY ID LIMIT 10"));
    ExecSql(QStringLiteral("DELETE FROM TCL WHERE TCBH='BENCHTC'"));
    ExecSql(QStringLiteral("DELETE FROM TC WHERE TCBH='BENCHTC'"));
    ExecSql(QStringLiteral("INSERT INTO TC (TCBH, TCMC, JGFS, TCJ) VALUES ('BENCHTC', '基准套餐', '套餐价', ?)"),
        { Money::fromUnits(500).toVariant() });
    for (const QString& item : items)
        ExecSql(QStringLiteral("INSERT INTO TCL (TCBH, XMBH, SL) VALUES ('BENCHTC', ?, 100)"), { item });
    MasterData::Package package;
    QString error;
    if (!MasterData::readPackage(QStringLiteral("BENCHTC"), &package, &error) || package.lines.size() != 10) {
        st.SkipWithError("no package of ten items");
        return;
    }
    double program = 0;
    for (auto _ : st) {
        w->btnAddClick();
        w->qryWX->setValue(QStringLiteral("KHBH"), QStringLiteral("00001"));
        w->qryWX->setValue(QStringLiteral("CLBH"), QStringLiteral("00001"));
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        const bool added = w->addPackage(package);
        QCoreApplication::processEvents();
        const double ms = msSince(t);
        const int lines = w->qryWXL->rowCount();
        w->btnCancelClick();
        if (!added || lines != 10) {
            st.SkipWithError(qPrintable(QStringLiteral("not added: ") + g_sink.take().join(QLatin1Char(' '))));
            return;
        }
        st.SetIterationTime(ms / 1000);
        program += ms;
    }
    ExecSql(QStringLiteral("DELETE FROM TCL WHERE TCBH='BENCHTC'"));
    ExecSql(QStringLiteral("DELETE FROM TC WHERE TCBH='BENCHTC'"));
    if (noMessages(st))
        report(st, QStringLiteral("Order editor: add a ten-item package"), program, -1, QStringLiteral("< 30 ms"), 30, 0);
}

// The receivables browser, opened once for every search measured.
TfrmSKGL* g_skgl = nullptr;

void receivablesOpen(benchmark::State& st)
{
    screenOpen<TfrmSKGL>(st, QStringLiteral("Receivables browser: open (default search)"),
        QStringLiteral("< 50 ms, ≤ 1.5× raw"), 50, 1.5);
}

// The filters as the screen opens with them.
void defaultFilter(TfrmSKGL* w)
{
    w->cbbSKZT->setCurrentIndex(0);
    w->chWX->setChecked(true);
    w->dtBegin->setDate(g_today.addDays(-7));
    w->dtEnd->setDate(g_today);
    w->dtKHMC->clear();
    w->dtCPHM->clear();
}

void receivablesSearch(
    benchmark::State& st, const QString& name, const std::function<void(TfrmSKGL*)>& filter, double limitMs)
{
    if (!g_skgl) {
        g_skgl = new TfrmSKGL(*g_dm);
        g_skgl->show();
        (void)QTest::qWaitForWindowExposed(g_skgl);
    }
    TfrmSKGL* w = g_skgl;
    defaultFilter(w);
    filter(w);
    double program = 0, raw = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        w->btnSSClick();
        QCoreApplication::processEvents();
        const double ms = msSince(t);
        st.SetIterationTime(ms / 1000);
        program += ms;
        // The least work: the rows in view and the count and sums, as the totals table or a count has them.
        Receivables::Filter f;
        f.status = w->cbbSKZT->currentIndex();
        f.byDate = w->chWX->isChecked();
        f.begin = w->dtBegin->date();
        f.end = w->dtEnd->date();
        f.name = w->dtKHMC->text();
        f.plate = w->dtCPHM->text();
        const Receivables::Statement list = Receivables::listStatement(f);
        const Receivables::Statement totals = Receivables::totalsStatement(f);
        raw += leastList(list.sql + QStringLiteral(" LIMIT %1").arg(VisibleRows), list.params, totals.sql, totals.params);
    }
    st.counters["rows"] = w->qryWX->rowCount();
    if (noMessages(st))
        report(st, name, program, raw, QStringLiteral("< %1 ms, ≤ 3× least work").arg(limitMs), limitMs, 3);
}

void collection(benchmark::State& st)
{
    if (g_skgl)
        defaultFilter(g_skgl);
    const QStringList open = rawColumn(QStringLiteral("SELECT ZDBH FROM WX WHERE SKZT='1' ORDER BY ID LIMIT 400"));
    double program = 0, raw = 0, endToEnd = 0;
    int used = 0;
    for (auto _ : st) {
        const QString zdbh = open.value(used++);
        const Money total = Money::fromVariant(rawValue(QStringLiteral("SELECT HJJE FROM WX WHERE ZDBH=?"), { zdbh }));
        const Money paid = Money::fromRaw(total.raw() / 2);
        Receivables::Collection c { zdbh, total, Money(), paid, QStringLiteral("00001") };
        QElapsedTimer t;
        t.start();
        if (!Receivables::collect(c)) {
            st.SkipWithError("collection failed");
            return;
        }
        const double ms = msSince(t);
        if (g_skgl)
            g_skgl->btnSSClick();
        endToEnd += msSince(t);
        st.SetIterationTime(ms / 1000);
        program += ms;
        // Raw: the receipt number, the order's update and the receipt, committed.
        const QString other = open.value(open.size() - used);
        raw += rawRun(
                   QStringLiteral("SELECT SKBH FROM SK WHERE SKRQ=? AND substr(SKBH,1,11)=? AND length(SKBH)=15 ORDER "
                                  "BY ID DESC LIMIT 1"),
                   { QStringLiteral("2099-12-31"), QStringLiteral("SK_20991231") })
            + rawWrite({ { QStringLiteral("UPDATE WX SET YSJE=?, YHJE=?, SSJE=?, QKJE=?, SKZT=? WHERE ZDBH=?"),
                             { total.toVariant(), qlonglong(0), paid.toVariant(), (total - paid).toVariant(),
                                 OrderStatus::Owing, other } },
                { QStringLiteral("INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, FKBH, SKLB, SKSJ, SKRBH, BZ) VALUES (?, "
                                 "?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    { QStringLiteral("SK_20991231%1").arg(used, 4, 10, QLatin1Char('0')), QStringLiteral("2099-12-31"),
                        other, paid.toVariant(), (total - paid).toVariant(), QStringLiteral("00001"),
                        ReceiptKind::Collection, QStringLiteral("2099-12-31 10:00:00"), QString(),
                        QStringLiteral("现金:1;欠款:1") } } });
    }
    if (!noMessages(st))
        return;
    report(st, QStringLiteral("Collection (write)"), program, raw, QStringLiteral("< 20 ms"), 20, 0);
    Row& e = row(QStringLiteral("Collection, with the list searched again"));
    e.program = endToEnd / double(st.iterations());
    e.target = QStringLiteral("(for information)");
}

void repayment(benchmark::State& st)
{
    if (g_skgl)
        defaultFilter(g_skgl);
    const QStringList owing = rawColumn(QStringLiteral("SELECT ZDBH FROM WX WHERE SKZT='2' ORDER BY ID LIMIT 400"));
    double program = 0, raw = 0, endToEnd = 0;
    int used = 0;
    for (auto _ : st) {
        const QString zdbh = owing.value(used++);
        const Money debt = Money::fromVariant(rawValue(QStringLiteral("SELECT QKJE FROM WX WHERE ZDBH=?"), { zdbh }));
        const Money now = Money::fromRaw(debt.raw() / 2);
        Receivables::Repayment r { zdbh, debt, now, Money(), QStringLiteral("00001") };
        QElapsedTimer t;
        t.start();
        if (!Receivables::repay(r)) {
            st.SkipWithError("repayment failed");
            return;
        }
        const double ms = msSince(t);
        if (g_skgl)
            g_skgl->btnSSClick();
        endToEnd += msSince(t);
        st.SetIterationTime(ms / 1000);
        program += ms;
        const QString other = owing.value(owing.size() - used);
        raw += rawRun(
                   QStringLiteral("SELECT SKBH FROM SK WHERE SKRQ=? AND substr(SKBH,1,11)=? AND length(SKBH)=15 ORDER "
                                  "BY ID DESC LIMIT 1"),
                   { QStringLiteral("2099-12-31"), QStringLiteral("HK_20991231") })
            + rawWrite(
                { { QStringLiteral("INSERT INTO SK (SKBH, SKRQ, YDBH, SK, QK, HZ, FKBH, SKSJ, SKLB, SKRBH, BZ) VALUES "
                                   "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      { QStringLiteral("HK_20991231%1").arg(used, 4, 10, QLatin1Char('0')),
                          QStringLiteral("2099-12-31"), other, now.toVariant(), (debt - now).toVariant(), qlonglong(0),
                          QStringLiteral("00001"), QStringLiteral("2099-12-31 10:00:00"), ReceiptKind::Repayment,
                          QString(), QStringLiteral("现金:1;坏账:0") } },
                    { QStringLiteral("UPDATE WX SET HZJE=COALESCE(HZJE,0)+?, SSJE=COALESCE(SSJE,0)+?, "
                                     "QKJE=COALESCE(QKJE,0)-?-? WHERE ZDBH=?"),
                        { qlonglong(0), now.toVariant(), now.toVariant(), qlonglong(0), other } },
                    { QStringLiteral("SELECT YSJE, SSJE, HZJE FROM WX WHERE ZDBH=?"), { other } } });
    }
    if (!noMessages(st))
        return;
    report(st, QStringLiteral("Repayment (write)"), program, raw, QStringLiteral("< 20 ms"), 20, 0);
    Row& e = row(QStringLiteral("Repayment, with the list searched again"));
    e.program = endToEnd / double(st.iterations());
    e.target = QStringLiteral("(for information)");
}

void numbering(benchmark::State& st, const QString& name, const std::function<QString()>& fn, const QString& rawSql,
    const QVariantList& rawParams)
{
    double program = 0, raw = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        const QString v = fn();
        const double ms = msSince(t);
        benchmark::DoNotOptimize(v);
        st.SetIterationTime(ms / 1000);
        program += ms;
        raw += rawRun(rawSql, rawParams);
    }
    if (noMessages(st))
        report(st, name, program, raw, QStringLiteral("< 50 ms"), 50, 0);
}

// ---- Reminders ---------------------------------------------------------------------------------

// The due list, opened once for every search measured on it.
TfrmTX* g_tx = nullptr;

// The least a hand-written program does for the first screen of the same list: the keys in due order,
// then the shown rows by key. Reads the keys itself, so it needs no help from the screen.
double dueListRaw(TfrmTX* w)
{
    const QString sql = w->qryTX->sql();
    const int from = int(sql.indexOf(QStringLiteral("FROM CL AS C WHERE ")));
    const int order = int(sql.lastIndexOf(QStringLiteral(" ORDER BY ")));
    const QString where = sql.mid(from, order - from);
    const QString list = sql.mid(7, from - 7);
    const int listParams = int(list.count(QLatin1Char('?')));
    const QVariantList params = w->qryTX->params();
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* stmt = nullptr;
    const QByteArray keySql = (QStringLiteral("SELECT C.ID ") + where + sql.mid(order)).toUtf8();
    QVariantList firstKeys;
    if (sqlite3_prepare_v2(g_raw, keySql.constData(), int(keySql.size()), &stmt, nullptr) == SQLITE_OK) {
        for (int i = listParams; i < params.size(); ++i)
            bindRaw(stmt, i - listParams + 1, params.at(i));
        while (sqlite3_step(stmt) == SQLITE_ROW)
            if (firstKeys.size() < DataSet::PageSize)
                firstKeys << qlonglong(sqlite3_column_int64(stmt, 0));
    }
    sqlite3_finalize(stmt);
    const double keysMs = msSince(t);
    QStringList marks;
    for (int i = 0; i < firstKeys.size(); ++i)
        marks << QStringLiteral("?");
    const QVariantList pageParams = params.mid(0, listParams) + firstKeys;
    return keysMs
        + rawRun(QStringLiteral("SELECT ") + list + QStringLiteral("FROM CL AS C WHERE C.ID IN (")
                + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
            pageParams);
}

void dueListSearch(benchmark::State& st, const QString& name, const std::function<void(TfrmTX*)>& filter)
{
    if (!g_tx) {
        g_tx = new TfrmTX;
        g_tx->show();
        (void)QTest::qWaitForWindowExposed(g_tx);
    }
    TfrmTX* w = g_tx;
    w->cbbLX->blockSignals(true);
    w->chkDLX->blockSignals(true);
    w->cbbLX->setCurrentIndex(0);
    w->spnTS->setValue(30);
    w->chkDLX->setChecked(false);
    w->edtSS->clear();
    filter(w);
    w->cbbLX->blockSignals(false);
    w->chkDLX->blockSignals(false);
    double program = 0, raw = 0, cpu = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        const double c0 = cpuMs();
        w->btnSSClick();
        QCoreApplication::processEvents();
        cpu += cpuMs() - c0;
        const double ms = msSince(t);
        st.SetIterationTime(ms / 1000);
        program += ms;
        raw += dueListRaw(w);
    }
    st.counters["rows"] = w->qryTX->rowCount();
    st.counters["cpu_ms"] = perIteration(st, cpu);
    if (noMessages(st))
        report(st, name, program, raw, QStringLiteral("< 100 ms"), 100, 0);
}

// The vehicle with the most orders among the first thousand, and an ordinary one.
QPair<QString, QString> busyVehicle()
{
    const QString clbh = rawValue(QStringLiteral("SELECT CLBH FROM WX WHERE CLBH IN (SELECT CLBH FROM CL WHERE ID <= "
                                                 "1000) GROUP BY CLBH ORDER BY COUNT(*) DESC "
                                                 "LIMIT 1"))
                             .toString();
    return { rawValue(QStringLiteral("SELECT KHBH FROM CL WHERE CLBH=?"), { clbh }).toString(), clbh };
}

void vehicleHistory(benchmark::State& st)
{
    const auto [khbh, clbh] = busyVehicle();
    double program = 0, raw = 0;
    double cpu = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        const double c0 = cpuMs();
        auto* w = new TfrmCLLS(khbh, clbh);
        w->show();
        (void)QTest::qWaitForWindowExposed(w);
        QCoreApplication::processEvents();
        cpu += cpuMs() - c0;
        const double ms = msSince(t);
        st.SetIterationTime(ms / 1000);
        program += ms;
        raw += rawOfDataSets(w);
        st.counters["orders"] = w->qryLS->rowCount();
        delete w;
    }
    st.counters["cpu_ms"] = perIteration(st, cpu);
    if (noMessages(st))
        report(st, QStringLiteral("Vehicle history: open (the busiest vehicle, its orders and lines)"), program, raw,
            QStringLiteral("< 100 ms"), 100, 0);
}

void allDatesPeak(benchmark::State& st)
{
    for (auto _ : st) {
        double wall;
        QStringList f;
        if (!runProbe(QStringLiteral("all-dates"), &wall, &f)) {
            st.SkipWithError("probe failed");
            return;
        }
        st.SetIterationTime(f.value(0).toDouble() / 1000);
        st.counters["peak_MB"] = f.value(1).toDouble();
        row(QStringLiteral("Receivables browser: all dates")).peak = f.value(1).toDouble();
    }
}

// ---- Searching as the front desk types ---------------------------------------------------------

// What a clerk types for a customer, key by key: name, pinyin in small letters, the phone's last
// digits, a plate without its province, the code.
QStringList customerKeystrokes()
{
    const QString id = QStringLiteral("4321");
    const QString name = rawValue(QStringLiteral("SELECT KHMC FROM KH WHERE ID=?"), { id }).toString();
    const QString pinyin = rawValue(QStringLiteral("SELECT PYJM FROM KH WHERE ID=?"), { id }).toString().toLower();
    const QString phone = rawValue(QStringLiteral("SELECT DH FROM KH WHERE ID=?"), { id }).toString();
    const QString plate
        = rawValue(QStringLiteral("SELECT CPHM FROM CL WHERE KHBH=(SELECT KHBH FROM KH WHERE ID=?)"), { id })
              .toString()
              .mid(1);
    const QString code = rawValue(QStringLiteral("SELECT KHBH FROM KH WHERE ID=?"), { id }).toString();
    QStringList out;
    for (const QString& whole : { name.left(4), pinyin.left(4), phone.right(4), plate.left(5), code })
        for (int n = 1; n <= whole.size(); ++n)
            out << whole.left(n);
    return out;
}

void customerBoxKeystroke(benchmark::State& st)
{
    TfrmWX* w = orderEditor();
    w->btnAddClick();
    const QStringList typed = customerKeystrokes();
    double program = 0, raw = 0, worst = 0;
    int i = 0;
    for (auto _ : st) {
        const QString t = typed.at(i++ % typed.size());
        QElapsedTimer timer;
        timer.start();
        w->cbbKHBH->search(t);
        QCoreApplication::processEvents();
        const double ms = msSince(timer);
        st.SetIterationTime(ms / 1000);
        program += ms;
        worst = qMax(worst, ms);
        // The least SQL for the answer once the search rows are held in memory, as the program holds them: the
        // count of changes, the customers shown, then their vehicles.
        QVariantList shown;
        QStringList shownMarks;
        for (const MasterData::CustomerHit& h : w->cbbKHBH->hits()) {
            shown << h.khbh;
            shownMarks << QStringLiteral("?");
        }
        raw += rawRun(QStringLiteral("SELECT BB, SC, BS FROM SSBB"));
        if (!shown.isEmpty())
            raw += rawRun(QStringLiteral("SELECT KHBH, KHMC, DH, LXR FROM KH WHERE KHBH IN (%1)").arg(shownMarks.join(',')),
                shown);
        QVariantList codes;
        QStringList marks;
        for (const MasterData::CustomerHit& h : w->cbbKHBH->hits()) {
            codes << h.khbh;
            marks << QStringLiteral("?");
        }
        if (!codes.isEmpty())
            raw += rawRun(
                QStringLiteral("SELECT KHBH, CLBH, CPHM FROM CL WHERE KHBH IN (%1) ORDER BY ID").arg(marks.join(',')),
                codes);
    }
    w->cbbKHBH->hideList();
    w->btnCancelClick();
    st.counters["worst_ms"] = worst;
    if (noMessages(st))
        report(st, QStringLiteral("Order editor: a keystroke in the customer box (name, pinyin, phone, plate, code)"),
            program, raw, QStringLiteral("< 5 ms"), 5, 0);
}

// The search alone, without the box's list: what the logic costs of a keystroke.
void customerSearchLogic(benchmark::State& st)
{
    const QStringList typed = customerKeystrokes();
    double program = 0, worst = 0;
    int i = 0;
    QList<MasterData::CustomerHit> hits;
    MasterData::FindCustomers(typed.first(), &hits); // the search rows are read into memory once
    for (auto _ : st) {
        const QString t = typed.at(i++ % typed.size());
        QElapsedTimer timer;
        timer.start();
        MasterData::FindCustomers(t, &hits);
        const double ms = msSince(timer);
        st.SetIterationTime(ms / 1000);
        program += ms;
        worst = qMax(worst, ms);
    }
    st.counters["worst_ms"] = worst;
    report(st, QStringLiteral("Customer search: a keystroke's search alone (the box's list not shown)"), program, 0,
        QStringLiteral("< 5 ms"), 5, 0);
}

void plateBoxKeystroke(benchmark::State& st)
{
    TfrmWX* w = orderEditor();
    w->btnAddClick(); // a new order: plates of every customer
    const QString plate = rawValue(QStringLiteral("SELECT CPHM FROM CL WHERE ID=7777")).toString();
    QStringList typed;
    for (int n = 1; n <= plate.size(); ++n)
        typed << plate.mid(1, n); // without the province
    double program = 0, raw = 0, worst = 0;
    int i = 0;
    for (auto _ : st) {
        const QString t = typed.at(i++ % typed.size());
        QElapsedTimer timer;
        timer.start();
        w->cbbCLBH->search(t);
        QCoreApplication::processEvents();
        const double ms = msSince(timer);
        st.SetIterationTime(ms / 1000);
        program += ms;
        worst = qMax(worst, ms);
        const QString like = LikeContains(SearchText(t));
        raw += rawRun(
            QStringLiteral("SELECT C.KHBH, C.CLBH, C.CPHM, (SELECT KHMC FROM KH WHERE KH.KHBH=C.KHBH) FROM CL C "
                           "WHERE C.CPHM LIKE ? ESCAPE '\\' ORDER BY CASE WHEN C.CPHM LIKE ? ESCAPE '\\' THEN "
                           "0 ELSE 1 END, C.CPHM, C.ID LIMIT ?"),
            { like, like.mid(1), MasterData::SearchLimit });
    }
    w->cbbCLBH->hideList();
    w->btnCancelClick();
    st.counters["worst_ms"] = worst;
    if (noMessages(st))
        report(st, QStringLiteral("Order editor: a keystroke in the plate box of a new order"), program, raw,
            QStringLiteral("< 50 ms, < 3x raw"), 50, 3);
}

void finderKeystroke(benchmark::State& st)
{
    TfrmWX* w = orderEditor();
    auto* f = new TfrmWXCZ(w);
    f->show();
    (void)QTest::qWaitForWindowExposed(f);
    QStringList typed = customerKeystrokes();
    const QString number = rawValue(QStringLiteral("SELECT ZDBH FROM WX WHERE ID=123456")).toString();
    for (int n = 4; n <= number.size(); n += 2)
        typed << number.left(n);
    double program = 0, raw = 0, worst = 0;
    int i = 0;
    for (auto _ : st) {
        const QString t = typed.at(i++ % typed.size());
        QElapsedTimer timer;
        timer.start();
        f->edtCZ->setText(t);
        QCoreApplication::processEvents();
        const double ms = msSince(timer);
        st.SetIterationTime(ms / 1000);
        program += ms;
        worst = qMax(worst, ms);
        // With the search rows held in memory as the program holds them: the count of changes, the vehicles
        // of the few customers a plate matches, then the orders.
        raw += rawRun(QStringLiteral("SELECT BB, SC, BS FROM SSBB"));
        QStringList named, plated;
        MasterData::CustomersLike(t, 501, &named, &plated);
        if (!plated.isEmpty() && plated.size() <= 500) {
            QVariantList params(plated.begin(), plated.end());
            params << LikeContains(SearchText(t));
            raw += rawRun(QStringLiteral("SELECT KHBH, CLBH FROM CL WHERE KHBH IN (%1) AND CPHM LIKE ? ESCAPE '\\'")
                              .arg(QStringList(plated.size(), QStringLiteral("?")).join(',')),
                params);
        }
        if (f->qryCZ->isActive())
            raw += rawRun(f->qryCZ->sql(), f->qryCZ->params());
    }
    delete f;
    st.counters["worst_ms"] = worst;
    if (noMessages(st))
        report(st, QStringLiteral("Order finder: a keystroke (number, plate, name, pinyin, phone)"), program, raw,
            QStringLiteral("< 5 ms"), 5, 0);
}

// ---- Reports and export ------------------------------------------------------------------------

// The least a hand-written program reads for the takings of a range: the order and receipt totals by
// day, the distinct vehicles per period, and the range's vehicles stepped through the (CLBH, ZDRQ) index.
// The least work for the takings of a range: the kept totals of its days (or months), the vehicles of each
// day from the orders' (ZDRQ, CLBH) index or of each month from the kept counts, the range's vehicles as
// those whose last order falls in it (the range ends with the newest order), and the receipts' totals.
double rawTakings(const QDate& from, const QDate& to, const QString& key)
{
    const QVariantList range { DateText(from), DateText(to) };
    const bool byMonth = key != QLatin1String("ZDRQ");
    return rawRun(QStringLiteral("SELECT %1, SUM(N), SUM(HJJE), SUM(YHJE) FROM WXTJ WHERE ZDRQ>=? AND ZDRQ<=? GROUP BY 1")
                      .arg(key),
               range)
        + (byMonth ? rawRun(QStringLiteral("SELECT QJ, CLS FROM CLTJ WHERE QJ>=? AND QJ<=? AND length(QJ)=7"),
                         { range.at(0).toString().left(7), range.at(1).toString().left(7) })
                   : rawRun(QStringLiteral("SELECT ZDRQ, COUNT(DISTINCT CLBH) FROM WX WHERE ZDRQ>=? AND ZDRQ<=? AND "
                                           "CLBH<>'' GROUP BY 1"),
                         range))
        + rawRun(QStringLiteral("SELECT COUNT(*) FROM CLFW WHERE ZJRQ>=?"), { range.at(0) })
        + rawRun(QStringLiteral("SELECT %1, FKBH, SKLB, SUM(SK), SUM(QK), SUM(HZ) FROM SKTJ "
                                "WHERE SKRQ>=? AND SKRQ<=? GROUP BY 1, 2, 3")
                     .arg(QString(key).replace(QStringLiteral("ZDRQ"), QStringLiteral("SKRQ"))),
            range);
}

void takingsOpen(benchmark::State& st)
{
    double program = 0, raw = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        auto* w = new TfrmYYBB;
        w->show();
        (void)QTest::qWaitForWindowExposed(w);
        QCoreApplication::processEvents();
        const double ms = msSince(t);
        st.SetIterationTime(ms / 1000);
        program += ms;
        raw += rawTakings(QDate(g_today.year(), g_today.month(), 1), g_today, QStringLiteral("ZDRQ"));
        delete w;
    }
    if (noMessages(st))
        report(st, QStringLiteral("营业报表: open (this month by day, with chart)"), program, raw,
            QStringLiteral("< 1 s"), 1000, 0);
}

void takingsByMonth(benchmark::State& st, int years)
{
    const QDate from(g_today.year() - years + 1, 1, 1);
    double program = 0, raw = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        Reports::Table table;
        QString error;
        Reports::takings(from, g_today, Reports::Period::Month, &table, &error);
        const double ms = msSince(t);
        st.SetIterationTime(ms / 1000);
        program += ms;
        raw += rawTakings(from, g_today, QStringLiteral("substr(ZDRQ,1,7)"));
    }
    report(st, QStringLiteral("营业报表: %1 year(s) by month").arg(years), program, raw, QStringLiteral("< 1 s"), 1000, 0);
}

void agingOpen(benchmark::State& st)
{
    double program = 0, raw = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        auto* w = new TfrmZLBB;
        w->show();
        (void)QTest::qWaitForWindowExposed(w);
        QCoreApplication::processEvents();
        const double ms = msSince(t);
        st.SetIterationTime(ms / 1000);
        program += ms;
        // The least work for the same answer: each customer's kept debt with its name, and the owing orders of the
        // last 90 days to split it by age.
        raw += rawRun(QStringLiteral("SELECT Q.KHBH, K.KHMC, K.DH, Q.DS, Q.QKJE, Q.ZZRQ FROM KHQK AS Q LEFT JOIN KH AS K "
                                     "ON K.KHBH=Q.KHBH WHERE Q.DS<>0 ORDER BY Q.QKJE DESC, Q.KHBH"))
            + rawRun(QStringLiteral("SELECT KHBH, ZDRQ, QKJE FROM WX WHERE SKZT='2' AND ZDRQ>=? AND QKJE<>0"),
                { DateText(g_today.addDays(-90)) });
        delete w;
    }
    if (noMessages(st))
        report(st, QStringLiteral("应收账龄: open (every customer's debt by age)"), program, raw, QStringLiteral("< 1 s"),
            1000, 0);
}

void chartRedraw(benchmark::State& st)
{
    auto* w = new TfrmYYBB;
    w->show();
    (void)QTest::qWaitForWindowExposed(w);
    double program = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        w->redrawChart();
        (void)w->chtYY->grab(); // painted, not only laid out
        const double ms = msSince(t);
        st.SetIterationTime(ms / 1000);
        program += ms;
    }
    delete w;
    report(st, QStringLiteral("营业报表: chart redraw (a month of bars)"), program, -1, QStringLiteral("< 100 ms"), 100, 0);
}

// Anonymous resident memory (the heap; not the database file the connection maps), MB.
double anonRssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// Every order of the shop from the receivables browser to .xlsx, against reading the same rows raw.
// Memory is the heap's growth while it runs, sampled as the export lets events through: the database
// file is mapped (mmap_size), so its pages read show in the resident size without being the program's.
void exportAllOrders(benchmark::State& st)
{
    auto* w = new TfrmSKGL(*g_dm);
    w->show();
    (void)QTest::qWaitForWindowExposed(w);
    w->chWX->setChecked(false);
    w->btnSSClick();
    const QString path = QDir::temp().filePath(QStringLiteral("varnel-bench-export.xlsx"));
    double program = 0, raw = 0;
    const double before = anonRssMb();
    double most = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&most] { most = std::max(most, anonRssMb()); });
    sampler.start(50);
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        QString error;
        if (GridExport::exportTo(w->cxGrid1, path, &error) != GridExport::Result::Done)
            st.SkipWithError(qPrintable(error));
        const double ms = msSince(t);
        st.SetIterationTime(ms / 1000);
        program += ms;
        raw += rawRun(w->qryWX->sql(), w->qryWX->params());
    }
    st.counters["rows"] = w->qryWX->rowCount();
    sampler.stop();
    most = std::max(most, anonRssMb());
    st.counters["heap_before_MB"] = before;
    st.counters["heap_growth_MB"] = most - before;
    Row& r = row(QStringLiteral("Export: every order to .xlsx"));
    r.peak = most;
    QFile::remove(path);
    delete w;
    report(st, QStringLiteral("Export: every order to .xlsx"), program, raw, QStringLiteral("< 60 s, flat memory"),
        60000, 0);
}

// The online backup of `from` in one step into the new file `to`, as one file (no WAL beside it).
void rawBackup(sqlite3* from, const QString& to)
{
    sqlite3* copy = nullptr;
    sqlite3_open(to.toUtf8().constData(), &copy);
    sqlite3_backup* b = sqlite3_backup_init(copy, "main", from, "main");
    sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    sqlite3_exec(copy, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(copy);
}

// 系统初始化 on the shop's copy, last of all (the orders are gone after it), against the least work for
// the same answer on a copy of its own, as a careful hand-written program does it: the online backup in
// one step into a single-file copy; a quick check of the file the copy was taken from, since the orders
// may go only once the pages they are kept in are known sound; in one transaction, every order table and
// both totals tables emptied at once (their per-row triggers dropped and made again, as the file must keep
// them; the freed pages not zeroed, which the VACUUM makes needless); VACUUM, and the log truncated, so
// that the space is back on the disk. The check is also reported apart (raw_check_ms), with the ratio
// against the least work without it.
void systemInit(benchmark::State& st)
{
    double program = 0, raw = 0, rawCheck = 0, programCpu = 0, rawCpu = 0;
    for (auto _ : st) {
        ExecSql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const QString copy = g_appDir + QStringLiteral("Data/raw-init.db");
        const QString bak = copy + QStringLiteral(".bak");
        QFile::remove(copy);
        QFile::remove(bak);
        if (!QFile::copy(dbFile(), copy)) {
            st.SkipWithError("cannot copy the shop");
            return;
        }
        settle(copy); // as the program's own copy was before it is measured
        // One backup of the copy, thrown away, before anything is timed: the first gigabytes a process
        // writes cost it several times what later ones do, and neither side is to be the one slowed.
        {
            sqlite3* from = nullptr;
            sqlite3_open_v2(copy.toUtf8().constData(), &from, SQLITE_OPEN_READONLY, nullptr);
            const QString waste = copy + QStringLiteral(".warm");
            rawBackup(from, waste);
            sqlite3_close(from);
            QFile::remove(waste);
            ::sync();
        }

        const qint64 before = QFileInfo(dbFile()).size();
        double cpu = cpuMs();
        QElapsedTimer t;
        t.start();
        const bool done = SystemInitialize();
        QCoreApplication::processEvents();
        const double ms = msSince(t);
        programCpu += cpuMs() - cpu;
        st.SetIterationTime(ms / 1000);
        program += ms;
        const QStringList said = g_sink.take();
        if (!done || said.isEmpty() || !said.last().startsWith(QStringLiteral("系统初始化完毕"))) {
            st.SkipWithError(qPrintable(QStringLiteral("not done: ") + said.join(QLatin1Char(' '))));
            return;
        }
        st.counters["file_MB_before"] = double(before) / 1048576.0;
        st.counters["file_MB_after"] = double(QFileInfo(dbFile()).size()) / 1048576.0;
        for (const QFileInfo& fi : QDir(g_appDir + QStringLiteral("Data")).entryInfoList({ "DB_backup_*" }))
            QFile::remove(fi.filePath());

        sqlite3* db = nullptr;
        sqlite3_open(copy.toUtf8().constData(), &db);
        // The program's settings: the same durability, reads from the mapped file.
        sqlite3_exec(db, "PRAGMA synchronous=FULL; PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
        // The triggers' text, read before the clock starts: a hand-written program has it built in.
        std::string triggers;
        {
            sqlite3_stmt* q = nullptr;
            sqlite3_prepare_v2(db,
                "SELECT sql FROM sqlite_master WHERE type='trigger' AND name IN ('TR_WX_TJ_INSERT', "
                "'TR_WX_TJ_DELETE', 'TR_WX_TJ_UPDATE', 'TR_SK_TJ_INSERT', 'TR_SK_TJ_DELETE', 'TR_SK_TJ_UPDATE')",
                -1, &q, nullptr);
            while (sqlite3_step(q) == SQLITE_ROW)
                triggers += std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))) + ";";
            sqlite3_finalize(q);
        }
        const std::string clear = "PRAGMA secure_delete=OFF; BEGIN IMMEDIATE; DROP TRIGGER TR_WX_TJ_INSERT; "
                                  "DROP TRIGGER TR_WX_TJ_DELETE; DROP TRIGGER TR_WX_TJ_UPDATE; DROP TRIGGER TR_SK_TJ_INSERT; "
                                  "DROP TRIGGER TR_SK_TJ_DELETE; DROP TRIGGER TR_SK_TJ_UPDATE; DELETE FROM SK; "
                                  "DELETE FROM WXLJS; DELETE FROM WXL; DELETE FROM WX; DELETE FROM WXTJ; "
                                  "DELETE FROM SKTJ; "
            + triggers + "COMMIT; VACUUM; PRAGMA wal_checkpoint(TRUNCATE);";
        cpu = cpuMs();
        t.restart();
        rawBackup(db, bak);
        sqlite3* source = nullptr;
        QElapsedTimer check;
        check.start();
        bool good = false;
        // Read-only: the check reads every page, and SQLite reads a file opened so about three times faster.
        sqlite3_open_v2(copy.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(
            source, "PRAGMA quick_check",
            [](void* good, int, char** values, char**) {
                *static_cast<bool*>(good) = values[0] && qstrcmp(values[0], "ok") == 0;
                return 0;
            },
            &good, nullptr);
        const double checkMs = msSince(check);
        sqlite3_close(source);
        char* failed = nullptr;
        if (good)
            sqlite3_exec(db, clear.c_str(), nullptr, nullptr, &failed);
        raw += msSince(t);
        rawCpu += cpuMs() - cpu;
        rawCheck += checkMs;
        sqlite3_close(db);
        QFile::remove(copy);
        QFile::remove(bak);
        if (!good || failed) {
            st.SkipWithError(failed ? failed : "the raw backup failed its check");
            sqlite3_free(failed);
            return;
        }
    }
    st.counters["raw_check_ms"] = perIteration(st, rawCheck);
    st.counters["ratio_without_check"] = raw > rawCheck ? program / (raw - rawCheck) : 0;
    // Both processes' threads: the program checks its copy on a second one.
    st.counters["program_cpu_ms"] = perIteration(st, programCpu);
    st.counters["raw_cpu_ms"] = perIteration(st, rawCpu);
    report(st, QStringLiteral("系统初始化: backup, empty the orders, give the space back"), program, raw,
        QStringLiteral("≤ 1.3× least work"), 1e9, 1.3);
}

// The workshop board at full screen with the shop's cars in: one refresh after a change, on the main
// thread (the counter, the cars with their technicians and clock, the drawing).
void boardRefresh(benchmark::State& st)
{
    TfrmKB w;
    w.resize(1920, 1080);
    w.show();
    (void)QTest::qWaitForWindowExposed(&w);
    double program = 0, raw = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        w.refresh(true);
        w.pnlKB->repaint();
        const double ms = msSince(t);
        st.SetIterationTime(ms / 1000);
        program += ms;
        // The least work: the same cars, technicians and clock rows read by hand.
        QList<QStringList> cars;
        double least = rawRows(QStringLiteral("SELECT W.ZDBH, W.GZZT, W.DLBZ, W.YJJC, C.CPHM, C.QCXH FROM WX W LEFT JOIN CL C "
                                              "ON C.CLBH=W.CLBH WHERE W.GZZT IN ('接车','派工','维修中','待料','质检','完工')"),
            {}, &cars);
        for (const QStringList& car : cars) {
            least += rawRun(QStringLiteral("SELECT J.YGBH, L.FWRY FROM WXL L LEFT JOIN WXLJS J ON J.WXLID=L.ID WHERE L.ZDBH=?"),
                { car.value(0) });
            least += rawRun(QStringLiteral("SELECT SC FROM BGJL WHERE ZDBH=?"), { car.value(0) });
        }
        raw += least;
    }
    st.counters["cars"] = double(w.cards().size());
    if (noMessages(st))
        report(st, QStringLiteral("Workshop board: refresh with the cars in the shop"), program, raw,
            QStringLiteral("< 20 ms"), 20, 0);
}

// 扫码报工: a badge, then a car's dispatch sheet, as a scanner types them; the sheet's scan starts or stops
// the clock (a write with its status move) and is what is timed.
void scanAnswer(benchmark::State& st)
{
    const QString zdbh = rawValue(QStringLiteral("SELECT ZDBH FROM WX WHERE GZZT='维修中' ORDER BY ID DESC LIMIT 1")).toString();
    const QString ygbh = rawValue(QStringLiteral("SELECT MIN(YGBH) FROM YG")).toString();
    if (zdbh.isEmpty() || ygbh.isEmpty()) {
        st.SkipWithError("no car in the shop, or no employee");
        return;
    }
    TfrmBG w;
    w.show();
    (void)QTest::qWaitForWindowExposed(&w);
    double program = 0;
    for (auto _ : st) {
        w.edtSM->setText(QStringLiteral("YG") + ygbh);
        w.edtSMEnter();
        w.edtSM->setText(zdbh);
        QElapsedTimer t;
        t.start();
        w.edtSMEnter();
        QCoreApplication::processEvents();
        const double ms = msSince(t);
        st.SetIterationTime(ms / 1000);
        program += ms;
    }
    if (noMessages(st))
        report(st, QStringLiteral("Job clock: a dispatch sheet scanned"), program, -1, QStringLiteral("< 30 ms"), 30, 0);
}

// 预检单 opened on an intake with twenty photos: the list shows their cached thumbnails, no photo is
// decoded. The photos are camera-sized JPEGs taken in through the program's own photo store.
void intakeOpen(benchmark::State& st)
{
    QTemporaryDir folder;
    Intake::setPhotoFolder(folder.path() + QStringLiteral("/YJZP"));
    const auto [khbh, clbh] = busyVehicle();
    const QString yjbh = QStringLiteral("YJ_209901010001");
    ExecSql(QStringLiteral("DELETE FROM YJZP WHERE YJBH=?"), { yjbh });
    ExecSql(QStringLiteral("DELETE FROM YJ WHERE YJBH=?"), { yjbh });
    ExecSql(QStringLiteral("INSERT INTO YJ (YJBH, YJRQ, YJSJ, KHBH, CLBH, GZMS) VALUES (?, '2099-01-01', "
                           "'2099-01-01 09:00:00', ?, ?, '刹车异响')"),
        { yjbh, khbh, clbh });
    QImage camera(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < camera.height(); ++y)
        for (int x = 0; x < camera.width(); x += 8)
            camera.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, ((x + y) * 5) & 255));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    camera.save(&buffer, "JPEG", 90);
    for (int i = 0; i < Intake::MaxPhotos; ++i) {
        QString why;
        if (!Intake::attachPhoto(yjbh, jpeg, QString(), nullptr, &why)) {
            st.SkipWithError(qPrintable(why));
            return;
        }
    }
    double program = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        auto* w = new TfrmYJ(yjbh);
        w->show();
        (void)QTest::qWaitForWindowExposed(w);
        QCoreApplication::processEvents();
        const double ms = msSince(t);
        const int shown = w->lstZP->count();
        delete w;
        if (shown != Intake::MaxPhotos) {
            st.SkipWithError("the photos were not listed");
            return;
        }
        st.SetIterationTime(ms / 1000);
        program += ms;
    }
    ExecSql(QStringLiteral("DELETE FROM YJZP WHERE YJBH=?"), { yjbh });
    ExecSql(QStringLiteral("DELETE FROM YJ WHERE YJBH=?"), { yjbh });
    Intake::setPhotoFolder({});
    if (noMessages(st))
        report(st, QStringLiteral("预检单: open an intake with twenty photos"), program, -1, QStringLiteral("< 100 ms"),
            100, 0);
}

// The technicians' phone pages, answered by the web service in this process over loopback: one whole HTTP
// request each, from the socket to the page. The board's read is made afresh every time (a change is
// counted before each request), not the copy the service keeps between changes.
class WebClient
{
public:
    explicit WebClient(quint16 port)
        : m_base(QStringLiteral("http://127.0.0.1:%1").arg(port))
    {
    }
    QByteArray request(const QString& path, const QByteArray& form = QByteArray(), int* status = nullptr)
    {
        QNetworkRequest r(QUrl(m_base + path));
        r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QNetworkReply* reply = form.isNull() ? m_net.get(r) : m_net.post(r, form);
        QEventLoop wait;
        QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        if (!reply->isFinished())
            wait.exec();
        if (status)
            *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }

private:
    QString m_base;
    QNetworkAccessManager m_net;
};

void webPage(benchmark::State& st, bool board)
{
    // A technician with a line on a car in the shop, given a PIN for the run.
    const QString lineId = rawValue(QStringLiteral("SELECT MAX(L.ID) FROM WXL L JOIN WX W ON W.ZDBH=L.ZDBH "
                                                   "WHERE W.GZZT='维修中' AND L.FWRY IS NOT NULL")).toString();
    const QStringList car { rawValue(QStringLiteral("SELECT ZDBH FROM WXL WHERE ID=?"), { lineId }).toString(),
        rawValue(QStringLiteral("SELECT FWRY FROM WXL WHERE ID=?"), { lineId }).toString() };
    if (car.size() < 2 || car.at(1).isEmpty()) {
        st.SkipWithError("no car in the shop with a technician's line");
        return;
    }
    Rights::setSession(QStringLiteral("老板"), Rights::Role::Owner);
    QString why;
    const bool pinned = Web::setPin(car.at(1), QStringLiteral("1234"), &why);
    Rights::clearSession();
    if (!pinned) {
        st.SkipWithError(qPrintable(why));
        return;
    }
    Web::Options options;
    options.address = QHostAddress::LocalHost;
    options.port = 0;
    Web::Server server(options);
    if (!server.start(&why)) {
        st.SkipWithError(qPrintable(why));
        return;
    }
    WebClient phone(server.port());
    const QString page = QString::fromUtf8(phone.request(QStringLiteral("/login")));
    const QString pre = QRegularExpression(QStringLiteral("name=\"pre\" value=\"([^\"]*)\"")).match(page).captured(1);
    int status = 0;
    phone.request(QStringLiteral("/login"),
        QStringLiteral("pre=%1&who=%2&pin=1234").arg(pre, car.at(1)).toUtf8(), &status);
    if (status != 303) {
        st.SkipWithError("the technician could not sign in");
        return;
    }
    const QString path = board ? QStringLiteral("/board") : QStringLiteral("/order?zdbh=") + car.at(0);
    double program = 0;
    for (auto _ : st) {
        if (board)
            ExecSql(QStringLiteral("UPDATE BDJS SET N = N + 1"));
        QElapsedTimer t;
        t.start();
        phone.request(path, QByteArray(), &status);
        const double ms = msSince(t);
        st.SetIterationTime(ms / 1000);
        program += ms;
        if (status != 200) {
            st.SkipWithError("the page was not answered");
            return;
        }
    }
    st.counters["cars"] = rawValue(QStringLiteral("SELECT COUNT(*) FROM WX WHERE GZZT IN ('接车','派工','维修中','待料','质检','完工')")).toDouble();
    if (noMessages(st))
        report(st,
            board ? QStringLiteral("Phone pages: the board page (HTTP, on loopback)")
                  : QStringLiteral("Phone pages: a technician's order page (HTTP, on loopback)"),
            program, -1, board ? QStringLiteral("< 30 ms") : QStringLiteral("< 20 ms"), board ? 30 : 20, 0);
}

void registerAll(bool withSystemInit)
{
    auto reg = [](const char* name, auto fn, int iterations) {
        benchmark::RegisterBenchmark(name, fn)->Iterations(iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    reg("startup/main_vs_empty_window", startup, 7);
    reg("orders/open_editor_all_orders", orderEditorOpen, 5);
    reg("orders/prior", orderPrior, 50);
    reg("orders/save_five_lines", orderSave, 30);
    reg("orders/save_edited", orderSaveEdited, 30);
    reg("orders/add_ten_item_package", orderAddPackage, 30);
    reg("orders/customer_box_keystroke", customerBoxKeystroke, 120);
    reg("orders/customer_search_keystroke", customerSearchLogic, 120);
    reg("orders/plate_box_keystroke", plateBoxKeystroke, 60);
    reg("orders/finder_keystroke", finderKeystroke, 120);
    reg("workshop/board_refresh", boardRefresh, 30);
    reg("workshop/scan", scanAnswer, 40);
    reg("web/order_page", [](benchmark::State& st) { webPage(st, false); }, 50);
    reg("web/board_page", [](benchmark::State& st) { webPage(st, true); }, 50);
    reg("intake/open_twenty_photos", intakeOpen, 10);
    reg("receivables/open", receivablesOpen, 5);
    reg("reports/takings_open", takingsOpen, 5);
    reg("reports/takings_1_year_by_month", [](benchmark::State& st) { takingsByMonth(st, 1); }, 5);
    reg("reports/takings_10_years_by_month", [](benchmark::State& st) { takingsByMonth(st, 10); }, 3);
    reg("reports/aging_open", agingOpen, 5);
    reg("reports/chart_redraw", chartRedraw, 20);
    reg("export/all_orders_xlsx", exportAllOrders, 1);
    reg(
        "receivables/search_default",
        [](benchmark::State& st) {
            receivablesSearch(
                st, QStringLiteral("Receivables browser: default search (last 8 days)"), [](TfrmSKGL*) {}, 50);
        },
        10);
    reg(
        "receivables/search_all_dates",
        [](benchmark::State& st) {
            receivablesSearch(
                st, QStringLiteral("Receivables browser: all dates"), [](TfrmSKGL* w) { w->chWX->setChecked(false); },
                50);
        },
        5);
    reg(
        "receivables/search_by_name",
        [](benchmark::State& st) {
            const QString name = rawValue(QStringLiteral("SELECT KHMC FROM KH WHERE ID=4321")).toString();
            receivablesSearch(
                st, QStringLiteral("Receivables browser: by customer name, all dates"),
                [name](TfrmSKGL* w) {
                    w->chWX->setChecked(false);
                    w->dtKHMC->setText(name);
                },
                300);
        },
        5);
    reg(
        "receivables/search_by_plate",
        [](benchmark::State& st) {
            const QString plate
                = rawValue(QStringLiteral("SELECT substr(CPHM, 3, 4) FROM CL WHERE ID=1234")).toString();
            receivablesSearch(
                st, QStringLiteral("Receivables browser: by plate fragment, all dates"),
                [plate](TfrmSKGL* w) {
                    w->chWX->setChecked(false);
                    w->dtCPHM->setText(plate);
                },
                300);
        },
        5);
    reg(
        "reminders/open_due_list",
        [](benchmark::State& st) {
            double program = 0, raw = 0, cpu = 0;
            for (auto _ : st) {
                QElapsedTimer t;
                t.start();
                const double c0 = cpuMs();
                auto* w = new TfrmTX;
                w->show();
                (void)QTest::qWaitForWindowExposed(w);
                QCoreApplication::processEvents();
                cpu += cpuMs() - c0;
                const double ms = msSince(t);
                st.SetIterationTime(ms / 1000);
                program += ms;
                raw += dueListRaw(w);
                st.counters["rows"] = w->qryTX->rowCount();
                delete w;
            }
            st.counters["cpu_ms"] = perIteration(st, cpu);
            if (noMessages(st))
                report(st, QStringLiteral("Due list: open (30 days and overdue, all kinds)"), program, raw,
                    QStringLiteral("< 100 ms"), 100, 0);
        },
        5);
    reg(
        "reminders/due_list_pending_only",
        [](benchmark::State& st) {
            dueListSearch(st, QStringLiteral("Due list: only those still to call"),
                [](TfrmTX* w) { w->chkDLX->setChecked(true); });
        },
        10);
    reg(
        "reminders/due_list_insurance_90_days",
        [](benchmark::State& st) {
            dueListSearch(st, QStringLiteral("Due list: insurance, 90 days"), [](TfrmTX* w) {
                w->cbbLX->setCurrentIndex(3);
                w->spnTS->setValue(90);
            });
        },
        10);
    reg(
        "reminders/due_list_by_plate",
        [](benchmark::State& st) {
            const QString plate
                = rawValue(QStringLiteral("SELECT substr(CPHM, 3, 4) FROM CL WHERE ID=1234")).toString();
            dueListSearch(
                st, QStringLiteral("Due list: by plate fragment"), [plate](TfrmTX* w) { w->edtSS->setText(plate); });
        },
        10);
    reg("reminders/vehicle_history", vehicleHistory, 10);
    reg("receivables/all_dates_peak_memory", allDatesPeak, 1);
    reg("receivables/collection", collection, 30);
    reg("receivables/repayment", repayment, 30);
    reg(
        "masterdata/open_customers",
        [](benchmark::State& st) {
            screenOpen<TfrmKH>(st, QStringLiteral("Customers screen: open"),
                QStringLiteral("< 50 ms, ≤ 3× least work"), 50, 3, [] {
                    return leastList(QStringLiteral("SELECT * FROM KH ORDER BY ID LIMIT 100"), {},
                        QStringLiteral("SELECT COUNT(*) FROM KH"));
                });
        },
        5);
    // The floor under every screen: a plain Qt window over a standard model with a screenful of rows of
    // Chinese text, made, shown and painted; each screen's least work above includes such a window.
    reg(
        "masterdata/qt_floor",
        [](benchmark::State& st) {
            QList<QStringList> rows;
            for (int r = 0; r < VisibleRows; ++r)
                rows << QStringList { QStringLiteral("WX_20240630%1").arg(r + 1, 4, 10, QLatin1Char('0')),
                    QStringLiteral("深圳鑫达汽车服务%1").arg(r), QStringLiteral("粤B%1").arg(10000 + r * 37),
                    QStringLiteral("1380013%1").arg(r, 4, 10, QLatin1Char('0')), QStringLiteral("1,234.50"),
                    QStringLiteral("已收") };
            double total = 0;
            for (auto _ : st) {
                const double ms = plainWindow(rows);
                st.SetIterationTime(ms / 1000);
                total += ms;
            }
            const QString name = QStringLiteral("Qt floor: a plain window with a screenful of rows (reference)");
            report(st, name, total, -1, QStringLiteral("(for information)"), 1e9, 0);
            row(name).verdict.clear();
        },
        5);
    reg(
        "masterdata/open_units",
        [](benchmark::State& st) {
            screenOpen<TfrmDW>(st, QStringLiteral("Units screen: open (10 rows: the screen frame's own cost)"),
                QStringLiteral("< 50 ms, ≤ 3× a plain Qt dialog"), 50, 3, [] {
                    return leastList(QStringLiteral("SELECT * FROM DW ORDER BY ID"), {}, QString());
                });
        },
        5);
    reg(
        "masterdata/open_items",
        [](benchmark::State& st) {
            screenOpen<TfrmXM>(st, QStringLiteral("Charge items screen: open"),
                QStringLiteral("< 50 ms, ≤ 3× least work"), 50, 3, [] {
                    return leastList(QStringLiteral("SELECT * FROM XM ORDER BY ID LIMIT 100"), {},
                        QStringLiteral("SELECT COUNT(*) FROM XM"));
                });
        },
        5);
    reg(
        "stock/open",
        [](benchmark::State& st) {
            screenOpen<TfrmKC>(st, QStringLiteral("Stock screen (库存管理): open, every part and the first one's movements"),
                QStringLiteral("< 300 ms"), 300, 0);
        },
        5);
    reg(
        "stock/open_purchase",
        [](benchmark::State& st) {
            screenOpen<TfrmCG>(st, QStringLiteral("Purchase screen: open (parts to type, documents so far)"),
                QStringLiteral("< 300 ms"), 300, 0);
        },
        5);
    reg(
        "stock/open_stocktake",
        [](benchmark::State& st) {
            screenOpen<TfrmPD>(st, QStringLiteral("Stocktake: open with every part by shelf"), QStringLiteral("< 300 ms"),
                300, 0);
        },
        5);
    reg(
        "stock/open_low_stock",
        [](benchmark::State& st) {
            screenOpen<TfrmKCYJ>(st, QStringLiteral("Low stock: open, with three months' use"), QStringLiteral("< 300 ms"),
                300, 0);
        },
        5);
    reg(
        "stock/open_payables",
        [](benchmark::State& st) {
            screenOpen<TfrmYFK>(
                st, QStringLiteral("Supplier payables: open"), QStringLiteral("< 300 ms"), 300, 0);
        },
        5);
    reg(
        "numbering/CreateCode_KH",
        [](benchmark::State& st) {
            numbering(st, QStringLiteral("CreateCode (customers)"),
                [] { return CreateCode(QStringLiteral("KH"), QStringLiteral("KHBH")); },
                QStringLiteral("SELECT MAX(KHBH) FROM KH"), {});
        },
        50);
    reg(
        "numbering/CreateOrderNum_WX",
        [](benchmark::State& st) {
            numbering(st, QStringLiteral("CreateOrderNum (repair orders)"),
                [] {
                    return CreateOrderNum(
                        QStringLiteral("ZDBH"), QStringLiteral("WX"), QStringLiteral("ZDRQ"), QStringLiteral("WX"));
                },
                QStringLiteral("SELECT ZDBH FROM WX WHERE ZDRQ=? AND substr(ZDBH,1,11)=? AND length(ZDBH)=15 ORDER BY "
                               "ID DESC LIMIT 1"),
                { DateText(g_today), QStringLiteral("WX_") + g_today.toString(QStringLiteral("yyyyMMdd")) });
        },
        50);
    // Empties the orders: only when asked for by name (--benchmark_filter=system_init), and then last.
    if (withSystemInit)
        reg("admin/system_init", systemInit, 1);
}

// The program's figure of each measurement in a summary table written before (the SQLite run).
QHash<QString, QString> programFigures(const QString& file)
{
    QHash<QString, QString> out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('|'));
        if (cells.size() > 3)
            out.insert(cells.at(1).trimmed(), cells.at(2).trimmed());
    }
    return out;
}

void printSummary(const QString& file, const QString& sqliteFile = QString())
{
    QString table;
    QTextStream out(&table);
    // On the server, side by side with the program on SQLite as the last SQLite run measured it.
    const bool server = !sqliteFile.isEmpty();
    const QHash<QString, QString> onSqlite = server ? programFigures(sqliteFile) : QHash<QString, QString>();
    if (server)
        out << "\n| Measurement | Program on PostgreSQL | Program on SQLite | Raw SQLite | Ratio to raw | Peak memory | "
               "Target | Met |\n|---|---:|---:|---:|---:|---:|---|---|\n";
    else
        out << "\n| Measurement | Program | Raw SQLite | Ratio | Peak memory | Target | Met |\n"
            << "|---|---:|---:|---:|---:|---|---|\n";
    auto ms = [](double v) { return v < 0 ? QStringLiteral("–") : QString::number(v, 'f', v < 10 ? 2 : 1) + " ms"; };
    for (const Row& r : g_rows) {
        out << "| " << r.name << " | " << ms(r.program) << " | ";
        if (server)
            out << onSqlite.value(r.name, QStringLiteral("–")) << " | ";
        out << ms(r.raw) << " | "
            << (r.raw > 0 && r.program >= 0 ? QString::number(r.program / r.raw, 'f', 2) : QStringLiteral("–")) << " | "
            << (r.peak > 0 ? QString::number(r.peak, 'f', 0) + " MB" : QStringLiteral("–")) << " | " << r.target
            << " | " << r.verdict << " |\n";
    }
    out.flush();
    QTextStream(stdout) << table;
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        f.write(table.toUtf8());
}

// The tables of runs at several sizes side by side: each measurement's program time and ratio at each
// size ("results-<orders>.md"), so growth shows.
int printGrowth(const QStringList& files)
{
    QStringList names;
    QList<QHash<QString, QStringList>> runs;
    QStringList sizes;
    for (const QString& file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream(stderr) << "cannot read " << file << '\n';
            return 1;
        }
        static const QRegularExpression digits(QStringLiteral("(\\d+)\\.md$"));
        const auto m = digits.match(file);
        const qint64 orders = m.hasMatch() ? m.captured(1).toLongLong() : 0;
        sizes << (orders >= 1000000 ? QStringLiteral("%1M").arg(double(orders) / 1e6)
                                    : QStringLiteral("%1k").arg(orders / 1000));
        QHash<QString, QStringList> run;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            const QStringList cells = line.split(QLatin1Char('|'));
            // | name | program | raw | ratio | peak | target | met |
            if (cells.size() < 8 || cells.at(1).trimmed() == QLatin1String("Measurement")
                || cells.at(1).trimmed().startsWith(QLatin1String("---")))
                continue;
            const QString name = cells.at(1).trimmed();
            if (!names.contains(name))
                names << name;
            run.insert(name, { cells.at(2).trimmed(), cells.at(3).trimmed(), cells.at(4).trimmed(), cells.at(5).trimmed(),
                                 cells.at(6).trimmed(), cells.at(7).trimmed() });
        }
        runs << run;
    }
    QTextStream out(stdout);
    out << "| Measurement |";
    for (const QString& size : sizes)
        out << ' ' << size << ": program | least work | ratio | met |";
    out << " Target |\n|---|";
    for (int i = 0; i < sizes.size(); ++i)
        out << "---:|---:|---:|---|";
    out << "---|\n";
    for (const QString& name : names) {
        QString target;
        out << "| " << name << " |";
        for (const auto& run : runs) {
            const QStringList c = run.value(name, { "–", "–", "–", "–", "", "–" });
            out << ' ' << c.value(0) << (c.value(3) != QLatin1String("–") && !c.value(3).isEmpty()
                                              ? QStringLiteral(", ") + c.value(3)
                                              : QString())
                << " | " << c.value(1) << " | " << c.value(2) << " | " << c.value(5) << " |";
            if (target.isEmpty())
                target = c.value(4);
        }
        out << ' ' << target << " |\n";
    }
    return 0;
}

bool prepareWorkFolder(const QString& buildDir, QString* error)
{
    // A fresh copy of the shop each run, so every run measures the same data.
    g_appDir = QDir::tempPath() + QStringLiteral("/varnel-bench-%1/").arg(QCoreApplication::applicationPid());
    QDir().mkpath(g_appDir + QStringLiteral("Data"));
    for (const char* sub : { "Skin", "Dev", "Rep" }) {
        const QString from = buildDir + QLatin1Char('/') + QLatin1String(sub);
        QDir().mkpath(g_appDir + QLatin1String(sub));
        for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files))
            QFile::copy(fi.filePath(), g_appDir + QLatin1String(sub) + QLatin1Char('/') + fi.fileName());
    }
    if (!QFile::copy(g_source, dbFile())) {
        *error = QStringLiteral("cannot copy %1 to %2").arg(g_source, dbFile());
        return false;
    }
    settle(dbFile());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--probe") == 0)
        return probe(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--growth") == 0) {
        QStringList files;
        for (int i = 2; i < argc; ++i)
            files << QString::fromLocal8Bit(argv[i]);
        return printGrowth(files);
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // 系统初始化 empties the shop's copy: measured only when named.
    bool withSystemInit = false;
    for (int i = 1; i < argc; ++i)
        withSystemInit = withSystemInit || QByteArray(argv[i]).contains("system_init");
    benchmark::Initialize(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnel-bench"));
    App::installFeatures();
    App::installScreens();
    QTextStream err(stderr);
    g_exe = QCoreApplication::applicationFilePath();
    const QString buildDir = QCoreApplication::applicationDirPath();

    // The shop: --db FILE, generated at full size when missing.
    g_source = buildDir + QStringLiteral("/bench/shop.db");
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--db") == 0)
            g_source = QString::fromLocal8Bit(argv[i + 1]);
    if (!QFileInfo::exists(g_source)) {
        err << "Generating the full-size shop in " << g_source << " (a few minutes)...\n";
        err.flush();
        QDir().mkpath(QFileInfo(g_source).absolutePath());
        ShopGen::Options o;
        o.endDate = QDate(2024, 6, 30);
        QString error;
        if (!ShopGen::generate(g_source, o, nullptr, &error, [&](const QString& s) {
                err << "  " << s << '\n';
                err.flush();
            })) {
            err << "Generation failed: " << error << '\n';
            return 1;
        }
    }
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--server") == 0)
            g_serverUrl = QString::fromLocal8Bit(argv[i + 1]);
    QString error;
    // A shop generated by an older version is brought up to this one once, in place: otherwise every run
    // would pay the upgrade on its copy before the first measurement.
    if (!Store::openDatabase(g_source, &error)) {
        err << "The shop did not open: " << error << '\n';
        return 1;
    }
    // A figure from a shop the program could not have written is worthless: such a shop is refused.
    if (const QStringList faults = Consistency::check(Store::connection()); !faults.isEmpty()) {
        err << "The shop is not consistent (varnel-check " << g_source << "):\n" << faults.join(QLatin1Char('\n'))
            << '\n';
        return 1;
    }
    Store::closeDatabase();
    if (!prepareWorkFolder(buildDir, &error)) {
        err << error << '\n';
        return 1;
    }
    if (!g_serverUrl.isEmpty()) {
        // The same shop copied into the (empty) server database; the program is told to use it. The raw
        // figures stay those of SQLite, on the file copy.
        Store::Endpoint from;
        from.file = dbFile();
        Store::Endpoint to;
        if (!Store::parseEndpoint(g_serverUrl, &to, &error) || !to.server) {
            err << "--server wants postgresql://user@host:port/name: " << error << '\n';
            return 1;
        }
        err << "Copying the shop to " << to.description() << "...\n";
        err.flush();
        if (!Store::migrate(from, to, nullptr, &error)) {
            err << "Copy failed: " << error << '\n';
            return 1;
        }
        QSettings ini(g_appDir + QStringLiteral("KVSet.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("DB/Engine"), QStringLiteral("PostgreSQL"));
        ini.setValue(QStringLiteral("DB/Host"), to.serverSettings.host);
        ini.setValue(QStringLiteral("DB/Port"), to.serverSettings.port);
        ini.setValue(QStringLiteral("DB/Name"), to.serverSettings.name);
        ini.setValue(QStringLiteral("DB/User"), to.serverSettings.user);
        ini.sync();
        benchmark::AddCustomContext("engine", "PostgreSQL");
    }

    Messages::setSink(&g_sink);
    TfrmDataM dataModule;
    g_dm = &dataModule;
    dataModule.DataModuleCreate(g_appDir);
    if (!Store::isOpen()) {
        err << "The database did not open: " << g_sink.take().join(QLatin1Char('\n')) << '\n';
        return 1;
    }
    g_sink.take();
    if (sqlite3_open_v2(qPrintable(dbFile()), &g_raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        err << "raw open failed\n";
        return 1;
    }
    sqlite3_busy_timeout(g_raw, 5000);
    // The program's own connection settings: WAL (in the file), synchronous FULL and its memory map.
    sqlite3_exec(g_raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_exec(g_raw, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
    g_today = QDate::fromString(rawValue(QStringLiteral("SELECT MAX(ZDRQ) FROM WX")).toString(), Qt::ISODate);
    Clock::setFixed(QDateTime(g_today, QTime(18, 0)));
    benchmark::AddCustomContext("shop",
        QStringLiteral("%1 orders, %2 lines, %3 receipts, %4 customers, %5 vehicles, %6 items")
            .arg(rawValue(QStringLiteral("SELECT COUNT(*) FROM WX")).toLongLong())
            .arg(rawValue(QStringLiteral("SELECT COUNT(*) FROM WXL")).toLongLong())
            .arg(rawValue(QStringLiteral("SELECT COUNT(*) FROM SK")).toLongLong())
            .arg(rawValue(QStringLiteral("SELECT COUNT(*) FROM KH")).toLongLong())
            .arg(rawValue(QStringLiteral("SELECT COUNT(*) FROM CL")).toLongLong())
            .arg(rawValue(QStringLiteral("SELECT COUNT(*) FROM XM")).toLongLong())
            .toStdString());
    benchmark::AddCustomContext("today", g_today.toString(Qt::ISODate).toStdString());

    // Screens open from the main menu, which the program shows first: it is shown once here, as at
    // start-up, so that the first screen measured does not pay for the process's first window (the font
    // list, the skin's font) while the least work measured after it does not.
    auto menu = std::make_unique<TfrmMain>(dataModule);
    menu->show();
    (void)QTest::qWaitForWindowExposed(menu.get());
    QCoreApplication::processEvents();
    g_sink.take();

    registerAll(withSystemInit);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QString results = buildDir
        + (g_serverUrl.isEmpty() ? QStringLiteral("/bench/results.md") : QStringLiteral("/bench/results-postgresql.md"));
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--results") == 0)
            results = QString::fromLocal8Bit(argv[i + 1]);
    printSummary(results, g_serverUrl.isEmpty() ? QString() : buildDir + QStringLiteral("/bench/results.md"));
    QTextStream(stderr) << "The table is also in " << results << '\n';

    delete g_skgl;
    g_skgl = nullptr;
    delete g_tx;
    g_tx = nullptr;
    delete g_wx;
    g_wx = nullptr;
    menu.reset();
    sqlite3_close(g_raw);
    Store::closeDatabase();
    QDir(g_appDir).removeRecursively();
    return 0;
}
