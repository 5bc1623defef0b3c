/*
 * Builds the frame the small entry dialogs share. quickEntryForm gives an empty form, addQuickLine
 * adds captioned text boxes to it, and layOutQuickEntry then sets the form above the two buttons
 * and assigns the keys.
 */
#include "ui/QuickEntry.h"

#include "ui/KeyFilter.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The dialog must not have a layout yet. Both buttons come back without a click handler, so the
// caller connects them.
void layOutQuickEntry(QDialog* dialog, QLayout* form, QPushButton** btn1, QPushButton** btnTC)
{
    *btn1 = new QPushButton(QStringLiteral("确定"), dialog);
    (*btn1)->setObjectName(QStringLiteral("btn1"));
    *btnTC = new QPushButton(QStringLiteral("退出"), dialog);
    (*btnTC)->setObjectName(QStringLiteral("btnTC"));
    // Enter moves to the next control; it must not press a button by itself.
    (*btn1)->setAutoDefault(false);
    (*btnTC)->setAutoDefault(false);
    KeyFilter::setConfirmButton(dialog, *btn1);
    KeyFilter::setEscapeCancels(dialog);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(*btn1);
    buttons->addWidget(*btnTC);
    auto* root = new QVBoxLayout(dialog);
    root->addLayout(form);
    root->addSpacing(6);
    root->addLayout(buttons);
    // The dialog follows its content's size hint and cannot be resized by hand.
    root->setSizeConstraint(QLayout::SetFixedSize);
}

QFormLayout* quickEntryForm()
{
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return form;
}

QLineEdit* addQuickLine(QDialog* dialog, QFormLayout* form, const char* name, const QString& caption)
{
    auto* e = new QLineEdit(dialog);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(260);
    form->addRow(caption, e);
    return e;
}
