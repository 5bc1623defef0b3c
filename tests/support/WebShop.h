#pragma once

#include "TestSupport.h"
#include "app/Features.h"
#include "core/DataSet.h"
#include "core/Money.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "intake/Intake.h"
#include "orders/OrderLogic.h"
#include "web/Pins.h"

#include <QTest>

// The shop the web service's tests work in, made by the program's own writes: two technicians with PINs
// (王工 1234, 李工 567890) and a disabled one, three cars: 王工 has a line on the first two, 李工 on the
// second and third. Lines carry prices; the customer a phone and an address.
namespace WebShop
{

inline void make()
{
    sqlExec("INSERT INTO KH (KHBH, KHMC, DH, DZ) VALUES ('00001', '赵先生', '13912345678', '东风路88号')");
    sqlExec("INSERT INTO CL (KHBH, CLBH, CPHM, QCXH) VALUES ('00001', '00001', '粤B12345', '丰田卡罗拉')");
    sqlExec("INSERT INTO XM (XMBH, XMMC, SJ) VALUES ('A', '更换刹车片', 3500000), ('B', '四轮定位', 1200000)");
    sqlExec("INSERT INTO YG (YGBH, YGXM, ZT) VALUES ('00001', '王工', '启用'), ('00002', '李工', '启用'), "
            "('00003', '张工', '停用')");
    const struct {
        const char* zdbh;
        QStringList technicians;
    } orders[] = { { "WX_202603010001", { "00001" } }, { "WX_202603010002", { "00001", "00002" } },
        { "WX_202603010003", { "00002" } } };
    for (const auto& o : orders) {
        DataSet header, lines;
        header.setTable("WX");
        lines.setTable("WXL");
        lines.setCachedUpdates(true);
        QVERIFY(OpenQuery(header, "SELECT * FROM WX WHERE ZDBH=?", { o.zdbh }));
        QVERIFY(OpenQuery(lines, "SELECT * FROM WXL WHERE ZDBH=?", { o.zdbh }));
        QVERIFY(header.append());
        header.setValue("ZDBH", o.zdbh);
        header.setValue("ZDRQ", "2026-03-01");
        header.setValue("KHBH", "00001");
        header.setValue("CLBH", "00001");
        header.setValue("SKZT", "1");
        header.setValue("GZMS", "刹车异响");
        for (const QString& who : o.technicians) {
            QVERIFY(lines.append());
            lines.setValue("ZDBH", o.zdbh);
            lines.setValue("XMBH", who == "00001" ? "A" : "B");
            lines.setValue("SL", Quantity::fromUnits(1).toVariant());
            lines.setValue("DJ", Money::fromRaw(who == "00001" ? 3500000 : 1200000).toVariant());
            lines.setValue("JE", Money::fromRaw(who == "00001" ? 3500000 : 1200000).toVariant());
            lines.setValue("FWRY", who);
            QVERIFY(lines.post());
        }
        QVERIFY(Orders::SaveOrder(header, lines));
    }
    Rights::setSession("老板", Rights::Role::Owner);
    QString why;
    QVERIFY2(Web::setPin("00001", "1234", &why), qPrintable(why));
    QVERIFY2(Web::setPin("00002", "567890", &why), qPrintable(why));
    QVERIFY2(Web::setPin("00003", "4321", &why), qPrintable(why));
    Rights::clearSession();
}

// An intake of the order's car, made at the desk and linked to the order: where the phone's photos go.
inline QString intakeFor(const QString& zdbh)
{
    Rights::setSession("老板", Rights::Role::Owner);
    DataSet yj;
    yj.setTable("YJ");
    if (!OpenQuery(yj, "SELECT * FROM YJ WHERE ID IS NULL") || !yj.append())
        return {};
    yj.setValue("KHBH", "00001");
    yj.setValue("CLBH", "00001");
    yj.setValue("GZMS", "刹车异响");
    QString why;
    const bool saved = Intake::saveIntake(yj, Intake::newChecklist(), {}, &why);
    const QString yjbh = yj.text("YJBH");
    const bool linked = saved && Intake::linkOrder(yjbh, zdbh, &why);
    Rights::clearSession();
    if (!linked)
        qWarning("intake not made: %s", qPrintable(why));
    return linked ? yjbh : QString();
}

inline qint64 lineOf(const char* zdbh, const char* fwry)
{
    return sqlValue("SELECT ID FROM WXL WHERE ZDBH=? AND FWRY=?", { zdbh, fwry }).toLongLong();
}

} // namespace WebShop
