#pragma once

#include <QString>
#include <functional>

// How far system initialisation has got, for a progress window: `percent` from 0 to 100, or -1 while
// a step's length is not known. Called often while the work runs, so a window can keep itself painted.
using InitProgress = std::function<void(int percent, const QString& step)>;

// Empties the order tables after a confirmation and a dated backup of the database file.
// Returns false (after a message) when the backup or the deletion fails; nothing is then deleted.
bool SystemInitialize(const InitProgress& progress = {});
