#pragma once

#include <QString>

class DataSet;

namespace MasterData
{

// Writes the charge item being edited (`items` on table XM). A changed sale price of an existing item
// is recorded in the audit log in the same transaction, so no price moves without its entry. False
// leaves the record in edit; *shown tells whether the failure was already reported.
bool saveItem(DataSet& items, bool* shown);

// Records the sale price of item `xmbh` going from `before` to `after` (stored texts, empty for none)
// in the audit log, inside the caller's transaction; nothing when they agree. False after a shown failure.
// Every way of changing a price (the items screen, an import) records it through here.
bool recordPriceChange(const QString& xmbh, const QString& xmmc, const QString& before, const QString& after);

// The item whose barcode (XM.TM) is `code`; empty when none has it. *ok is false after a shown failure.
QString itemOfBarcode(const QString& code, bool* ok);

} // namespace MasterData
