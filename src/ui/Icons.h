#pragma once

#include <QIcon>
#include <QStyle>

namespace Icons
{

// A standard icon of the application's style, made once per process and shared by every tool bar:
// its pixmaps are decoded at the first painting and kept, so a window opened again decodes nothing.
QIcon standard(QStyle::StandardPixmap which);

} // namespace Icons
