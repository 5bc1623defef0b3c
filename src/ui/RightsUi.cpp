/*
 * Makes widgets and grid columns follow what the signed-in role may do, asking Rights afresh on
 * each call, so nothing here has to be told when the user changes.
 */
#include "ui/RightsUi.h"

#include "core/DataSet.h"

#include <QTableView>
#include <QVariant>
#include <QWidget>

namespace
{
const char* const kOwnTip = "varnelOwnToolTip";
}

void applyRight(QWidget* widget, Rights::Action action, bool enabledOtherwise)
{
    if (!widget)
        return;
    const bool may = Rights::can(action);
    const QVariant own = widget->property(kOwnTip);
    if (!may) {
        // Kept on the first refusal only: a second one in a row would store the denial text as the
        // widget's own tooltip.
        if (!own.isValid())
            widget->setProperty(kOwnTip, widget->toolTip());
        widget->setToolTip(Rights::deniedText(action));
    } else if (own.isValid()) {
        widget->setToolTip(own.toString());
        widget->setProperty(kOwnTip, QVariant());
    }
    widget->setEnabled(enabledOtherwise && may);
}

bool showsMoney()
{
    return Rights::can(Rights::Action::SeeMoney);
}

void hideMoneyColumns(QTableView* view, const DataSet* set)
{
    if (!view || !set || showsMoney())
        return;
    for (int c = 0; c < set->fieldCount(); ++c)
        if (set->fieldKind(c) == Store::Kind::Money)
            view->setColumnHidden(c, true);
}
