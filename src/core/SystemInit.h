#pragma once

// Empties the order tables after a confirmation and a dated backup of the database file.
// Returns false (after a message) when the backup or the deletion fails; nothing is then deleted.
bool SystemInitialize();
