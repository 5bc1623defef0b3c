#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// What the workshop board shows: every car in the shop (an order not yet delivered) by work status. Read
// by keyed statements over the cars in the shop only, however many orders the shop has. No windows.
namespace Workshop
{

struct Card {
    QString zdbh;
    QString status;
    QString plate;
    QString model;
    QString technicians; // names, "、"-joined
    QDateTime promised; // invalid: none
    double clockedHours = 0;
    QString awaited; // what 待料 waits for
    bool late = false; // promised time passed and not yet 完工
};

// The board's columns: every status but 交车.
QStringList boardStatuses();

// The cars in the shop at `now`, late ones first in each status, then by promised time. False: `why`.
bool readBoard(const QDateTime& now, QVector<Card>* cards, QString* why);

} // namespace Workshop
