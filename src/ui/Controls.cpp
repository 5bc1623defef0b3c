#include "ui/Controls.h"

#include "core/Messages.h"

#include <QDateEdit>
#include <QPushButton>

namespace Controls
{

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setMinimumWidth(80);
    return b;
}

QDateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

bool datesInOrder(QDateEdit* begin, QDateEdit* end)
{
    if (begin->date() <= end->date())
        return true;
    Messages::show(QStringLiteral("开始日期不能晚于结束日期，请重新选择！"));
    begin->setFocus();
    return false;
}

} // namespace Controls
