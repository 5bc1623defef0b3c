#pragma once

#include "core/Rights.h"

class QWidget;

// Enables `widget` when the screen would (`enabledOtherwise`) and the signed-in user may do `action`.
// Refused by the role, it is disabled with a tooltip naming the role that may; its own tooltip comes
// back once allowed again. Call it wherever the screen sets the control's enabled state.
void applyRight(QWidget* widget, Rights::Action action, bool enabledOtherwise = true);
