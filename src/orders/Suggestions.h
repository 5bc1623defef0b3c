#pragma once

#include "core/Money.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

class DataSet;

// Suggested work (建议项目): an order line the customer declined for now (客户暂不做) stays on the vehicle
// with its date and price, is offered when the vehicle's next order is made, and reminds the shop once it
// is older than a number of days the shop sets. No windows.
namespace Orders
{

struct Suggestion {
    qint64 id = 0;
    QString clbh;
    QString khbh;
    QString zdbh; // the order it was declined on
    QString xmbh;
    QString xmmc;
    Quantity sl;
    Money dj;
    Money je;
    QString jyrq; // the day it was declined
};

// The vehicle's open suggestions, newest first; `except` leaves out those declined on that order.
bool vehicleSuggestions(const QString& clbh, QVector<Suggestion>* out, QString* why, const QString& except = {});
// "上次建议：更换刹车片，2026-11-03" (several joined with "；"); empty for none.
QString suggestionNotice(const QVector<Suggestion>& suggestions);

// Marks the current line of `lines` as declined for the order being edited in `header`: kept with the
// header until the order's save writes it as a suggestion (a cancel drops it). False when the line has no
// item.
bool declineLine(DataSet& header, const DataSet& lines);
// The suggestion was added to the order being edited in `header`: its save marks it taken.
void takeSuggestion(DataSet& header, qint64 id);
// What `header` holds of both, dropped when the edit ends without a save.
void clearStaged(DataSet& header);
int stagedDeclines(const DataSet& header);

// The shop will not suggest it again (不再建议). False with `why`.
bool dropSuggestion(qint64 id, QString* why);

// A suggestion this many days old is due in the reminders (a shared setting, 30 by default).
int suggestionDueDays();
bool setSuggestionDueDays(int days);

// Writes the declined lines as suggestions and marks the taken ones in the order's save; gives them
// back (open again) when the order that took them is deleted.
void installSuggestionParticipant();

} // namespace Orders
