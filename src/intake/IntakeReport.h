#pragma once

#include "orders/ReportEngine.h"

// The data a printed intake (Rep/YJD.fr3) is filled from.
namespace Intake
{

extern const QString kSheet; // 预检单
extern const QString kChecks; // 检查项目
extern const QString kMarks; // 损伤标记
// The name of the outline picture with the marks drawn on it: <img src="picture:预检车况图" ...>.
extern const QString kOutlinePicture;

// Company, the intake with its customer and vehicle, its checklist and marks. False with `why`.
bool setIntakeData(Report::Engine& engine, const QString& yjbh, QString* why);

} // namespace Intake
