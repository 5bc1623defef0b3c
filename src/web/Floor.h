#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

// What a technician's phone shows and does: the cars in the shop that have lines of theirs, those lines,
// and the job clock and work status moved from there. Nothing here reads a price, an amount or a
// customer's phone or address: a technician is never given them. Every action checks that the line is
// the technician's own. Runs as the signed-in technician (Rights session). No windows.
namespace Web
{

struct FloorLine {
    qint64 id = 0;
    QString item; // the charge item's name
    QString quantity; // "1", "2.5"
    QString note;
    bool running = false; // the technician's clock is on it
    bool finished = false;
    double hours = 0; // clocked on the line by anyone
};

struct FloorOrder {
    QString zdbh;
    QString plate;
    QString model;
    QString complaint;
    QString status; // as stored (接车 … 交车)
    QString awaited; // what 待料 waits for
    QDateTime promised;
    QVector<FloorLine> lines; // the technician's own
};

// The cars in the shop with a line of the technician's. False: `why`.
bool myOrders(const QString& ygbh, QVector<FloorOrder>* out, QString* why);
// One of them. False with `notMine` set when the order has no line of theirs (or is not in the shop).
bool myOrder(const QString& ygbh, const QString& zdbh, FloorOrder* out, bool* notMine, QString* why);

enum class LineAction { Start, Pause, Finish };
// 开始 (clock on, 维修中; a finished line is taken up again), 暂停 (clock off), 完工 (clock off, the line
// finished; the order goes to 完工 with its last line). `done` tells what happened. False: `why`, with
// `notMine` set when the line is not the technician's.
bool actOnLine(const QString& ygbh, const QString& zdbh, qint64 wxlId, LineAction action, QString* done,
    bool* notMine, QString* why);
// 待料 with what is awaited: the technician's clock on the order stops.
bool waitForParts(const QString& ygbh, const QString& zdbh, const QString& note, bool* notMine, QString* why);

// An order deleted takes its finished lines with it.
void installOrderParticipants();

} // namespace Web
