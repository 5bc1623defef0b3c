#pragma once

class DataSet;

namespace MasterData
{

// Writes the charge item being edited (`items` on table XM). A changed sale price of an existing item
// is recorded in the audit log in the same transaction, so no price moves without its entry. False
// leaves the record in edit; *shown tells whether the failure was already reported.
bool saveItem(DataSet& items, bool* shown);

} // namespace MasterData
