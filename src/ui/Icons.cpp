/*
 * Keeps the style's standard icons in a static hash, asking the style only for one not yet there.
 */
#include "ui/Icons.h"

#include <QApplication>
#include <QHash>

namespace Icons
{

QIcon standard(QStyle::StandardPixmap which)
{
    static QHash<int, QIcon> cache;
    auto it = cache.find(int(which));
    if (it == cache.end())
        it = cache.insert(int(which), QApplication::style()->standardIcon(which));
    return *it;
}

} // namespace Icons
