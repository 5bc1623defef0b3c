#include "orders/uWXDPrint.h"

#include "core/Messages.h"

namespace {
PrintHandler g_handler;
}

void SetPrintHandler(PrintHandler handler)
{
    g_handler = std::move(handler);
}

void PrintOrder(const QString& strZDBH, const QString& strMode, QWidget*)
{
    if (g_handler) {
        g_handler(strZDBH, strMode);
        return;
    }
    Messages::show(QStringLiteral("打印功能暂不可用"));
}
