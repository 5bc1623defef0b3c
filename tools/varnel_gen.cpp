// varnel-gen: writes a synthetic shop into a new database file, for demos and benchmarks.
#include "tools/ShopGenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

// Turns the command line into a ShopGen::Options, passes it to ShopGen::generate and reports on
// standard error, progress lines and final summary included. Values settle in layers: the defaults
// of Options, then the --small preset, then options given explicitly, so a later layer overrides
// an earlier one. Bad arguments end the run with exit code 2 before generation starts; a failed
// generation gives 1 and success 0.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("varnel-gen"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a synthetic car-repair shop into a new database file. The same seed, sizes and end date "
                       "give the same file."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("database file to create (must not exist)"));
    // An untouched Options supplies the default texts below, so the help shows the same values
    // that a run without options uses.
    const ShopGen::Options defaults;
    QCommandLineOption seed(
        QStringLiteral("seed"), QStringLiteral("random seed"), QStringLiteral("n"), QString::number(defaults.seed));
    QCommandLineOption orders(QStringLiteral("orders"), QStringLiteral("repair orders"), QStringLiteral("n"),
        QString::number(defaults.orders));
    QCommandLineOption customers(QStringLiteral("customers"), QStringLiteral("customers (at most 99999)"),
        QStringLiteral("n"), QString::number(defaults.customers));
    QCommandLineOption vehicles(QStringLiteral("vehicles"), QStringLiteral("vehicles (at most 99999)"),
        QStringLiteral("n"), QString::number(defaults.vehicles));
    QCommandLineOption items(
        QStringLiteral("items"), QStringLiteral("charge items"), QStringLiteral("n"), QString::number(defaults.items));
    QCommandLineOption employees(QStringLiteral("employees"), QStringLiteral("employees"), QStringLiteral("n"),
        QString::number(defaults.employees));
    QCommandLineOption endDate(QStringLiteral("end-date"), QStringLiteral("day of the newest orders (default today)"),
        QStringLiteral("yyyy-MM-dd"));
    QCommandLineOption perDay(QStringLiteral("per-day"), QStringLiteral("orders a day, at least and at most"),
        QStringLiteral("min,max"), QStringLiteral("%1,%2").arg(defaults.minPerDay).arg(defaults.maxPerDay));
    QCommandLineOption small(
        QStringLiteral("small"), QStringLiteral("a small shop: 20000 orders, 3000 customers and vehicles, 500 items"));
    parser.addOptions({ seed, orders, customers, vehicles, items, employees, endDate, perDay, small });
    // Handles --help, unknown options and missing values by itself and ends the process there, so
    // the code below sees only a command line that parsed.
    parser.process(app);

    QTextStream err(stderr);
    if (parser.positionalArguments().size() != 1) {
        err << "Give exactly one database file to create.\n";
        return 2;
    }
    ShopGen::Options o;
    // Has to run before the single options are read: with --small --orders 5000, orders becomes
    // 20000 here and 5000 below, while customers stay at 3000.
    if (parser.isSet(small)) {
        o.orders = 20000;
        o.customers = 3000;
        o.vehicles = 3000;
        o.items = 500;
        o.employees = 8;
    }
    // An option that was not given leaves *out alone and counts as success; writing the parser's
    // default text instead would undo the --small preset. On a failed conversion toInt stores 0,
    // which goes unused because the caller then exits.
    auto number = [&](const QCommandLineOption& opt, int* out) {
        if (!parser.isSet(opt))
            return true;
        bool ok = false;
        *out = parser.value(opt).toInt(&ok);
        if (!ok)
            err << "Not a number: --" << opt.names().first() << ' ' << parser.value(opt) << '\n';
        return ok;
    };
    bool ok = true;
    // Needs no isSet test, unlike the sizes: the preset leaves the seed alone, and value() falls
    // back to the default text built from the same Options.
    o.seed = parser.value(seed).toULongLong(&ok);
    if (!ok || !number(orders, &o.orders) || !number(customers, &o.customers) || !number(vehicles, &o.vehicles)
        || !number(items, &o.items) || !number(employees, &o.employees))
        return 2;
    if (parser.isSet(perDay)) {
        const QStringList parts = parser.value(perDay).split(QLatin1Char(','));
        // Both flags stay false unless there are exactly two parts, so "5" and "5,6,7" are refused
        // by the same test as "5,x", while "10,25" gives 10 and 25.
        bool a = false, b = false;
        if (parts.size() == 2) {
            o.minPerDay = parts[0].toInt(&a);
            o.maxPerDay = parts[1].toInt(&b);
        }
        if (!a || !b) {
            err << "Give --per-day as min,max: " << parser.value(perDay) << '\n';
            return 2;
        }
    }
    if (parser.isSet(endDate)) {
        o.endDate = QDate::fromString(parser.value(endDate), QStringLiteral("yyyy-MM-dd"));
        // Catches a wrong format and an impossible day alike: 2023-02-30 matches the pattern but
        // yields an invalid QDate.
        if (!o.endDate.isValid()) {
            err << "Not a date: " << parser.value(endDate) << '\n';
            return 2;
        }
    }

    QElapsedTimer timer;
    timer.start();
    ShopGen::Stats stats;
    QString error;
    const bool done
        = ShopGen::generate(parser.positionalArguments().first(), o, &stats, &error, [&](const QString& text) {
              // The timer counts milliseconds, so 12340 prints as "12.3 s"; the flush makes each
              // line appear while generation is still running.
              err << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s  " << text << '\n';
              err.flush();
          });
    if (!done) {
        err << "Failed: " << error << '\n';
        return 1;
    }
    err << "Done in " << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s: " << stats.orders << " orders ("
        << stats.firstDay.toString(Qt::ISODate) << " to " << stats.lastDay.toString(Qt::ISODate) << "), " << stats.lines
        << " lines, " << stats.receipts << " receipts, " << stats.customers << " customers, " << stats.vehicles
        << " vehicles, " << stats.items << " items, " << stats.employees << " employees, " << stats.suppliers
        << " suppliers, " << stats.purchases << " purchases, " << stats.payments << " supplier payments, "
        << stats.movements << " stock movements, " << stats.cards << " member cards with " << stats.cardMovements
        << " card movements, " << stats.shares << " shared lines, " << stats.contacts << " reminder calls, " << stats.users
        << " users with " << stats.signIns << " sign-ins (password " << ShopGen::DemoPassword << ")\n";
    return 0;
}
