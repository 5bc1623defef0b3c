#pragma once

#include "core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>

class DataSet;

// 预约: bookings of a customer's car for a time, what for, who took it, and the deposit (定金) taken with
// its receipt number; 到店 turns one into an order that carries the deposit into its collection, 未到
// marks a no-show, counted on the customer. No windows.
namespace Bookings
{

// YY.ZT, stored as shown.
inline const QString Booked = QStringLiteral("已预约");
inline const QString Arrived = QStringLiteral("已到店");
inline const QString NoShow = QStringLiteral("未到");
inline const QString Cancelled = QStringLiteral("取消");

struct Booking {
    QDateTime when;
    QString khbh, clbh;
    QString what; // 预约项目
    Money deposit;
    QString fkbh; // how the deposit was paid
    QString bz;
};

// Writes the booking (and its deposit receipt number when a deposit is taken), logged with the money.
// False with *why; nothing written then. The booking's number in *yybh.
bool addBooking(const Booking& booking, QString* yybh, QString* why);
// 已预约 -> 未到 / 取消, logged. False with *why.
bool markNoShow(const QString& yybh, QString* why);
bool cancelBooking(const QString& yybh, QString* why);
// 到店: a new order for the booked car with what it was booked for and the deposit, the booking 已到店
// and linked to it, in one transaction. The order's number in *zdbh. False with *why.
bool arrive(const QString& yybh, QString* zdbh, QString* why);

// How often the customer did not come.
int noShowCount(const QString& khbh);
// The bookings of the days from `from` to `to` (both included), by time, with customer, plate, who took
// it and their state; every column the screens show.
bool openDays(DataSet& set, const QDate& from, const QDate& to);
// The text a customer is sent ("王先生您好，您已预约 1月5日（周二）10:00 到店：小保养，定金 ¥100.00 已收。——诚信汽修 电话…").
QString reminderText(const QString& yybh);
// "今日预约 3 个：10:00 王先生 粤A12345 小保养；…" for the main window; empty when none.
QString todayText(const QDate& today);

} // namespace Bookings
