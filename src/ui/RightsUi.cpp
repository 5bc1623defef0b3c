/*
 * Turns the signed-in role's rights into what a screen shows: controls are disabled with an
 * explanation and grid columns are hidden. Rights are asked afresh on each call; only a control's
 * own tooltip is remembered, on the control itself. Columns are hidden but never shown again here.
 */
#include "ui/RightsUi.h"

#include "core/DataSet.h"

#include <QStringList>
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
        // Saved on the first refusal only; a second one in a row would store the denial text as
        // the widget's own tooltip.
        if (!own.isValid())
            widget->setProperty(kOwnTip, widget->toolTip());
        widget->setToolTip(Rights::deniedText(action));
    } else if (own.isValid()) {
        widget->setToolTip(own.toString());
        // An invalid QVariant removes the dynamic property, so the next refusal saves the tooltip
        // afresh.
        widget->setProperty(kOwnTip, QVariant());
    }
    widget->setEnabled(enabledOtherwise && may);
}

bool showsMoney()
{
    return Rights::can(Rights::Action::SeeMoney);
}

void hideColumnsWithout(QTableView* view, const DataSet* set, Rights::Action action, const QStringList& fields)
{
    if (!view || !set || Rights::can(action))
        return;
    for (const QString& f : fields) {
        // The field index doubles as the view's column number; a negative one is skipped.
        const int c = set->fieldIndex(f);
        if (c >= 0)
            view->setColumnHidden(c, true);
    }
}

QStringList contactFields()
{
    return { QStringLiteral("DH"), QStringLiteral("DZ"), QStringLiteral("KHDH"), QStringLiteral("KHDZ") };
}

void hideMoneyColumns(QTableView* view, const DataSet* set)
{
    if (!view || !set || showsMoney())
        return;
    for (int c = 0; c < set->fieldCount(); ++c)
        if (set->fieldKind(c) == Store::Kind::Money)
            view->setColumnHidden(c, true);
}
