#pragma once

#include "orders/ReportEngine.h"

#include <QString>

// 报价单: an order saved as an estimate before any work. Each revision of its lines is kept as the
// customer was shown it (BJ, BJL); a later change of the lines (增项) makes the next revision; the
// customer signs one revision (确认). Work goes ahead on a signed latest revision. No windows.
namespace Orders
{

struct EstimateState {
    int latest = 0; // 0: the order is no estimate
    int confirmed = 0; // the revision the customer signed; 0: none
    QString signer;
    QString signedAt;
    bool isEstimate() const { return latest > 0; }
    bool latestSigned() const { return latest > 0 && confirmed == latest; }
};
// False with *why after a failed read.
bool estimateState(const QString& zdbh, EstimateState* out, QString* why);
// "报价单 第2版 · 客户已确认第1版（张三 2027-01-04 10:30），第2版待确认"; empty for no estimate.
QString estimateText(const EstimateState& state);

// Makes the saved order an estimate: revision 1 from its lines as stored, logged. False with *why
// (an order that is one already, collected, or a failed write); nothing is written then.
bool startEstimate(const QString& zdbh, QString* why);
// Inside an order save's transaction: when the order is an estimate and its lines as now written
// differ from its latest revision, they become the next revision (logged). *revised tells.
bool reviseEstimate(const QString& zdbh, bool* revised, QString* why);
// The customer signed `revision` (the latest only): who signed, now; logged. False with *why.
bool confirmEstimate(const QString& zdbh, int revision, const QString& signer, QString* why);

// Why work on the order needs a question first (an estimate whose latest revision nobody signed);
// empty when it may go ahead.
QString workQuestion(const QString& zdbh);

// The data sets of revision `revision` of the estimate, with the company's: 报价单 (one row) and
// 报价明细. False with *why.
extern const QString kEstimate;
extern const QString kEstimateLines;
bool setEstimateData(Report::Engine& engine, const QString& zdbh, int revision, QString* why);
// The shop's Rep/BJD.fr3, else the built-in one; empty with *why when neither can be read.
QString estimateTemplate(QString* why);

// Registers the order-save participant that makes revisions.
void installEstimateParticipant();

} // namespace Orders
