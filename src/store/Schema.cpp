#include "store/Schema.h"

#include "core/Money.h"
#include "core/Pinyin.h"
#include "store/AuditChain.h"
#include "store/Database.h"

#include <QByteArray>
#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <QSqlRecord>
#include <QVariant>
#include <cmath>
#include <functional>
#include <iterator>

namespace Store
{

namespace
{

using K = Kind;

const std::vector<Table> kTables = {
    { "GS", "公司资料",
        { { "GSBH", K::Code, "公司编号" }, { "GSMC", K::Text, "公司名称" }, { "DH", K::Text, "电话" },
            { "LXR", K::Text, "联系人" }, { "DZ", K::Text, "地址" }, { "BZ", K::Text, "备注" } } },
    { "YG", "员工",
        { { "ID", K::Id, "ID" }, { "YGBH", K::Code, "员工编号" }, { "YGXM", K::Text, "员工姓名" },
            { "XB", K::Text, "性别" }, { "ZW", K::Text, "职务" }, { "DH", K::Text, "电话" }, { "DZ", K::Text, "地址" },
            { "BZ", K::Text, "备注" }, { "ZT", K::Text, "状态" }, { "PYJM", K::Text, "拼音简码" } } },
    { "FKFS", "付款方式",
        { { "ID", K::Id, "ID" }, { "FKBH", K::Code, "付款方式编号" }, { "FKMC", K::Text, "付款方式" },
            { "HYK", K::Integer, "会员卡支付" } } },
    { "DW", "单位", { { "ID", K::Id, "ID" }, { "DWBH", K::Code, "单位编号" }, { "DWMC", K::Text, "单位名称" } } },
    { "XM", "收费项目",
        { { "ID", K::Id, "ID" }, { "XMBH", K::Text, "项目编号" }, { "XMMC", K::Text, "项目名称" },
            { "JC", K::Text, "简称" }, { "PYJM", K::Text, "拼音简码" }, { "GG", K::Text, "规格" },
            { "DWBH", K::Code, "单位" }, { "SJ", K::Money, "售价" }, { "BZ", K::Text, "备注" },
            { "XMLX", K::Text, "项目类型" },
            // Parts stock: KCSL and CBJ are kept by the stock ledger only. ZJ 1: sold and counted in whole units.
            { "CBJ", K::Money, "成本价" }, { "KCSL", K::Quantity, "库存数量" }, { "AQKC", K::Quantity, "安全库存" },
            { "PP", K::Text, "品牌" }, { "ZLLB", K::Text, "质量类别" }, { "HW", K::Text, "货位" },
            { "ZJ", K::Integer, "整件" },
            // Standard labour hours of a service; the warranty in days and kilometres.
            { "GS", K::Quantity, "工时" }, { "BXTS", K::Integer, "保修天数" }, { "BXLC", K::Integer, "保修里程" },
            // The initials of the name's other readings, one a line (长城: ZC), for search only.
            { "PYQT", K::Text, "其他读音简码" },
            // The barcode on the part's package (EAN-13 and the like), which a scanner types.
            { "TM", K::Text, "条码" } } },
    { "KH", "客户资料",
        { { "ID", K::Id, "ID" }, { "KHBH", K::Code, "客户编号" }, { "KHMC", K::Text, "客户名称" },
            { "JC", K::Text, "客户简称" }, { "DH", K::Text, "客户电话" }, { "LXR", K::Text, "联系人" },
            { "DZ", K::Text, "客户地址" }, { "BZ", K::Text, "备注" }, { "PYJM", K::Text, "拼音简码" },
            // The name's other readings and the contact's initials, one a line, for search only.
            { "PYQT", K::Text, "其他读音简码" } } },
    { "CL", "车辆",
        { { "ID", K::Id, "ID" }, { "KHBH", K::Code, "客户编号" }, { "CLBH", K::Code, "车辆编号" },
            { "CPHM", K::Text, "车牌号码" }, { "CJH", K::Text, "车架号" }, { "QCXH", K::Text, "汽车型号" },
            { "DPH", K::Text, "底盘号" }, { "FDJH", K::Text, "发动机号" }, { "XSLC", K::Real, "行驶里程" },
            { "XCBY", K::Date, "下次保养" }, { "NJSJ", K::Date, "年检时间" }, { "CXDQ", K::Date, "车险到期" },
            { "XCBYLC", K::Real, "下次保养里程" }, { "CLLB", K::Text, "车辆类别" } } },
    { "WX", "维修单",
        { { "ID", K::Id, "ID" }, { "ZDBH", K::DocNo, "维修编号" }, { "ZDSJ", K::DateTime, "维修时间" },
            { "ZDRQ", K::Date, "维修日期" }, { "KHBH", K::Code, "客户编号" }, { "CLBH", K::Code, "车辆编号" },
            { "BZ", K::Text, "备注" }, { "HJJE", K::Money, "合计金额" }, { "YSJE", K::Money, "应收金额" },
            { "YHJE", K::Money, "优惠金额" }, { "SSJE", K::Money, "实收金额" }, { "QKJE", K::Money, "欠款金额" },
            { "HZJE", K::Money, "坏账金额" }, { "SKZT", K::Text, "收款状态" }, { "JCLC", K::Real, "进厂里程" },
            { "XCBY", K::Date, "下次保养" }, { "XCBYLC", K::Real, "下次保养里程" }, { "BBH", K::Integer, "版本号" },
            // The workshop: where the car is (GZZT, with what it waits for in DLBZ), the complaint, the
            // promised and the actual delivery, and the earlier order this one is a comeback of.
            { "GZZT", K::Text, "工作状态" }, { "GZMS", K::Text, "故障描述" }, { "YJJC", K::DateTime, "预计交车" },
            { "JCSJ", K::DateTime, "交车时间" }, { "DLBZ", K::Text, "待料说明" }, { "FXDH", K::DocNo, "返修原单" },
            // An estimate: its latest revision, the one the customer signed, who signed and when; the booking
            // the order came from and the deposit it took.
            { "BJBB", K::Integer, "报价版本" }, { "QRBB", K::Integer, "确认版本" }, { "QRR", K::Text, "确认人" },
            { "QRSJ", K::DateTime, "确认时间" }, { "YYBH", K::DocNo, "预约单号" }, { "DJJE", K::Money, "定金" } } },
    { "WXL", "维修单明细",
        { { "ID", K::Id, "ID" }, { "ZDBH", K::DocNo, "制单编号" }, { "XMBH", K::Text, "项目编号" },
            { "SL", K::Quantity, "数量" }, { "DJ", K::Money, "单价" }, { "JE", K::Money, "金额" },
            { "ZKL", K::Rate, "折扣率" }, { "FWRY", K::Code, "服务人员" }, { "BZ", K::Text, "备注" },
            { "CBJ", K::Money, "成本价" }, { "HYKH", K::Text, "会员卡" }, { "GS", K::Quantity, "工时" },
            { "TCBH", K::Text, "套餐" } } },
    { "SK", "收款",
        { { "ID", K::Id, "ID" }, { "SKBH", K::DocNo, "收款编号" }, { "SKRQ", K::Date, "收款日期" },
            { "YDBH", K::DocNo, "维修编号" }, { "SK", K::Money, "收款金额" }, { "QK", K::Money, "欠款金额" },
            { "HZ", K::Money, "坏账金额" }, { "FKBH", K::Code, "付款方式" }, { "SKLB", K::Text, "收款类别" },
            { "SKSJ", K::DateTime, "收款时间" }, { "SKRBH", K::Text, "收款人编号" }, { "BZ", K::Text, "备注" },
            { "YSKBH", K::DocNo, "原收款编号" },
            // Receipts taken together (one payment by several methods) share the first one's number.
            { "SKPC", K::DocNo, "收款批次" }, { "SYJE", K::Money, "收银金额" }, { "ZLJE", K::Money, "找零金额" } } },
    // Calls and messages about a vehicle's due dates. DQRQ is the latest due date the contact covered.
    { "TXJL", "提醒记录",
        { { "ID", K::Id, "ID" }, { "CLBH", K::Code, "车辆编号" }, { "KHBH", K::Code, "客户编号" },
            { "LXSJ", K::DateTime, "联系时间" }, { "DQRQ", K::Date, "到期日期" }, { "NR", K::Text, "提醒内容" },
            { "JG", K::Text, "联系结果" }, { "BZ", K::Text, "备注" } } },
    { "YH", "用户",
        { { "ID", K::Id, "ID" }, { "YHBH", K::Code, "用户编号" }, { "YHMC", K::Text, "用户名" },
            { "JS", K::Text, "角色" }, { "ZT", K::Text, "状态" }, { "MM", K::Text, "密码散列" },
            { "CWCS", K::Integer, "连续输错次数" }, { "SDSJ", K::DateTime, "锁定至" },
            { "XGMM", K::Integer, "下次登录须改密码" } } },
    { "RZ", "操作日志",
        { { "ID", K::Id, "ID" }, { "RZSJ", K::DateTime, "时间" }, { "YHMC", K::Text, "用户" },
            { "CZ", K::Text, "操作" }, { "DX", K::Text, "对象" }, { "NR", K::Text, "内容" },
            { "JYM", K::Text, "校验码" } } },
    // Settings the whole shop shares, whichever PC reads them: the rights of each role, report bases.
    { "XTSZ", "系统设置",
        { { "ID", K::Id, "ID" }, { "SZMC", K::Text, "设置项" }, { "SZZ", K::Text, "设置值" } } },
    // The highest code or document number ever stored of each kind (a day's numbers per prefix), so
    // that none is issued again after its record was deleted or 系统初始化 emptied the orders.
    { "BHJL", "编号记录",
        { { "ID", K::Id, "ID" }, { "BM", K::Text, "编号类别" }, { "ZDZ", K::Text, "已用最大编号" } } },
    { "GYS", "供应商",
        { { "ID", K::Id, "ID" }, { "GYSBH", K::Code, "供应商编号" }, { "GYSMC", K::Text, "供应商名称" },
            { "LXR", K::Text, "联系人" }, { "DH", K::Text, "电话" }, { "DZ", K::Text, "地址" },
            { "BZ", K::Text, "备注" } } },
    // Purchases and purchase returns (CGLX "1" 采购, "2" 退货); a document is never changed once saved.
    { "CG", "采购单",
        { { "ID", K::Id, "ID" }, { "CGBH", K::DocNo, "采购单号" }, { "CGRQ", K::Date, "采购日期" },
            { "CGSJ", K::DateTime, "采购时间" }, { "GYSBH", K::Code, "供应商" }, { "CGLX", K::Text, "单据类型" },
            { "HJJE", K::Money, "合计金额" }, { "BZ", K::Text, "备注" }, { "DDBH", K::DocNo, "采购订单" } } },
    // Purchase orders sent to a supplier and received against (CG.DDBH): ZT "1" 已下单, "2" 部分到货,
    // "3" 已到货, "4" 作废. What arrived of a line is what the order's purchases brought of its item.
    { "CGDD", "采购订单",
        { { "ID", K::Id, "ID" }, { "DDBH", K::DocNo, "订单编号" }, { "DDRQ", K::Date, "下单日期" },
            { "DDSJ", K::DateTime, "下单时间" }, { "GYSBH", K::Code, "供应商" }, { "ZT", K::Text, "状态" },
            { "HJJE", K::Money, "合计金额" }, { "BZ", K::Text, "备注" } } },
    { "CGDDL", "采购订单明细",
        { { "ID", K::Id, "ID" }, { "DDBH", K::DocNo, "订单编号" }, { "XMBH", K::Text, "项目编号" },
            { "SL", K::Quantity, "订购数量" }, { "DJ", K::Money, "单价" }, { "JE", K::Money, "金额" },
            { "BZ", K::Text, "备注" } } },
    { "CGL", "采购明细",
        { { "ID", K::Id, "ID" }, { "CGBH", K::DocNo, "采购单号" }, { "XMBH", K::Text, "项目编号" },
            { "SL", K::Quantity, "数量" }, { "DJ", K::Money, "单价" }, { "JE", K::Money, "金额" },
            { "BZ", K::Text, "备注" } } },
    // Payments to suppliers; what is owed is purchases less returns less payments.
    { "GYFK", "供应商付款",
        { { "ID", K::Id, "ID" }, { "FKDH", K::DocNo, "付款单号" }, { "FKRQ", K::Date, "付款日期" },
            { "FKSJ", K::DateTime, "付款时间" }, { "GYSBH", K::Code, "供应商" }, { "FKJE", K::Money, "付款金额" },
            { "FKBH", K::Code, "付款方式" }, { "BZ", K::Text, "备注" } } },
    // Stocktakes: the header; each difference booked is a ledger row of the stocktake's number.
    { "PD", "盘点单",
        { { "ID", K::Id, "ID" }, { "PDBH", K::DocNo, "盘点单号" }, { "PDRQ", K::Date, "盘点日期" },
            { "PDSJ", K::DateTime, "盘点时间" }, { "BZ", K::Text, "备注" } } },
    // The stock ledger: one row per movement, SL signed, with the quantity before and after it.
    // LX: "1" 采购入库, "2" 采购退货, "3" 维修领用, "4" 维修退回, "5" 盘点调整. DJID is the row ID of the
    // document (WX, CG, PD), which unlike a daily number is never issued twice.
    { "KCLS", "库存流水",
        { { "ID", K::Id, "ID" }, { "XMBH", K::Text, "项目编号" }, { "LSRQ", K::Date, "发生日期" },
            { "LSSJ", K::DateTime, "发生时间" }, { "LX", K::Text, "类型" }, { "DJBH", K::DocNo, "单据编号" },
            { "DJID", K::Integer, "单据ID" }, { "SL", K::Quantity, "数量" }, { "QCSL", K::Quantity, "变动前数量" },
            { "QMSL", K::Quantity, "变动后数量" }, { "DJ", K::Money, "成本单价" } } },
    // Technician commission: a rule per item (XMBH) or per item type (XMLX), a share of the line amount
    // (FS "比例", BL) or a fixed sum per unit (FS "定额", DE).
    { "TCGZ", "提成规则",
        { { "ID", K::Id, "ID" }, { "XMLX", K::Text, "项目类型" }, { "XMBH", K::Text, "项目编号" },
            { "FS", K::Text, "提成方式" }, { "BL", K::Rate, "提成比例" }, { "DE", K::Money, "每单位提成" },
            { "BZ", K::Text, "备注" } } },
    // The technicians of an order line and their shares; a line without any is its FWRY's alone.
    { "WXLJS", "明细技师",
        { { "ID", K::Id, "ID" }, { "ZDBH", K::DocNo, "维修编号" }, { "WXLID", K::Integer, "明细" },
            { "YGBH", K::Code, "技师" }, { "FE", K::Rate, "份额" } } },
    // Member cards: types, cards, what is left on count cards, and the ledger every balance is the sum of.
    { "KLX", "卡类型",
        { { "ID", K::Id, "ID" }, { "KLXBH", K::Code, "卡类型编号" }, { "KLXMC", K::Text, "卡类型名称" },
            { "KLB", K::Text, "卡类别" }, { "CZGZ", K::Text, "充值赠送" }, { "FWZK", K::Rate, "服务折扣" },
            { "PJZK", K::Rate, "配件折扣" }, { "JG", K::Money, "售价" }, { "YXTS", K::Integer, "有效天数" },
            { "BZ", K::Text, "备注" } } },
    { "KLXXM", "卡类型项目",
        { { "ID", K::Id, "ID" }, { "KLXBH", K::Code, "卡类型编号" }, { "XMBH", K::Text, "项目编号" },
            { "CS", K::Integer, "次数" } } },
    { "HYK", "会员卡",
        { { "ID", K::Id, "ID" }, { "HYKH", K::Text, "卡号" }, { "KHBH", K::Code, "客户编号" },
            { "KLXBH", K::Code, "卡类型" }, { "YE", K::Money, "余额" }, { "YXQ", K::Date, "有效期至" },
            { "ZT", K::Text, "状态" }, { "FKRQ", K::Date, "发卡日期" }, { "YKH", K::Text, "原卡号" },
            { "BZ", K::Text, "备注" } } },
    { "HYKCS", "会员卡剩余次数",
        { { "ID", K::Id, "ID" }, { "HYKH", K::Text, "卡号" }, { "XMBH", K::Text, "项目编号" },
            { "SYCS", K::Integer, "剩余次数" } } },
    { "HYKLS", "会员卡流水",
        { { "ID", K::Id, "ID" }, { "LSBH", K::DocNo, "流水号" }, { "HYKH", K::Text, "卡号" },
            { "LB", K::Text, "类别" }, { "LSRQ", K::Date, "日期" }, { "LSSJ", K::DateTime, "时间" },
            { "XMBH", K::Text, "项目编号" }, { "JE", K::Money, "金额" }, { "QYE", K::Money, "变动前余额" },
            { "HYE", K::Money, "变动后余额" }, { "CS", K::Integer, "次数" }, { "QCS", K::Integer, "变动前次数" },
            { "HCS", K::Integer, "变动后次数" }, { "SKJE", K::Money, "收付金额" }, { "FKBH", K::Code, "付款方式" },
            { "YDBH", K::Text, "源单号" }, { "BZ", K::Text, "备注" } } },
    // The ids of writes done (a save, a collection), each stored with its write: a try repeated after the
    // connection went at its COMMIT finds it and is not done twice. JG: the number the write gave.
    { "XRJL", "写入记录",
        { { "ID", K::Id, "ID" }, { "XRID", K::Code, "写入标识" }, { "SJ", K::DateTime, "时间" },
            { "JG", K::Text, "结果" } } },
    // The workshop: every change of an order's work status (who, when, from what), the technicians' clock
    // on orders and lines, the labour rate (of the shop when CLLB is empty, else of a vehicle class), and
    // the counter every workshop change counts up, which the boards on other PCs watch.
    { "GZZTLS", "工作状态记录",
        { { "ID", K::Id, "ID" }, { "ZDBH", K::DocNo, "维修编号" }, { "QZT", K::Text, "原状态" },
            { "GZZT", K::Text, "新状态" }, { "BDSJ", K::DateTime, "变动时间" }, { "YHMC", K::Text, "用户" },
            { "BZ", K::Text, "说明" } } },
    { "BGJL", "报工记录",
        { { "ID", K::Id, "ID" }, { "YGBH", K::Code, "技师" }, { "ZDBH", K::DocNo, "维修编号" },
            { "WXLID", K::Integer, "明细" }, { "KSSJ", K::DateTime, "开始时间" }, { "JSSJ", K::DateTime, "结束时间" },
            { "SC", K::Integer, "秒数" } } },
    { "GSDJ", "工时单价", { { "ID", K::Id, "ID" }, { "CLLB", K::Text, "车辆类别" }, { "DJ", K::Money, "工时单价" } } },
    { "BDJS", "变动计数", { { "ID", K::Id, "ID" }, { "N", K::Integer, "计数" } } },
    // An order line waiting for its part on a purchase order (状态 1 waiting, 2 arrived).
    { "WXDL", "维修待料",
        { { "ID", K::Id, "ID" }, { "ZDBH", K::DocNo, "维修编号" }, { "WXLID", K::Integer, "明细" },
            { "XMBH", K::Text, "项目编号" }, { "DDBH", K::DocNo, "采购订单" }, { "ZT", K::Text, "状态" },
            { "DJSJ", K::DateTime, "登记时间" }, { "DHSJ", K::DateTime, "到货时间" } } },
    // Intake checks: the car as it came in (mileage, fuel, complaint), its checklist, the damage marked on
    // the outline (X, Y as fractions of the view), its photos (files in the data folder), the order it
    // turned into and when the customer's signature was taken.
    { "YJ", "预检单",
        { { "ID", K::Id, "ID" }, { "YJBH", K::DocNo, "预检单号" }, { "YJRQ", K::Date, "预检日期" },
            { "YJSJ", K::DateTime, "预检时间" }, { "KHBH", K::Code, "客户编号" }, { "CLBH", K::Code, "车辆编号" },
            { "JCLC", K::Real, "进厂里程" }, { "YL", K::Text, "油量" }, { "GZMS", K::Text, "客户描述" },
            { "BZ", K::Text, "备注" }, { "JCR", K::Text, "接车人" }, { "ZDBH", K::DocNo, "维修编号" },
            { "QZSJ", K::DateTime, "签字时间" }, { "QZR", K::Text, "签字登记人" } } },
    { "YJJC", "预检检查项",
        { { "ID", K::Id, "ID" }, { "YJBH", K::DocNo, "预检单号" }, { "XH", K::Integer, "序号" },
            { "XMMC", K::Text, "检查项目" }, { "ZT", K::Text, "状态" }, { "BZ", K::Text, "说明" } } },
    { "YJSS", "预检损伤",
        { { "ID", K::Id, "ID" }, { "YJBH", K::DocNo, "预检单号" }, { "MW", K::Text, "部位" },
            { "X", K::Real, "横向位置" }, { "Y", K::Real, "纵向位置" }, { "LX", K::Text, "损伤类型" },
            { "BZ", K::Text, "说明" } } },
    { "YJZP", "预检照片",
        { { "ID", K::Id, "ID" }, { "YJBH", K::DocNo, "预检单号" }, { "WJM", K::Text, "文件名" },
            { "SLT", K::Text, "缩略图" }, { "KD", K::Integer, "宽" }, { "GD", K::Integer, "高" },
            { "ZJS", K::Integer, "字节数" }, { "SJ", K::DateTime, "添加时间" }, { "BZ", K::Text, "说明" } } },
    // Work the customer declined for now (客户暂不做), kept on the vehicle: ZT "1" 待做, "2" 已加入
    // (the order JRDH took it), "3" 不再建议.
    { "JYXM", "建议项目",
        { { "ID", K::Id, "ID" }, { "CLBH", K::Code, "车辆编号" }, { "KHBH", K::Code, "客户编号" },
            { "ZDBH", K::DocNo, "维修编号" }, { "XMBH", K::Text, "项目编号" }, { "SL", K::Quantity, "数量" },
            { "DJ", K::Money, "单价" }, { "JE", K::Money, "金额" }, { "JYRQ", K::Date, "建议日期" },
            { "ZT", K::Text, "状态" }, { "JRDH", K::DocNo, "加入维修单" }, { "BZ", K::Text, "备注" } } },
    // Service packages: items with quantities sold together, for some car models (SYCX, empty: any), at a
    // package price (JGFS 套餐价, TCJ) or a package discount (JGFS 折扣, ZKL).
    { "TC", "服务套餐",
        { { "ID", K::Id, "ID" }, { "TCBH", K::Text, "套餐编号" }, { "TCMC", K::Text, "套餐名称" },
            { "PYJM", K::Text, "拼音简码" }, { "SYCX", K::Text, "适用车型" }, { "JGFS", K::Text, "计价方式" },
            { "TCJ", K::Money, "套餐价" }, { "ZKL", K::Rate, "套餐折扣" }, { "BZ", K::Text, "备注" } } },
    { "TCL", "套餐明细",
        { { "ID", K::Id, "ID" }, { "TCBH", K::Text, "套餐编号" }, { "XMBH", K::Text, "项目编号" },
            { "SL", K::Quantity, "数量" } } },
    // Each revision of an estimate as the customer was shown it, lines included, kept once made.
    { "BJ", "报价单",
        { { "ID", K::Id, "ID" }, { "ZDBH", K::DocNo, "维修编号" }, { "BB", K::Integer, "版本" },
            { "BJSJ", K::DateTime, "报价时间" }, { "YHMC", K::Text, "报价人" }, { "HJJE", K::Money, "合计金额" },
            { "QRR", K::Text, "确认人" }, { "QRSJ", K::DateTime, "确认时间" } } },
    { "BJL", "报价明细",
        { { "ID", K::Id, "ID" }, { "ZDBH", K::DocNo, "维修编号" }, { "BB", K::Integer, "版本" },
            { "XMBH", K::Text, "项目编号" }, { "XMMC", K::Text, "项目名称" }, { "GG", K::Text, "规格" },
            { "DWMC", K::Text, "单位" }, { "SL", K::Quantity, "数量" }, { "DJ", K::Money, "单价" },
            { "ZKL", K::Rate, "折扣率" }, { "JE", K::Money, "金额" }, { "BZ", K::Text, "备注" } } },
    // Bookings: when, who and what for, who took it, the deposit with its receipt; ZT 已预约, 已到店, 未到, 取消.
    { "YY", "预约",
        { { "ID", K::Id, "ID" }, { "YYBH", K::DocNo, "预约单号" }, { "YYRQ", K::Date, "预约日期" },
            { "YYSJ", K::DateTime, "预约时间" }, { "KHBH", K::Code, "客户编号" }, { "CLBH", K::Code, "车辆编号" },
            { "NR", K::Text, "预约项目" }, { "DJR", K::Text, "登记人" }, { "DJSJ", K::DateTime, "登记时间" },
            { "DJJE", K::Money, "定金" }, { "FKBH", K::Code, "定金付款方式" }, { "SJBH", K::DocNo, "定金收据" },
            { "ZT", K::Text, "状态" }, { "ZDBH", K::DocNo, "维修编号" }, { "BZ", K::Text, "备注" } } },
    // The technicians' phones: each technician's PIN (a salted slow hash, as the users' passwords), and the
    // lines a technician reported finished. Apart from YG and WXL so that the screens that write those
    // whole rows never carry a PIN or overwrite a finish reported meanwhile.
    { "JSPIN", "技师PIN",
        { { "ID", K::Id, "ID" }, { "YGBH", K::Code, "技师" }, { "MM", K::Text, "PIN散列" },
            { "SZSJ", K::DateTime, "设置时间" } } },
    { "WXLWG", "明细完工",
        { { "ID", K::Id, "ID" }, { "ZDBH", K::DocNo, "维修编号" }, { "WXLID", K::Integer, "明细" },
            { "YGBH", K::Code, "技师" }, { "WGSJ", K::DateTime, "完工时间" } } },
};

// Columns that version 4 added to existing tables (reminders and mileage), in table order.
struct AddedColumn {
    const char* table;
    const char* column;
};
const AddedColumn kAddedIn4[] = { { "CL", "XCBYLC" }, { "WX", "JCLC" }, { "WX", "XCBY" }, { "WX", "XCBYLC" } };
// Version 5: users, the audit log, and the receipt a reversal undoes.
const AddedColumn kAddedIn5[] = { { "SK", "YSKBH" } };
// Version 6: parts stock on the charge items, and the cost of an order line at issue.
const AddedColumn kAddedIn6[] = { { "XM", "CBJ" }, { "XM", "KCSL" }, { "XM", "AQKC" }, { "XM", "PP" },
    { "XM", "ZLLB" }, { "XM", "HW" }, { "WXL", "CBJ" } };
// Version 9: the order's version, counted up by every write of it, so a save from a stale copy is refused.
const AddedColumn kAddedIn9[] = { { "WX", "BBH" } };
// Version 10: member cards; the card a line is redeemed with, the payment method that pays from a card.
const AddedColumn kAddedInCards[] = { { "FKFS", "HYK" }, { "WXL", "HYKH" } };
// Version 12: a password the owner reset must be changed at the next sign-in; shared settings (XTSZ).
const AddedColumn kAddedIn12[] = { { "YH", "XGMM" } };
// Version 13: stock in hundredths like order lines; parts sold only whole.
const AddedColumn kAddedIn13[] = { { "XM", "ZJ" } };
// Version 17: a payment in several methods (SK.SKPC), the cash tendered and the change given.
// The audit log's chain: each row's hash of the row before and of itself.
const AddedColumn kAddedAuditChain[] = { { "RZ", "JYM" } };
// Purchase orders: the order a purchase received against.
const AddedColumn kAddedPurchaseOrders[] = { { "CG", "DDBH" } };
const AddedColumn kAddedIn17[] = { { "SK", "SKPC" }, { "SK", "SYJE" }, { "SK", "ZLJE" } };
// The pinyin version: the initials of other readings, searched apart from the likely one.
const AddedColumn kAddedInPinyin[] = { { "KH", "PYQT" }, { "XM", "PYQT" } };
// Employees' initials, read as people's names, so an employee is picked by typing them.
const AddedColumn kAddedEmployeePinyin[] = { { "YG", "PYJM" } };
// Packages on order lines, estimates on orders, the booking an order came from with its deposit.
const AddedColumn kAddedFrontDesk[] = { { "WXL", "TCBH" }, { "WX", "BJBB" }, { "WX", "QRBB" }, { "WX", "QRR" },
    { "WX", "QRSJ" }, { "WX", "YYBH" }, { "WX", "DJJE" } };

// Barcodes of charge items.
const AddedColumn kAddedBarcode[] = { { "XM", "TM" } };

// The workshop floor: work status, complaint, promised time, delivery, comebacks; labour hours and
// warranty of items; vehicle classes.
const AddedColumn kAddedWorkshop[] = { { "WX", "GZZT" }, { "WX", "GZMS" }, { "WX", "YJJC" }, { "WX", "JCSJ" },
    { "WX", "DLBZ" }, { "WX", "FXDH" }, { "WXL", "GS" }, { "XM", "GS" }, { "XM", "BXTS" }, { "XM", "BXLC" },
    { "CL", "CLLB" } };

// Tables that came with a later version, created by its upgrade step.
bool tableSince(const char* table, int version)
{
    if (version == 4)
        return qstrcmp(table, "TXJL") == 0;
    if (version == 5)
        return qstrcmp(table, "YH") == 0 || qstrcmp(table, "RZ") == 0;
    if (version == 6)
        for (const char* stock : { "GYS", "CG", "CGL", "GYFK", "PD", "KCLS" })
            if (qstrcmp(table, stock) == 0)
                return true;
    if (version == 7)
        return qstrcmp(table, "TCGZ") == 0 || qstrcmp(table, "WXLJS") == 0;
    if (version == 12)
        return qstrcmp(table, "XTSZ") == 0;
    if (version == PurchaseOrderVersion)
        return qstrcmp(table, "CGDD") == 0 || qstrcmp(table, "CGDDL") == 0;
    if (version == NumberingVersion)
        return qstrcmp(table, "BHJL") == 0;
    if (version == 10)
        for (const char* card : { "KLX", "KLXXM", "HYK", "HYKCS", "HYKLS" })
            if (qstrcmp(table, card) == 0)
                return true;
    if (version == 14)
        return qstrcmp(table, "XRJL") == 0;
    if (version == TechnicianWebVersion)
        return qstrcmp(table, "JSPIN") == 0 || qstrcmp(table, "WXLWG") == 0;
    if (version == WorkshopVersion)
        for (const char* w : { "GZZTLS", "BGJL", "GSDJ", "BDJS" })
            if (qstrcmp(table, w) == 0)
                return true;
    if (version == IntakeVersion)
        for (const char* w : { "YJ", "YJJC", "YJSS", "YJZP", "JYXM" })
            if (qstrcmp(table, w) == 0)
                return true;
    if (version == FrontDeskVersion)
        for (const char* f : { "TC", "TCL", "BJ", "BJL", "YY" })
            if (qstrcmp(table, f) == 0)
                return true;
    if (version == PartsAwaitedVersion)
        return qstrcmp(table, "WXDL") == 0;
    return false;
}

// Tables whose text columns hold at most 255 characters.
bool limitsText(const QString& table)
{
    return table == QLatin1String("XM") || table == QLatin1String("KH") || table == QLatin1String("WX")
        || table == QLatin1String("WXL") || table == QLatin1String("GYS") || table == QLatin1String("CG")
        || table == QLatin1String("CGL") || table == QLatin1String("CGDD") || table == QLatin1String("CGDDL")
        || table == QLatin1String("TC") || table == QLatin1String("TCL") || table == QLatin1String("BJ")
        || table == QLatin1String("BJL") || table == QLatin1String("YY");
}

bool onServer(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

QString columnDefinition(const Table& t, const Column& c, bool server = false)
{
    const QString n = QString::fromLatin1(c.name);
    if (server) {
        // The server's types hold exactly what SQLite's checks below enforce.
        switch (c.kind) {
        case K::Id:
            return n + QStringLiteral(" BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        case K::Integer:
        case K::Money:
        case K::Rate:
        case K::Quantity:
            return n + QStringLiteral(" BIGINT");
        case K::Real:
            return n + QStringLiteral(" DOUBLE PRECISION");
        default:
            break;
        }
        QString def = n + QStringLiteral(" TEXT");
        if (c.kind == K::Text && limitsText(QString::fromLatin1(t.name)))
            def += QStringLiteral(" CHECK (length(%1) <= 255)").arg(n);
        return def;
    }
    switch (c.kind) {
    case K::Id:
        return n + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    case K::Integer:
    case K::Money:
    case K::Rate:
    case K::Quantity:
        // Exact numbers only: SQLite would otherwise keep a stray text in a numeric column.
        return n + QStringLiteral(" INTEGER CHECK (typeof(%1) IN ('integer','null'))").arg(n);
    case K::Real:
        return n + QStringLiteral(" REAL CHECK (typeof(%1) IN ('integer','real','null'))").arg(n);
    case K::Code:
    case K::DocNo:
    case K::Text:
    case K::Date:
    case K::DateTime:
        break;
    }
    QString def = n + QStringLiteral(" TEXT");
    if (c.kind == K::Text && limitsText(QString::fromLatin1(t.name)))
        def += QStringLiteral(" CHECK (length(%1) <= 255)").arg(n);
    return def;
}

struct Index {
    const char* name;
    const char* table;
    const char* columns;
    bool unique;
};

const Index kIndexes[] = {
    { "UX_XRJL_XRID", "XRJL", "XRID", true },
    { "UX_JSPIN_YGBH", "JSPIN", "YGBH", true },
    // By order and line: a line's ID can come again once 系统初始化 emptied the lines, an order number never.
    { "UX_WXLWG_ZDBH_WXLID", "WXLWG", "ZDBH, WXLID", true },
    { "IX_XRJL_SJ", "XRJL", "SJ", false },
    { "UX_GS_GSBH", "GS", "GSBH", true },
    { "UX_YG_YGBH", "YG", "YGBH", true },
    { "UX_FKFS_FKBH", "FKFS", "FKBH", true },
    { "UX_DW_DWBH", "DW", "DWBH", true },
    { "UX_XM_XMBH", "XM", "XMBH", true },
    { "UX_KH_KHBH", "KH", "KHBH", true },
    { "UX_CL_CLBH", "CL", "CLBH", true },
    { "UX_WX_ZDBH", "WX", "ZDBH", true },
    { "UX_SK_SKBH", "SK", "SKBH", true },
    { "IX_XM_DWBH", "XM", "DWBH", false },
    { "IX_CL_KHBH", "CL", "KHBH, CLBH", false },
    { "IX_WX_ZDRQ", "WX", "ZDRQ", false },
    { "IX_WX_KHBH", "WX", "KHBH, CLBH", false },
    { "IX_WXL_ZDBH", "WXL", "ZDBH", false },
    { "IX_WXL_XMBH", "WXL", "XMBH", false },
    { "IX_WXL_FWRY", "WXL", "FWRY", false },
    { "IX_SK_YDBH", "SK", "YDBH", false },
    { "IX_SK_SKRQ", "SK", "SKRQ", false },
    { "IX_SK_FKBH", "SK", "FKBH", false },
    // Searches and duplicate checks of the front desk: a plate, a name with its phone.
    { "IX_CL_CPHM", "CL", "CPHM", false },
    { "IX_KH_KHMC", "KH", "KHMC, DH", false },
    // The due list reads each date by range; the contact log by vehicle.
    { "IX_CL_XCBY", "CL", "XCBY", false },
    { "IX_CL_NJSJ", "CL", "NJSJ", false },
    { "IX_CL_CXDQ", "CL", "CXDQ", false },
    { "IX_TXJL_CLBH", "TXJL", "CLBH, DQRQ", false },
    // A receipt is reversed at most once, even by two PCs at the same instant.
    { "UX_SK_YSKBH", "SK", "YSKBH", true },
    { "UX_YH_YHBH", "YH", "YHBH", true },
    { "UX_YH_YHMC", "YH", "YHMC", true },
    { "IX_RZ_RZSJ", "RZ", "RZSJ", false },
    // Reports: the debts by status (their age and amount read from the index alone), vehicles per day
    // read from the index alone, commission by line.
    { "IX_WX_SKZT", "WX", "SKZT, KHBH, ZDRQ, QKJE", false },
    { "IX_WX_ZDRQ_CLBH", "WX", "ZDRQ, CLBH", false },
    // The vehicles that came in a range: one probe per vehicle instead of every order.
    { "IX_WX_CLBH_ZDRQ", "WX", "CLBH, ZDRQ", false },
    { "IX_TCGZ_XMBH", "TCGZ", "XMBH", false },
    // The owing orders of the last days (aging), read from the index alone.
    { "IX_WX_SKZT_ZDRQ", "WX", "SKZT, ZDRQ, KHBH, QKJE", false },
    { "IX_WXLJS_WXLID", "WXLJS", "WXLID", false },
    { "UX_XTSZ_SZMC", "XTSZ", "SZMC", true },
    { "UX_CGDD_DDBH", "CGDD", "DDBH", true },
    { "IX_CGDD_GYSBH", "CGDD", "GYSBH", false },
    { "IX_CGDDL_DDBH", "CGDDL", "DDBH", false },
    { "IX_CG_DDBH", "CG", "DDBH", false },
    { "UX_BHJL_BM", "BHJL", "BM", true },
    // Intakes by number, by vehicle (its history), by the order they turned into; their parts by intake;
    // the suggestions of a vehicle, and the open ones by date (the reminders).
    { "UX_YJ_YJBH", "YJ", "YJBH", true },
    { "IX_YJ_CLBH", "YJ", "CLBH, YJRQ", false },
    { "IX_YJ_ZDBH", "YJ", "ZDBH", false },
    { "IX_YJJC_YJBH", "YJJC", "YJBH", false },
    { "IX_YJSS_YJBH", "YJSS", "YJBH", false },
    { "IX_YJZP_YJBH", "YJZP", "YJBH", false },
    { "IX_JYXM_CLBH", "JYXM", "CLBH, ZT", false },
    { "IX_JYXM_ZT", "JYXM", "ZT, JYRQ", false },
    // Packages by code and name; an order's estimate revisions; bookings by day, customer and order.
    { "UX_TC_TCBH", "TC", "TCBH", true },
    { "IX_TC_TCMC", "TC", "TCMC", false },
    { "UX_TCL_TCBH", "TCL", "TCBH, XMBH", true },
    { "UX_BJ_ZDBH", "BJ", "ZDBH, BB", true },
    { "IX_BJL_ZDBH", "BJL", "ZDBH, BB", false },
    { "UX_YY_YYBH", "YY", "YYBH", true },
    { "IX_YY_YYRQ", "YY", "YYRQ, YYSJ", false },
    { "IX_YY_KHBH", "YY", "KHBH, ZT", false },
    { "IX_YY_ZDBH", "YY", "ZDBH", false },
    { "IX_XM_TM", "XM", "TM", false },
    // An order's shares, read from the index alone when a save looks for those of lines that went.
    { "IX_WXLJS_ZDBH", "WXLJS", "ZDBH, WXLID", false },
};

// Added with the workshop: the cars in the shop by status, an order's status history and clock, a
// technician's open clock, the comebacks of an order.
const Index kWorkshopIndexes[] = {
    { "IX_WX_GZZT", "WX", "GZZT", false },
    { "IX_WX_FXDH", "WX", "FXDH", false },
    { "IX_GZZTLS_ZDBH", "GZZTLS", "ZDBH", false },
    { "IX_BGJL_JSSJ", "BGJL", "JSSJ, YGBH", false },
    { "IX_BGJL_ZDBH", "BGJL", "ZDBH", false },
    { "IX_WXDL_DDBH", "WXDL", "DDBH, XMBH", false },
    { "IX_WXDL_ZDBH", "WXDL", "ZDBH", false },
    { "UX_GSDJ_CLLB", "GSDJ", "CLLB", true },
};

// Indexes that came with a later version, created by its upgrade step.
bool indexSince(const Index& ix, int version)
{
    const QLatin1String name(ix.name);
    if (version == 3)
        return name == QLatin1String("IX_CL_CPHM") || name == QLatin1String("IX_KH_KHMC");
    if (version == 4)
        return name == QLatin1String("IX_CL_XCBY") || name == QLatin1String("IX_CL_NJSJ")
            || name == QLatin1String("IX_CL_CXDQ") || name == QLatin1String("IX_TXJL_CLBH");
    if (version == 5)
        return qstrcmp(ix.table, "YH") == 0 || qstrcmp(ix.table, "RZ") == 0 || name == QLatin1String("UX_SK_YSKBH");
    if (version == 7)
        return name == QLatin1String("IX_WX_SKZT") || name == QLatin1String("IX_WX_ZDRQ_CLBH")
            || qstrcmp(ix.table, "TCGZ") == 0 || name == QLatin1String("IX_WXLJS_WXLID");
    if (version == 11)
        return name == QLatin1String("IX_WX_CLBH_ZDRQ");
    if (version == ReportTotalsVersion)
        return name == QLatin1String("IX_WX_SKZT_ZDRQ");
    if (version == 12)
        return qstrcmp(ix.table, "XTSZ") == 0;
    if (version == PurchaseOrderVersion)
        return qstrcmp(ix.table, "CGDD") == 0 || qstrcmp(ix.table, "CGDDL") == 0 || qstrcmp(ix.name, "IX_CG_DDBH") == 0;
    if (version == 14)
        return qstrcmp(ix.table, "XRJL") == 0;
    if (version == NumberingVersion)
        return qstrcmp(ix.table, "BHJL") == 0;
    if (version == IntakeVersion)
        for (const char* w : { "YJ", "YJJC", "YJSS", "YJZP", "JYXM" })
            if (qstrcmp(ix.table, w) == 0)
                return true;
    if (version == FrontDeskVersion)
        for (const char* f : { "TC", "TCL", "BJ", "BJL", "YY" })
            if (qstrcmp(ix.table, f) == 0)
                return true;
    if (version == BarcodeVersion)
        return qstrcmp(ix.name, "IX_XM_TM") == 0;
    if (version == PartsAwaitedVersion)
        return qstrcmp(ix.table, "WXDL") == 0;
    if (version == TechnicianWebVersion)
        return qstrcmp(ix.table, "JSPIN") == 0 || qstrcmp(ix.table, "WXLWG") == 0;
    if (version == ShareByOrderVersion)
        return name == QLatin1String("IX_WXLJS_ZDBH");
    return false;
}

// The audit log is only ever added to: the store itself refuses to change or remove a row.
const char* const kAuditAppendOnly[] = {
    "CREATE TRIGGER TR_RZ_NO_UPDATE BEFORE UPDATE ON RZ BEGIN SELECT RAISE(ABORT, 'RZ is append-only'); END",
    "CREATE TRIGGER TR_RZ_NO_DELETE BEFORE DELETE ON RZ BEGIN SELECT RAISE(ABORT, 'RZ is append-only'); END",
};

// A user is changed only with its log row, written first in the same transaction: the program's login,
// used by hand, cannot add, remove or promote a user or set a password unseen. The sign-in's count of
// wrong passwords (CWCS, SDSJ) is not guarded. On SQLite the log's last row is the transaction's own, as
// a file has one writer at a time.
#define YH_GUARDED_CHANGE "(NEW.YHBH IS NOT OLD.YHBH OR NEW.YHMC IS NOT OLD.YHMC OR NEW.JS IS NOT OLD.JS OR " \
                          "NEW.ZT IS NOT OLD.ZT OR NEW.MM IS NOT OLD.MM OR NEW.XGMM IS NOT OLD.XGMM)"
#define YH_SERVER_CHANGE "(NEW.YHBH IS DISTINCT FROM OLD.YHBH OR NEW.YHMC IS DISTINCT FROM OLD.YHMC OR " \
    "NEW.JS IS DISTINCT FROM OLD.JS OR NEW.ZT IS DISTINCT FROM OLD.ZT OR NEW.MM IS DISTINCT FROM OLD.MM OR " \
    "NEW.XGMM IS DISTINCT FROM OLD.XGMM)"
#define YH_NOT_LOGGED(code) "(SELECT CZ || '|' || COALESCE(DX, '') FROM RZ ORDER BY ID DESC LIMIT 1) IS NOT '用户变更|' || " code
#define YH_REFUSE "BEGIN SELECT RAISE(ABORT, 'YH is changed only with its log row'); END"
const char* const kUserGuard[] = {
    "CREATE TRIGGER TR_YH_LOGGED_INSERT BEFORE INSERT ON YH WHEN " YH_NOT_LOGGED("NEW.YHBH") " " YH_REFUSE,
    "CREATE TRIGGER TR_YH_LOGGED_UPDATE BEFORE UPDATE ON YH WHEN " YH_GUARDED_CHANGE " AND " YH_NOT_LOGGED("OLD.YHBH")
    " " YH_REFUSE,
    "CREATE TRIGGER TR_YH_LOGGED_DELETE BEFORE DELETE ON YH WHEN " YH_NOT_LOGGED("OLD.YHBH") " " YH_REFUSE,
};
const char* const kDropUserGuard[] = {
    "DROP TRIGGER IF EXISTS TR_YH_LOGGED_INSERT",
    "DROP TRIGGER IF EXISTS TR_YH_LOGGED_UPDATE",
    "DROP TRIGGER IF EXISTS TR_YH_LOGGED_DELETE",
};
// On the server, a log row of this very transaction (its xmin), among the last ones written.
const char* const kServerUserGuard[] = {
    "CREATE OR REPLACE FUNCTION YH_LOGGED() RETURNS trigger LANGUAGE plpgsql AS $$ DECLARE code text; BEGIN "
    "IF TG_OP = 'UPDATE' AND NOT " YH_SERVER_CHANGE " THEN RETURN NEW; END IF; "
    "IF TG_OP = 'INSERT' THEN code := NEW.YHBH; ELSE code := OLD.YHBH; END IF; "
    "IF NOT EXISTS (SELECT 1 FROM (SELECT CZ, DX, xmin AS X FROM RZ ORDER BY ID DESC LIMIT 100) r WHERE r.CZ = '用户变更' "
    "AND r.DX = code AND r.X::text::bigint = txid_current() % 4294967296) THEN "
    "RAISE EXCEPTION 'YH is changed only with its log row' USING ERRCODE = 'insufficient_privilege'; END IF; "
    "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$",
    "CREATE TRIGGER TR_YH_LOGGED BEFORE INSERT OR UPDATE OR DELETE ON YH FOR EACH ROW EXECUTE FUNCTION YH_LOGGED()",
};
const char* const kServerDropUserGuard[] = {
    "DROP TRIGGER IF EXISTS TR_YH_LOGGED ON YH",
};
#undef YH_GUARDED_CHANGE
#undef YH_SERVER_CHANGE
#undef YH_NOT_LOGGED
#undef YH_REFUSE

// Added with the parts stock (version 6).
const Index kStockIndexes[] = {
    { "UX_GYS_GYSBH", "GYS", "GYSBH", true },
    { "UX_CG_CGBH", "CG", "CGBH", true },
    { "UX_GYFK_FKDH", "GYFK", "FKDH", true },
    { "UX_PD_PDBH", "PD", "PDBH", true },
    { "IX_CG_GYSBH", "CG", "GYSBH", false },
    { "IX_CG_CGRQ", "CG", "CGRQ", false },
    { "IX_CGL_CGBH", "CGL", "CGBH", false },
    { "IX_CGL_XMBH", "CGL", "XMBH", false },
    { "IX_GYFK_GYSBH", "GYFK", "GYSBH", false },
    { "IX_GYFK_FKRQ", "GYFK", "FKRQ", false },
    { "IX_PD_PDRQ", "PD", "PDRQ", false },
    { "IX_KCLS_XMBH", "KCLS", "XMBH, LSRQ", false },
    { "IX_KCLS_DJBH", "KCLS", "DJBH", false },
    { "IX_KCLS_LSRQ", "KCLS", "LSRQ", false },
    { "IX_XM_XMLX", "XM", "XMLX", false },
};

// Added with the member cards (version 10).
const Index kCardIndexes[] = {
    { "UX_KLX_KLXBH", "KLX", "KLXBH", true },
    { "UX_KLXXM_KLXBH", "KLXXM", "KLXBH, XMBH", true },
    { "UX_HYK_HYKH", "HYK", "HYKH", true },
    { "IX_HYK_KHBH", "HYK", "KHBH", false },
    { "IX_HYK_KLXBH", "HYK", "KLXBH", false },
    { "IX_HYK_YXQ", "HYK", "YXQ", false },
    { "UX_HYKCS_HYKH", "HYKCS", "HYKH, XMBH", true },
    { "IX_HYKCS_XMBH", "HYKCS", "XMBH", false },
    { "UX_HYKLS_LSBH", "HYKLS", "LSBH", true },
    { "IX_HYKLS_HYKH", "HYKLS", "HYKH", false },
    { "IX_HYKLS_LSRQ", "HYKLS", "LSRQ", false },
    { "IX_HYKLS_YDBH", "HYKLS", "YDBH", false },
    { "IX_WXL_HYKH", "WXL", "HYKH", false },
};


// A line that changes its item no longer holds the cost of the old one; the stock logic fills it again.
const char* const kStockTriggers[] = {
    "CREATE TRIGGER TR_WXL_CBJ AFTER UPDATE OF XMBH ON WXL WHEN OLD.XMBH IS NOT NEW.XMBH "
    "BEGIN UPDATE WXL SET CBJ=NULL WHERE ID=NEW.ID; END",
};
const char* const kServerStockTriggers[] = {
    "CREATE FUNCTION WXL_CBJ() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN NEW.CBJ := NULL; RETURN NEW; END $$",
    "CREATE TRIGGER TR_WXL_CBJ BEFORE UPDATE OF XMBH ON WXL FOR EACH ROW "
    "WHEN (OLD.XMBH IS DISTINCT FROM NEW.XMBH) EXECUTE FUNCTION WXL_CBJ()",
};

// The count and amounts of the orders of each day and status, so that totals over any range of days
// read a few rows a day instead of every order. Empty day and status are kept as ''; an empty amount
// counts as 0, as every reader of WX takes it.
// One order added to, and taken from, the totals of its day and status; the triggers combine them.
#define WXTJ_ADD_NEW                                                                                                   \
    "INSERT INTO WXTJ (ZDRQ, SKZT, N, HJJE, YSJE, YHJE, SSJE, QKJE, HZJE) VALUES (COALESCE(NEW.ZDRQ,''), "             \
    "COALESCE(NEW.SKZT,''), 1, COALESCE(NEW.HJJE,0), COALESCE(NEW.YSJE,0), COALESCE(NEW.YHJE,0), "                     \
    "COALESCE(NEW.SSJE,0), COALESCE(NEW.QKJE,0), COALESCE(NEW.HZJE,0)) ON CONFLICT (ZDRQ, SKZT) DO UPDATE SET "        \
    "N=N+1, HJJE=HJJE+excluded.HJJE, YSJE=YSJE+excluded.YSJE, YHJE=YHJE+excluded.YHJE, "                               \
    "SSJE=SSJE+excluded.SSJE, QKJE=QKJE+excluded.QKJE, HZJE=HZJE+excluded.HZJE; "
// The server wants the existing row's columns named by their table in the upsert.
#define WXTJ_ADD_NEW_SERVER                                                                                            \
    "INSERT INTO WXTJ (ZDRQ, SKZT, N, HJJE, YSJE, YHJE, SSJE, QKJE, HZJE) VALUES (COALESCE(NEW.ZDRQ,''), "             \
    "COALESCE(NEW.SKZT,''), 1, COALESCE(NEW.HJJE,0), COALESCE(NEW.YSJE,0), COALESCE(NEW.YHJE,0), "                     \
    "COALESCE(NEW.SSJE,0), COALESCE(NEW.QKJE,0), COALESCE(NEW.HZJE,0)) ON CONFLICT (ZDRQ, SKZT) DO UPDATE SET "        \
    "N=WXTJ.N+1, HJJE=WXTJ.HJJE+excluded.HJJE, YSJE=WXTJ.YSJE+excluded.YSJE, YHJE=WXTJ.YHJE+excluded.YHJE, "           \
    "SSJE=WXTJ.SSJE+excluded.SSJE, QKJE=WXTJ.QKJE+excluded.QKJE, HZJE=WXTJ.HZJE+excluded.HZJE; "
#define WXTJ_TAKE_OLD                                                                                                  \
    "UPDATE WXTJ SET N=N-1, HJJE=HJJE-COALESCE(OLD.HJJE,0), YSJE=YSJE-COALESCE(OLD.YSJE,0), "                          \
    "YHJE=YHJE-COALESCE(OLD.YHJE,0), SSJE=SSJE-COALESCE(OLD.SSJE,0), QKJE=QKJE-COALESCE(OLD.QKJE,0), "                 \
    "HZJE=HZJE-COALESCE(OLD.HZJE,0) WHERE ZDRQ=COALESCE(OLD.ZDRQ,'') AND SKZT=COALESCE(OLD.SKZT,''); "

const char* const kOrderTotals[] = {
    "CREATE TABLE WXTJ (ZDRQ TEXT NOT NULL, SKZT TEXT NOT NULL, N INTEGER NOT NULL, HJJE INTEGER NOT NULL, "
    "YSJE INTEGER NOT NULL, YHJE INTEGER NOT NULL, SSJE INTEGER NOT NULL, QKJE INTEGER NOT NULL, "
    "HZJE INTEGER NOT NULL, PRIMARY KEY (ZDRQ, SKZT)) WITHOUT ROWID",
    "CREATE TRIGGER TR_WX_TJ_INSERT AFTER INSERT ON WX BEGIN " WXTJ_ADD_NEW "END",
    "CREATE TRIGGER TR_WX_TJ_DELETE AFTER DELETE ON WX BEGIN " WXTJ_TAKE_OLD "END",
    "CREATE TRIGGER TR_WX_TJ_UPDATE AFTER UPDATE OF ZDRQ, SKZT, HJJE, YSJE, YHJE, SSJE, QKJE, HZJE ON WX "
    "BEGIN " WXTJ_TAKE_OLD WXTJ_ADD_NEW "END",
};

// Receipt totals per day, payment method and kind (SKTJ), kept by triggers on SK, so that a report of
// years reads a few thousand rows instead of every receipt. A reversal counts under the kind of the
// receipt it takes back.
#define SKTJ_KIND(R)                                                                                                   \
    "CASE WHEN " R ".SKLB='3' THEN COALESCE((SELECT O.SKLB FROM SK AS O WHERE O.SKBH=" R ".YSKBH),'') "               \
    "ELSE COALESCE(" R ".SKLB,'') END"
#define SKTJ_ADD_NEW(TJ)                                                                                               \
    "INSERT INTO SKTJ (SKRQ, FKBH, SKLB, N, SK, QK, HZ) VALUES (COALESCE(NEW.SKRQ,''), COALESCE(NEW.FKBH,''), "       \
    SKTJ_KIND("NEW") ", 1, COALESCE(NEW.SK,0), COALESCE(NEW.QK,0), COALESCE(NEW.HZ,0)) "                             \
    "ON CONFLICT (SKRQ, FKBH, SKLB) DO UPDATE SET N=" TJ "N+1, SK=" TJ "SK+excluded.SK, QK=" TJ "QK+excluded.QK, "    \
    "HZ=" TJ "HZ+excluded.HZ; "
#define SKTJ_TAKE_OLD                                                                                                  \
    "UPDATE SKTJ SET N=N-1, SK=SK-COALESCE(OLD.SK,0), QK=QK-COALESCE(OLD.QK,0), HZ=HZ-COALESCE(OLD.HZ,0) "            \
    "WHERE SKRQ=COALESCE(OLD.SKRQ,'') AND FKBH=COALESCE(OLD.FKBH,'') AND SKLB=" SKTJ_KIND("OLD") "; "
#define SKTJ_COLUMNS "SKRQ, FKBH, SKLB, YSKBH, SK, QK, HZ"

const char* const kReceiptTotals[] = {
    "CREATE TABLE SKTJ (SKRQ TEXT NOT NULL, FKBH TEXT NOT NULL, SKLB TEXT NOT NULL, N INTEGER NOT NULL, "
    "SK INTEGER NOT NULL, QK INTEGER NOT NULL, HZ INTEGER NOT NULL, PRIMARY KEY (SKRQ, FKBH, SKLB)) WITHOUT ROWID",
    "CREATE TRIGGER TR_SK_TJ_INSERT AFTER INSERT ON SK BEGIN " SKTJ_ADD_NEW("") "END",
    "CREATE TRIGGER TR_SK_TJ_DELETE AFTER DELETE ON SK BEGIN " SKTJ_TAKE_OLD "END",
    "CREATE TRIGGER TR_SK_TJ_UPDATE AFTER UPDATE OF " SKTJ_COLUMNS " ON SK BEGIN " SKTJ_TAKE_OLD SKTJ_ADD_NEW("") "END",
};

const char* const kServerReceiptTotals[] = {
    "CREATE TABLE SKTJ (SKRQ TEXT NOT NULL, FKBH TEXT NOT NULL, SKLB TEXT NOT NULL, N BIGINT NOT NULL, "
    "SK BIGINT NOT NULL, QK BIGINT NOT NULL, HZ BIGINT NOT NULL, PRIMARY KEY (SKRQ, FKBH, SKLB))",
    "CREATE FUNCTION SKTJ_APPLY() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
    "IF TG_OP <> 'INSERT' THEN " SKTJ_TAKE_OLD "END IF; "
    "IF TG_OP <> 'DELETE' THEN " SKTJ_ADD_NEW("SKTJ.") "END IF; "
    "RETURN NULL; END $$",
    "CREATE TRIGGER TR_SK_TJ AFTER INSERT OR DELETE OR UPDATE OF " SKTJ_COLUMNS " ON SK "
    "FOR EACH ROW EXECUTE FUNCTION SKTJ_APPLY()",
};

#undef SKTJ_KIND
#undef SKTJ_ADD_NEW
#undef SKTJ_TAKE_OLD
#undef SKTJ_COLUMNS

// The search text of each customer, so that a keystroke in a search box reads one short row per
// customer instead of five columns and the vehicles: KHNR holds name, pinyin code, phone, code and
// contact, CPNR the plates, each value on its own line (a search text never holds a line break).
// Kept by triggers on KH and CL.
#define KHSS_KHNR(R)                                                                                                   \
    "COALESCE(" R ".KHMC,'')||char(10)||COALESCE(" R ".PYJM,'')||char(10)||COALESCE(" R ".DH,'')||char(10)||"          \
    "COALESCE(" R ".KHBH,'')||char(10)||COALESCE(" R ".LXR,'')"
#define KHSS_PUT(R)                                                                                                    \
    "INSERT OR REPLACE INTO KHSS (KHBH, KHNR, CPNR, PYNR) SELECT " R                                                   \
    ".KHBH, " KHSS_KHNR(R) ", "                                                                                        \
                           "(SELECT group_concat(CPHM, char(10)) FROM CL WHERE CL.KHBH=" R ".KHBH), " R ".PYQT WHERE " R \
                           ".KHBH IS NOT NULL; "
#define KHSS_PLATES(R)                                                                                                 \
    "UPDATE KHSS SET CPNR=(SELECT group_concat(CPHM, char(10)) FROM CL WHERE CL.KHBH=" R ".KHBH) "                     \
    "WHERE KHBH=" R ".KHBH; "

const char* const kCustomerSearch[] = {
    "CREATE TABLE KHSS (KHBH TEXT NOT NULL PRIMARY KEY, KHNR TEXT, CPNR TEXT, PYNR TEXT, BB INTEGER) WITHOUT ROWID",
    "CREATE TRIGGER TR_KH_SS_INSERT AFTER INSERT ON KH BEGIN " KHSS_PUT("NEW") "END",
    "CREATE TRIGGER TR_KH_SS_UPDATE AFTER UPDATE OF KHBH, KHMC, PYJM, DH, LXR, PYQT ON KH BEGIN "
    "DELETE FROM KHSS WHERE KHBH=OLD.KHBH; " KHSS_PUT("NEW") "END",
    "CREATE TRIGGER TR_KH_SS_DELETE AFTER DELETE ON KH BEGIN DELETE FROM KHSS WHERE KHBH=OLD.KHBH; END",
    "CREATE TRIGGER TR_CL_SS_INSERT AFTER INSERT ON CL BEGIN " KHSS_PLATES("NEW") "END",
    "CREATE TRIGGER TR_CL_SS_UPDATE AFTER UPDATE OF KHBH, CPHM ON CL BEGIN " KHSS_PLATES("OLD")
        KHSS_PLATES("NEW") "END",
    "CREATE TRIGGER TR_CL_SS_DELETE AFTER DELETE ON CL BEGIN " KHSS_PLATES("OLD") "END",
    // Filled from what is there; the triggers keep it from then on.
    "INSERT INTO KHSS (KHBH, KHNR, CPNR, PYNR) SELECT KHBH, " KHSS_KHNR(
        "KH") ", (SELECT group_concat(CPHM, char(10)) "
              "FROM CL WHERE CL.KHBH=KH.KHBH), PYQT FROM KH WHERE KHBH IS NOT NULL",
};

#undef KHSS_KHNR
#undef KHSS_PUT
#undef KHSS_PLATES

// The same on the server: one trigger function for the events of each table.
const char* const kServerOrderTotals[] = {
    "CREATE TABLE WXTJ (ZDRQ TEXT NOT NULL, SKZT TEXT NOT NULL, N BIGINT NOT NULL, HJJE BIGINT NOT NULL, "
    "YSJE BIGINT NOT NULL, YHJE BIGINT NOT NULL, SSJE BIGINT NOT NULL, QKJE BIGINT NOT NULL, "
    "HZJE BIGINT NOT NULL, PRIMARY KEY (ZDRQ, SKZT))",
    "CREATE FUNCTION WXTJ_APPLY() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
    "IF TG_OP <> 'INSERT' THEN " WXTJ_TAKE_OLD "END IF; "
    "IF TG_OP <> 'DELETE' THEN " WXTJ_ADD_NEW_SERVER "END IF; "
    "RETURN NULL; END $$",
    "CREATE TRIGGER TR_WX_TJ AFTER INSERT OR DELETE OR UPDATE OF ZDRQ, SKZT, HJJE, YSJE, YHJE, SSJE, QKJE, HZJE "
    "ON WX FOR EACH ROW EXECUTE FUNCTION WXTJ_APPLY()",
};

#define KHSS_KHNR_SERVER(R)                                                                                            \
    "COALESCE(" R ".KHMC,'')||chr(10)||COALESCE(" R ".PYJM,'')||chr(10)||COALESCE(" R ".DH,'')||chr(10)||"             \
    "COALESCE(" R ".KHBH,'')||chr(10)||COALESCE(" R ".LXR,'')"
#define KHSS_PLATES_SERVER(R)                                                                                          \
    "UPDATE KHSS SET CPNR=(SELECT string_agg(CPHM, chr(10)) FROM CL WHERE CL.KHBH=" R ".KHBH) "                        \
    "WHERE KHBH=" R ".KHBH; "

const char* const kServerCustomerSearch[] = {
    "CREATE TABLE KHSS (KHBH TEXT NOT NULL PRIMARY KEY, KHNR TEXT, CPNR TEXT, PYNR TEXT, BB BIGINT)",
    "CREATE FUNCTION KHSS_KH() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
    "IF TG_OP <> 'INSERT' THEN DELETE FROM KHSS WHERE KHBH=OLD.KHBH; END IF; "
    "IF TG_OP <> 'DELETE' AND NEW.KHBH IS NOT NULL THEN INSERT INTO KHSS (KHBH, KHNR, CPNR, PYNR) VALUES (NEW.KHBH, "
    KHSS_KHNR_SERVER("NEW") ", (SELECT string_agg(CPHM, chr(10)) FROM CL WHERE CL.KHBH=NEW.KHBH), NEW.PYQT) "
    "ON CONFLICT (KHBH) DO UPDATE SET KHNR=excluded.KHNR, CPNR=excluded.CPNR, PYNR=excluded.PYNR; END IF; "
    "RETURN NULL; END $$",
    "CREATE TRIGGER TR_KH_SS AFTER INSERT OR DELETE OR UPDATE OF KHBH, KHMC, PYJM, DH, LXR, PYQT ON KH "
    "FOR EACH ROW EXECUTE FUNCTION KHSS_KH()",
    "CREATE FUNCTION KHSS_CL() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
    "IF TG_OP <> 'INSERT' THEN " KHSS_PLATES_SERVER("OLD") "END IF; "
    "IF TG_OP <> 'DELETE' THEN " KHSS_PLATES_SERVER("NEW") "END IF; "
    "RETURN NULL; END $$",
    "CREATE TRIGGER TR_CL_SS AFTER INSERT OR DELETE OR UPDATE OF KHBH, CPHM ON CL "
    "FOR EACH ROW EXECUTE FUNCTION KHSS_CL()",
};

// The count of changes to the search rows (SSBB.BB), each row marked with the change that wrote it, and of
// customers removed (SC): a search kept in memory reads what changed since it last looked, and starts
// again when a customer went. BS tells one database from another.
const char* const kSearchChanges[] = {
    "CREATE TABLE SSBB (BB INTEGER NOT NULL, SC INTEGER NOT NULL, BS TEXT NOT NULL)",
    "INSERT INTO SSBB (BB, SC, BS) VALUES (0, 0, lower(hex(randomblob(8))))",
    "CREATE INDEX IX_KHSS_BB ON KHSS (BB)",
    "CREATE TRIGGER TR_KHSS_BB_INSERT AFTER INSERT ON KHSS BEGIN UPDATE SSBB SET BB=BB+1; "
    "UPDATE KHSS SET BB=(SELECT BB FROM SSBB) WHERE KHBH=NEW.KHBH; END",
    "CREATE TRIGGER TR_KHSS_BB_UPDATE AFTER UPDATE OF KHNR, CPNR, PYNR ON KHSS BEGIN UPDATE SSBB SET BB=BB+1; "
    "UPDATE KHSS SET BB=(SELECT BB FROM SSBB) WHERE KHBH=NEW.KHBH; END",
    "CREATE TRIGGER TR_KH_SC AFTER DELETE ON KH BEGIN UPDATE SSBB SET SC=SC+1; END",
};
const char* const kSearchChangeTriggers[] = { "TR_KHSS_BB_INSERT", "TR_KHSS_BB_UPDATE", "TR_KH_SC" };
// On the server the counter's row lock makes the changes commit in the order of their counts.
const char* const kServerSearchChanges[] = {
    "CREATE TABLE SSBB (BB BIGINT NOT NULL, SC BIGINT NOT NULL, BS TEXT NOT NULL)",
    "INSERT INTO SSBB (BB, SC, BS) VALUES (0, 0, md5(random()::text || clock_timestamp()::text))",
    "CREATE INDEX IX_KHSS_BB ON KHSS (BB)",
    "CREATE FUNCTION KHSS_BB() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
    "UPDATE SSBB SET BB=BB+1 RETURNING BB INTO NEW.BB; RETURN NEW; END $$",
    "CREATE TRIGGER TR_KHSS_BB BEFORE INSERT OR UPDATE OF KHNR, CPNR, PYNR ON KHSS FOR EACH ROW EXECUTE FUNCTION "
    "KHSS_BB()",
    "CREATE FUNCTION KH_SC() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN UPDATE SSBB SET SC=SC+1; RETURN NULL; END $$",
    "CREATE TRIGGER TR_KH_SC AFTER DELETE ON KH FOR EACH ROW EXECUTE FUNCTION KH_SC()",
};

const char* const kServerCustomerSearchFill
    = "INSERT INTO KHSS (KHBH, KHNR, CPNR, PYNR) SELECT KHBH, " KHSS_KHNR_SERVER("KH") ", (SELECT string_agg(CPHM, "
      "chr(10)) FROM CL WHERE CL.KHBH=KH.KHBH), PYQT FROM KH WHERE KHBH IS NOT NULL";

#undef KHSS_KHNR_SERVER
#undef KHSS_PLATES_SERVER
#undef WXTJ_ADD_NEW
#undef WXTJ_ADD_NEW_SERVER
#undef WXTJ_TAKE_OLD

QStringList statements(const QSqlDatabase& db, const char* const* sqlite, int sqliteCount, const char* const* server,
    int serverCount)
{
    QStringList out;
    const bool s = onServer(db);
    for (int i = 0; i < (s ? serverCount : sqliteCount); ++i)
        out << QString::fromUtf8(s ? server[i] : sqlite[i]);
    return out;
}

QStringList orderTotalsSql(const QSqlDatabase& db)
{
    return statements(db, kOrderTotals, int(std::size(kOrderTotals)), kServerOrderTotals,
        int(std::size(kServerOrderTotals)));
}

QStringList receiptTotalsSql(const QSqlDatabase& db)
{
    return statements(db, kReceiptTotals, int(std::size(kReceiptTotals)), kServerReceiptTotals,
        int(std::size(kServerReceiptTotals)));
}

QStringList customerSearchSql(const QSqlDatabase& db)
{
    return statements(db, kCustomerSearch, int(std::size(kCustomerSearch)), kServerCustomerSearch,
        int(std::size(kServerCustomerSearch)));
}

QStringList stockSql(const QSqlDatabase& db)
{
    return statements(db, kStockTriggers, int(std::size(kStockTriggers)), kServerStockTriggers,
        int(std::size(kServerStockTriggers)));
}

// Every numbered kind: its table, column and whether it is a day's document number (prefix_yyyyMMdd
// and four digits, remembered per prefix and day) or a five-digit code.
struct Numbered {
    const char* table;
    const char* column;
    bool daily;
};
const Numbered kNumbered[] = {
    { "KH", "KHBH", false }, { "CL", "CLBH", false }, { "YG", "YGBH", false }, { "DW", "DWBH", false },
    { "FKFS", "FKBH", false }, { "GYS", "GYSBH", false }, { "KLX", "KLXBH", false }, { "YH", "YHBH", false },
    { "WX", "ZDBH", true }, { "SK", "SKBH", true }, { "HYKLS", "LSBH", true }, { "CG", "CGBH", true },
    { "PD", "PDBH", true }, { "GYFK", "FKDH", true },
};

QString numberedKey(const Numbered& n, const QString& value)
{
    const QString kind = QStringLiteral("'%1.%2'").arg(QLatin1String(n.table), QLatin1String(n.column));
    return n.daily ? kind + QStringLiteral(" || ':' || substr(%1,1,11)").arg(value) : kind;
}

QStringList numberingSql(const QSqlDatabase& db)
{
    QStringList out;
    const bool server = onServer(db);
    if (server)
        out << QStringLiteral(
            "CREATE FUNCTION BHJL_REMEMBER() RETURNS trigger LANGUAGE plpgsql AS $$ DECLARE v TEXT; k TEXT; BEGIN "
            "EXECUTE format('SELECT ($1).%I::text', lower(TG_ARGV[0])) INTO v USING NEW; "
            "IF v IS NULL OR length(v) <> TG_ARGV[1]::int THEN RETURN NULL; END IF; "
            "k := upper(TG_TABLE_NAME) || '.' || TG_ARGV[0]; "
            "IF TG_ARGV[1]::int = 15 THEN k := k || ':' || substr(v,1,11); END IF; "
            // Without the ID's sequence: lastval() must still give the row the program inserted.
            "UPDATE BHJL SET ZDZ=v WHERE BM=k AND ZDZ<v; "
            "IF NOT EXISTS (SELECT 1 FROM BHJL WHERE BM=k) THEN "
            "INSERT INTO BHJL (ID, BM, ZDZ) SELECT COALESCE(MAX(ID),0)+1, k, v FROM BHJL; END IF; "
            "RETURN NULL; END $$");
    for (const Numbered& n : kNumbered) {
        const QString t = QLatin1String(n.table);
        const QString c = QLatin1String(n.column);
        const int width = n.daily ? 15 : 5;
        if (server)
            out << QStringLiteral("CREATE TRIGGER TR_%1_BH AFTER INSERT ON %1 FOR EACH ROW "
                                  "EXECUTE FUNCTION BHJL_REMEMBER('%2', '%3')")
                       .arg(t, c)
                       .arg(width);
        else
            out << QStringLiteral("CREATE TRIGGER TR_%1_BH AFTER INSERT ON %1 WHEN length(NEW.%2)=%3 BEGIN "
                                  "INSERT INTO BHJL (BM, ZDZ) VALUES (%4, NEW.%2) ON CONFLICT (BM) DO UPDATE SET "
                                  "ZDZ=excluded.ZDZ WHERE excluded.ZDZ>BHJL.ZDZ; END")
                       .arg(t, c)
                       .arg(width)
                       .arg(numberedKey(n, QStringLiteral("NEW.") + c));
    }
    return out;
}

// What a file already holds, remembered once when the memory is made: the numbers still stored and the
// ones the ledgers still name (orders, receipts and documents an earlier 系统初始化 took away).
QStringList rememberStoredSql()
{
    QStringList out;
    const QString upsert = QStringLiteral(" ON CONFLICT (BM) DO UPDATE SET ZDZ=excluded.ZDZ WHERE excluded.ZDZ>BHJL.ZDZ");
    for (const Numbered& n : kNumbered) {
        const QString c = QLatin1String(n.column);
        const QString key = numberedKey(n, c);
        out << (n.daily ? QStringLiteral("INSERT INTO BHJL (BM, ZDZ) SELECT %1, MAX(%2) FROM %3 WHERE length(%2)=15 "
                                         "GROUP BY substr(%2,1,11)")
                        : QStringLiteral("INSERT INTO BHJL (BM, ZDZ) SELECT %1, MAX(%2) FROM %3 WHERE length(%2)=5 "
                                         "HAVING MAX(%2) IS NOT NULL"))
                       .arg(key, c, QLatin1String(n.table))
                + upsert;
    }
    // The documents a ledger row names, by the prefix each kind of document is numbered with.
    const struct {
        const char* prefix;
        const char* kind;
    } prefixes[] = { { "WX", "WX.ZDBH" }, { "SK", "SK.SKBH" }, { "HK", "SK.SKBH" }, { "HC", "SK.SKBH" },
        { "CG", "CG.CGBH" }, { "CT", "CG.CGBH" }, { "PD", "PD.PDBH" } };
    for (const char* ref : { "HYKLS.YDBH", "KCLS.DJBH" }) {
        const QString t = QString::fromLatin1(ref).section(QLatin1Char('.'), 0, 0);
        const QString c = QString::fromLatin1(ref).section(QLatin1Char('.'), 1, 1);
        for (const auto& p : prefixes)
            out << QStringLiteral("INSERT INTO BHJL (BM, ZDZ) SELECT '%1:' || substr(%2,1,11), MAX(%2) FROM %3 "
                                  "WHERE length(%2)=15 AND substr(%2,1,3)='%4_' GROUP BY substr(%2,1,11)")
                           .arg(QLatin1String(p.kind), c, t, QLatin1String(p.prefix))
                    + upsert;
    }
    return out;
}

// What the reports read instead of every order, kept by triggers on WX like WXTJ. The vehicles that
// came in each month and year (CLQJ, with their orders) and how many they are (CLTJ); each vehicle's
// first and last order date (CLFW), so the vehicles of a range reaching today or the first day are one
// count; each customer's debt on owing orders (KHQK: orders, amount, the oldest order's date), so aging
// reads what is owed. A kept count of 0 stands for no row. TJ names the table on the server, whose
// upserts want it.
#define CLQJ_ADD(R, LEN, TJQ, TJT)                                                                                    \
    "INSERT INTO CLQJ (QJ, CLBH, N) SELECT substr(" R ".ZDRQ,1," LEN "), " R ".CLBH, 1 WHERE COALESCE(" R           \
    ".CLBH,'')<>'' AND " R ".ZDRQ IS NOT NULL ON CONFLICT (QJ, CLBH) DO UPDATE SET N=" TJQ "N+1; "                    \
    "INSERT INTO CLTJ (QJ, CLS) SELECT substr(" R ".ZDRQ,1," LEN "), 1 WHERE (SELECT N FROM CLQJ WHERE "             \
    "QJ=substr(" R ".ZDRQ,1," LEN ") AND CLBH=" R ".CLBH)=1 ON CONFLICT (QJ) DO UPDATE SET CLS=" TJT "CLS+1; "
#define CLQJ_TAKE(R, LEN)                                                                                             \
    "UPDATE CLQJ SET N=N-1 WHERE QJ=substr(" R ".ZDRQ,1," LEN ") AND CLBH=" R ".CLBH; "                              \
    "UPDATE CLTJ SET CLS=CLS-1 WHERE QJ=substr(" R ".ZDRQ,1," LEN ") AND (SELECT N FROM CLQJ WHERE "                 \
    "QJ=substr(" R ".ZDRQ,1," LEN ") AND CLBH=" R ".CLBH)=0; "                                                       \
    "DELETE FROM CLQJ WHERE QJ=substr(" R ".ZDRQ,1," LEN ") AND CLBH=" R ".CLBH AND N=0; "
#define CLFW_ADD(R, TJ)                                                                                               \
    "INSERT INTO CLFW (CLBH, SCRQ, ZJRQ) SELECT " R ".CLBH, " R ".ZDRQ, " R ".ZDRQ WHERE COALESCE(" R ".CLBH,'')<>'' " \
    "AND " R ".ZDRQ IS NOT NULL ON CONFLICT (CLBH) DO UPDATE SET SCRQ=CASE WHEN excluded.SCRQ<" TJ "SCRQ THEN "      \
    "excluded.SCRQ ELSE " TJ "SCRQ END, ZJRQ=CASE WHEN excluded.ZJRQ>" TJ "ZJRQ THEN excluded.ZJRQ ELSE " TJ "ZJRQ END; "
#define CLFW_TAKE(R)                                                                                                  \
    "UPDATE CLFW SET SCRQ=(SELECT MIN(ZDRQ) FROM WX WHERE CLBH=" R ".CLBH), ZJRQ=(SELECT MAX(ZDRQ) FROM WX WHERE "    \
    "CLBH=" R ".CLBH) WHERE CLBH=" R ".CLBH; DELETE FROM CLFW WHERE CLBH=" R ".CLBH AND SCRQ IS NULL; "
#define KHQK_OWES(R) R ".SKZT='2' AND COALESCE(" R ".QKJE,0)<>0"
#define KHQK_ADD(R, TJ)                                                                                               \
    "INSERT INTO KHQK (KHBH, DS, QKJE, ZZRQ) SELECT COALESCE(" R ".KHBH,''), 1, " R ".QKJE, " R ".ZDRQ WHERE "        \
    KHQK_OWES(R) " ON CONFLICT (KHBH) DO UPDATE SET DS=" TJ "DS+1, QKJE=" TJ "QKJE+excluded.QKJE, ZZRQ=CASE WHEN "  \
    "excluded.ZZRQ<" TJ "ZZRQ OR " TJ "ZZRQ IS NULL THEN excluded.ZZRQ ELSE " TJ "ZZRQ END; "
#define KHQK_TAKE(R)                                                                                                  \
    "UPDATE KHQK SET DS=DS-1, QKJE=QKJE-" R ".QKJE WHERE KHBH=COALESCE(" R ".KHBH,'') AND " KHQK_OWES(R) "; "         \
    "UPDATE KHQK SET ZZRQ=(SELECT MIN(ZDRQ) FROM WX WHERE SKZT='2' AND KHBH=" R ".KHBH AND QKJE<>0) WHERE "          \
    "KHBH=COALESCE(" R ".KHBH,'') AND " KHQK_OWES(R) " AND ZZRQ=" R ".ZDRQ; "                                          \
    "DELETE FROM KHQK WHERE KHBH=COALESCE(" R ".KHBH,'') AND DS=0; "
#define REPORT_TABLES(INT)                                                                                            \
    "CREATE TABLE CLQJ (QJ TEXT NOT NULL, CLBH TEXT NOT NULL, N " INT " NOT NULL, PRIMARY KEY (QJ, CLBH))",          \
    "CREATE TABLE CLTJ (QJ TEXT NOT NULL PRIMARY KEY, CLS " INT " NOT NULL)",                                          \
    "CREATE TABLE CLFW (CLBH TEXT NOT NULL PRIMARY KEY, SCRQ TEXT, ZJRQ TEXT)",                                       \
    "CREATE INDEX IX_CLFW_SCRQ ON CLFW (SCRQ)", "CREATE INDEX IX_CLFW_ZJRQ ON CLFW (ZJRQ)",                          \
    "CREATE TABLE KHQK (KHBH TEXT NOT NULL PRIMARY KEY, DS " INT " NOT NULL, QKJE " INT " NOT NULL, ZZRQ TEXT)"

const char* const kReportTotals[] = {
    REPORT_TABLES("INTEGER"),
    "CREATE TRIGGER TR_WX_CL_INSERT AFTER INSERT ON WX BEGIN " CLQJ_ADD("NEW", "7", "", "") CLQJ_ADD("NEW", "4", "", "")
        CLFW_ADD("NEW", "") "END",
    "CREATE TRIGGER TR_WX_CL_DELETE AFTER DELETE ON WX BEGIN " CLQJ_TAKE("OLD", "7") CLQJ_TAKE("OLD", "4")
        CLFW_TAKE("OLD") "END",
    "CREATE TRIGGER TR_WX_CL_UPDATE AFTER UPDATE OF ZDRQ, CLBH ON WX BEGIN " CLQJ_TAKE("OLD", "7") CLQJ_TAKE("OLD", "4")
        CLFW_TAKE("OLD") CLQJ_ADD("NEW", "7", "", "") CLQJ_ADD("NEW", "4", "", "") CLFW_ADD("NEW", "") "END",
    "CREATE TRIGGER TR_WX_QK_INSERT AFTER INSERT ON WX BEGIN " KHQK_ADD("NEW", "") "END",
    "CREATE TRIGGER TR_WX_QK_DELETE AFTER DELETE ON WX BEGIN " KHQK_TAKE("OLD") "END",
    "CREATE TRIGGER TR_WX_QK_UPDATE AFTER UPDATE OF KHBH, ZDRQ, SKZT, QKJE ON WX BEGIN " KHQK_TAKE("OLD")
        KHQK_ADD("NEW", "") "END",
};
const char* const kReportTriggerNames[] = { "TR_WX_CL_INSERT", "TR_WX_CL_DELETE", "TR_WX_CL_UPDATE", "TR_WX_QK_INSERT",
    "TR_WX_QK_DELETE", "TR_WX_QK_UPDATE" };

const char* const kServerReportTotals[] = {
    REPORT_TABLES("BIGINT"),
    "CREATE FUNCTION WXCL_APPLY() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
    "IF TG_OP <> 'INSERT' THEN " CLQJ_TAKE("OLD", "7") CLQJ_TAKE("OLD", "4") CLFW_TAKE("OLD") "END IF; "
    "IF TG_OP <> 'DELETE' THEN " CLQJ_ADD("NEW", "7", "CLQJ.", "CLTJ.") CLQJ_ADD("NEW", "4", "CLQJ.", "CLTJ.")
        CLFW_ADD("NEW", "CLFW.") "END IF; "
    "RETURN NULL; END $$",
    "CREATE TRIGGER TR_WX_CL AFTER INSERT OR DELETE OR UPDATE OF ZDRQ, CLBH ON WX FOR EACH ROW EXECUTE FUNCTION "
    "WXCL_APPLY()",
    "CREATE FUNCTION WXQK_APPLY() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
    "IF TG_OP <> 'INSERT' THEN " KHQK_TAKE("OLD") "END IF; "
    "IF TG_OP <> 'DELETE' THEN " KHQK_ADD("NEW", "KHQK.") "END IF; "
    "RETURN NULL; END $$",
    "CREATE TRIGGER TR_WX_QK AFTER INSERT OR DELETE OR UPDATE OF KHBH, ZDRQ, SKZT, QKJE ON WX FOR EACH ROW EXECUTE "
    "FUNCTION WXQK_APPLY()",
};

#undef CLQJ_ADD
#undef CLQJ_TAKE
#undef CLFW_ADD
#undef CLFW_TAKE
#undef KHQK_OWES
#undef KHQK_ADD
#undef KHQK_TAKE
#undef REPORT_TABLES

// Fills the report tables afresh from WX.
const char* const kReportTotalsFill[] = {
    "DELETE FROM CLQJ", "DELETE FROM CLTJ", "DELETE FROM CLFW", "DELETE FROM KHQK",
    "INSERT INTO CLQJ (QJ, CLBH, N) SELECT substr(ZDRQ,1,7), CLBH, COUNT(*) FROM WX WHERE COALESCE(CLBH,'')<>'' AND "
    "ZDRQ IS NOT NULL GROUP BY substr(ZDRQ,1,7), CLBH",
    "INSERT INTO CLQJ (QJ, CLBH, N) SELECT substr(ZDRQ,1,4), CLBH, COUNT(*) FROM WX WHERE COALESCE(CLBH,'')<>'' AND "
    "ZDRQ IS NOT NULL GROUP BY substr(ZDRQ,1,4), CLBH",
    "INSERT INTO CLTJ (QJ, CLS) SELECT QJ, COUNT(*) FROM CLQJ GROUP BY QJ",
    "INSERT INTO CLFW (CLBH, SCRQ, ZJRQ) SELECT CLBH, MIN(ZDRQ), MAX(ZDRQ) FROM WX WHERE COALESCE(CLBH,'')<>'' AND "
    "ZDRQ IS NOT NULL GROUP BY CLBH",
    "INSERT INTO KHQK (KHBH, DS, QKJE, ZZRQ) SELECT COALESCE(KHBH,''), COUNT(*), SUM(QKJE), MIN(ZDRQ) FROM WX WHERE "
    "SKZT='2' AND COALESCE(QKJE,0)<>0 GROUP BY COALESCE(KHBH,'')",
};

QStringList searchChangesSql(const QSqlDatabase& db)
{
    return statements(db, kSearchChanges, int(std::size(kSearchChanges)), kServerSearchChanges,
        int(std::size(kServerSearchChanges)));
}

QStringList reportTotalsSql(const QSqlDatabase& db)
{
    return statements(db, kReportTotals, int(std::size(kReportTotals)), kServerReportTotals,
        int(std::size(kServerReportTotals)));
}

const char* const kServerAuditAppendOnly[] = {
    "CREATE FUNCTION RZ_APPEND_ONLY() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
    "RAISE EXCEPTION 'RZ is append-only'; END $$",
    "CREATE TRIGGER TR_RZ_APPEND_ONLY BEFORE UPDATE OR DELETE ON RZ FOR EACH ROW EXECUTE FUNCTION RZ_APPEND_ONLY()",
};

// Runs as the tables' owner, so a login without TRUNCATE can still empty the orders at once; only in a
// transaction that has already logged its 系统初始化, so it never happens unseen.
const char* const kServerClearOrders[] = {
    "CREATE OR REPLACE FUNCTION VARNEL_CLEAR_ORDERS() RETURNS void LANGUAGE plpgsql SECURITY DEFINER "
    "SET search_path FROM CURRENT AS $$ BEGIN "
    "IF NOT EXISTS (SELECT 1 FROM RZ WHERE CZ = '系统初始化' AND xmin::text::bigint = txid_current() % 4294967296) "
    "THEN RAISE EXCEPTION 'VARNEL_CLEAR_ORDERS: 系统初始化 is not logged in this transaction' "
    "USING ERRCODE = 'insufficient_privilege'; END IF; "
    "TRUNCATE SK, WXLJS, WXL, WX, WXTJ, SKTJ, GZZTLS, BGJL, WXDL, CLQJ, CLTJ, CLFW, KHQK; END $$",
    "REVOKE ALL ON FUNCTION VARNEL_CLEAR_ORDERS() FROM PUBLIC",
};

} // namespace

QStringList userGuardSql(const QSqlDatabase& db)
{
    return statements(db, kUserGuard, int(std::size(kUserGuard)), kServerUserGuard, int(std::size(kServerUserGuard)));
}

QStringList dropUserGuardSql(const QSqlDatabase& db)
{
    return statements(db, kDropUserGuard, int(std::size(kDropUserGuard)), kServerDropUserGuard,
        int(std::size(kServerDropUserGuard)));
}

namespace
{

QStringList clearOrdersSql(const QSqlDatabase& db)
{
    return statements(db, nullptr, 0, kServerClearOrders, int(std::size(kServerClearOrders)));
}

QStringList auditSql(const QSqlDatabase& db)
{
    return statements(db, kAuditAppendOnly, int(std::size(kAuditAppendOnly)), kServerAuditAppendOnly,
        int(std::size(kServerAuditAppendOnly)));
}

// On the server the version is a row of its own table; SQLite keeps it in the file header.
QString setVersionSql(const QSqlDatabase& db, int version)
{
    return onServer(db) ? QStringLiteral("UPDATE VARNEL_SCHEMA SET VERSION = %1").arg(version)
                        : QStringLiteral("PRAGMA user_version = %1").arg(version);
}

bool run(QSqlDatabase db, const QString& sql, const QVariantList& params, QString* error);

QString createTableSql(const Table& t, bool server = false)
{
    QStringList defs;
    for (const Column& c : t.columns)
        defs << columnDefinition(t, c, server);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(t.name), defs.join(QStringLiteral(", ")));
}

QString indexSql(const Index& ix)
{
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), QLatin1String(ix.name), QLatin1String(ix.table),
            QLatin1String(ix.columns));
}

// The payment method that pays from a member card.
bool addCardMethod(QSqlDatabase db, QString* error)
{
    QSqlQuery q(db);
    // A file that already has it keeps the one it has.
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM FKFS WHERE HYK=1")) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    if (q.value(0).toInt() > 0)
        return true;
    if (!q.exec(QStringLiteral("SELECT MAX(FKBH) FROM FKFS")) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    const int next = q.value(0).isNull() ? 1 : q.value(0).toString().left(5).toInt() + 1;
    return run(db, QStringLiteral("INSERT INTO FKFS (FKBH, FKMC, HYK) VALUES (?, '会员卡', 1)"),
        { QStringLiteral("%1").arg(next, 5, 10, QLatin1Char('0')) }, error);
}

// The workshop's counter row and the shop's labour rate row (no rate yet).
bool seedWorkshop(QSqlDatabase db, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM BDJS")) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    if (q.value(0).toInt() == 0 && !run(db, QStringLiteral("INSERT INTO BDJS (N) VALUES (0)"), {}, error))
        return false;
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM GSDJ WHERE CLLB=''")) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    return q.value(0).toInt() > 0 || run(db, QStringLiteral("INSERT INTO GSDJ (CLLB, DJ) VALUES ('', 0)"), {}, error);
}

// Pinyin codes computed by an older method are computed again by `fresh`; a code that differs from what
// the old method gave was typed by hand and stays.
bool refreshPinyin(QSqlDatabase db, const QString& table, const QString& nameColumn,
    const std::function<QString(const QString&)>& old, const std::function<QString(const QString&)>& fresh,
    QString* error)
{
    QSqlQuery read(db);
    read.setForwardOnly(true);
    const QString select = QStringLiteral("SELECT ID, %1, PYJM FROM %2").arg(nameColumn, table);
    if (!read.exec(select)) {
        *error = select + QLatin1Char('\n') + read.lastError().text();
        return false;
    }
    QVector<QPair<qint64, QString>> changes;
    while (read.next()) {
        const QString name = read.value(1).toString();
        const QString stored = read.value(2).toString();
        if (read.value(2).isNull() || name.isEmpty())
            continue;
        const QString before = old(name);
        if (stored != before && stored != before.trimmed())
            continue;
        const QString now = fresh(stored == before ? name : name.trimmed());
        if (now != stored)
            changes.append({ read.value(0).toLongLong(), now });
    }
    read.finish();
    for (const auto& [id, code] : changes)
        if (!run(db, QStringLiteral("UPDATE %1 SET PYJM=? WHERE ID=?").arg(table), { code, id }, error))
            return false;
    return true;
}

// Every employee's initials from the name, read as a person's (曾伟 ZW); nothing there was typed by hand.
bool fillEmployeeInitials(QSqlDatabase db, QString* error)
{
    QSqlQuery read(db);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT ID, YGXM FROM YG"))) {
        *error = read.lastError().text();
        return false;
    }
    QVector<QPair<qint64, QString>> changes;
    while (read.next())
        changes.append({ read.value(0).toLongLong(), PinyinInitials(read.value(1).toString().trimmed(), PinyinName::Person) });
    read.finish();
    for (const auto& [id, code] : changes)
        if (!run(db, QStringLiteral("UPDATE YG SET PYJM=? WHERE ID=?"), { code, id }, error))
            return false;
    return true;
}

// PYQT of every row from its name (and a customer's contact), as the screens keep it.
bool fillOtherReadings(QSqlDatabase db, const QString& table, QString* error)
{
    const bool customers = table == QLatin1String("KH");
    QSqlQuery read(db);
    read.setForwardOnly(true);
    const QString select = customers ? QStringLiteral("SELECT ID, KHMC, LXR FROM KH") : QStringLiteral("SELECT ID, XMMC, '' FROM XM");
    if (!read.exec(select)) {
        *error = select + QLatin1Char('\n') + read.lastError().text();
        return false;
    }
    QVector<QPair<qint64, QString>> changes;
    while (read.next()) {
        const QString other = PinyinOtherReadings(
            read.value(1).toString(), customers ? PinyinName::Guess : PinyinName::Thing, read.value(2).toString());
        if (!other.isEmpty())
            changes.append({ read.value(0).toLongLong(), other });
    }
    read.finish();
    for (const auto& [id, other] : changes)
        if (!run(db, QStringLiteral("UPDATE %1 SET PYQT=? WHERE ID=?").arg(table), { other, id }, error))
            return false;
    return true;
}

bool run(QSqlDatabase db, const QString& sql, const QVariantList& params, QString* error)
{
    QSqlQuery q(db);
    // The server prepares only queries and row changes: a statement without values runs as it is.
    if (params.isEmpty()) {
        if (!q.exec(sql)) {
            *error = sql + QLatin1Char('\n') + q.lastError().text();
            return false;
        }
        return true;
    }
    if (!q.prepare(sql)) {
        *error = sql + QLatin1Char('\n') + q.lastError().text();
        return false;
    }
    for (const QVariant& p : params)
        q.addBindValue(p);
    if (!q.exec()) {
        *error = sql + QLatin1Char('\n') + q.lastError().text();
        return false;
    }
    return true;
}

} // namespace

const std::vector<Table>& tables()
{
    return kTables;
}

const Table* table(const QString& name)
{
    for (const Table& t : kTables)
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QStringList columnNames(const QString& name)
{
    QStringList out;
    if (const Table* t = table(name))
        for (const Column& c : t->columns)
            out << QString::fromLatin1(c.name);
    return out;
}

QStringList columnNamesAt(const QString& name, int version)
{
    const Table* t = table(name);
    if (!t)
        return {};
    for (int v = version + 1; v <= SchemaVersion; ++v)
        if (tableSince(t->name, v))
            return {};
    QStringList out = columnNames(name);
    auto drop = [&](const AddedColumn* begin, const AddedColumn* end) {
        for (const AddedColumn* a = begin; a != end; ++a)
            if (qstrcmp(a->table, t->name) == 0)
                out.removeAll(QLatin1String(a->column));
    };
    if (version < 4)
        drop(std::begin(kAddedIn4), std::end(kAddedIn4));
    if (version < 5)
        drop(std::begin(kAddedIn5), std::end(kAddedIn5));
    if (version < 6)
        drop(std::begin(kAddedIn6), std::end(kAddedIn6));
    if (version < 9)
        drop(std::begin(kAddedIn9), std::end(kAddedIn9));
    if (version < 10)
        drop(std::begin(kAddedInCards), std::end(kAddedInCards));
    if (version < 12)
        drop(std::begin(kAddedIn12), std::end(kAddedIn12));
    if (version < AuditChainVersion)
        drop(std::begin(kAddedAuditChain), std::end(kAddedAuditChain));
    if (version < PurchaseOrderVersion)
        drop(std::begin(kAddedPurchaseOrders), std::end(kAddedPurchaseOrders));
    if (version < 13)
        drop(std::begin(kAddedIn13), std::end(kAddedIn13));
    if (version < PinyinVersion)
        drop(std::begin(kAddedInPinyin), std::end(kAddedInPinyin));
    if (version < EmployeePinyinVersion)
        drop(std::begin(kAddedEmployeePinyin), std::end(kAddedEmployeePinyin));
    if (version < FrontDeskVersion)
        drop(std::begin(kAddedFrontDesk), std::end(kAddedFrontDesk));
    if (version < BarcodeVersion)
        drop(std::begin(kAddedBarcode), std::end(kAddedBarcode));
    if (version < WorkshopVersion)
        drop(std::begin(kAddedWorkshop), std::end(kAddedWorkshop));
    if (version < ReceiptGroupVersion)
        drop(std::begin(kAddedIn17), std::end(kAddedIn17));
    return out;
}

bool hasColumn(const QString& tableName, const QString& column)
{
    return columnNames(tableName).contains(column, Qt::CaseInsensitive);
}

bool leadsIndex(const QString& table, const QString& column)
{
    if (column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
        return hasColumn(table, column);
    auto leads = [&](const Index& ix) {
        const QString first = QString::fromLatin1(ix.columns).section(QLatin1Char(','), 0, 0).trimmed();
        return table.compare(QLatin1String(ix.table), Qt::CaseInsensitive) == 0
            && column.compare(first, Qt::CaseInsensitive) == 0;
    };
    return std::any_of(std::begin(kIndexes), std::end(kIndexes), leads)
        || std::any_of(std::begin(kStockIndexes), std::end(kStockIndexes), leads)
        || std::any_of(std::begin(kCardIndexes), std::end(kCardIndexes), leads)
        || std::any_of(std::begin(kWorkshopIndexes), std::end(kWorkshopIndexes), leads);
}

int textLimit(const QString& tableName, const QString& column)
{
    return hasColumn(tableName, column) && columnKind(tableName, column) == K::Text && limitsText(tableName.toUpper())
        ? 255
        : 0;
}

namespace
{

// Remarks and contents may run over several lines; names, phones and codes are one line of print.
bool takesLineBreaks(const QString& column)
{
    return column.compare(QLatin1String("BZ"), Qt::CaseInsensitive) == 0
        || column.compare(QLatin1String("NR"), Qt::CaseInsensitive) == 0
        || column.compare(QLatin1String("PYQT"), Qt::CaseInsensitive) == 0; // one code a line
}

bool hasControlCharacter(const QString& text, bool lineBreaks)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (lineBreaks && (u == '\n' || u == '\r' || u == '\t'))
            continue;
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            return true;
    }
    return false;
}

// Characters that show nothing yet change what is shown: text direction overrides and isolates (a name
// that reads backwards), zero-width spaces and joiners (two names that look the same), and, outside
// remarks, the Unicode line and paragraph separators.
bool hasHiddenCharacter(const QString& text, bool lineBreaks)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || (u >= 0x200B && u <= 0x200F)
            || u == 0x061C || u == 0x2060 || u == 0xFEFF)
            return true;
        if (!lineBreaks && (u == 0x2028 || u == 0x2029))
            return true;
    }
    return false;
}

// Amounts a price or a total may never be below zero; mileage neither.
bool refusesNegative(const QString& tableName, const QString& column, Kind kind)
{
    if (kind == K::Real)
        return true; // every real column is a mileage
    const QString key = tableName.toUpper() + QLatin1Char('.') + column.toUpper();
    return key == QLatin1String("XM.SJ") || key == QLatin1String("KLX.JG");
}

} // namespace

QString checkValue(const QString& tableName, const QString& column, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    const Table* t = table(tableName);
    const Column* col = nullptr;
    if (t)
        for (const Column& c : t->columns)
            if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
                col = &c;
    if (!col)
        return {};
    const Kind kind = col->kind;
    switch (kind) {
    case K::Id:
        return {};
    case K::Text:
    case K::Code:
    case K::DocNo:
    case K::Date:
    case K::DateTime: {
        const QString text = value.toString();
        const int limit = kind == K::Text && limitsText(QString::fromLatin1(t->name)) ? 255 : 0;
        // Counted in characters, as the store's length() counts them.
        if (limit > 0 && text.size() > limit && text.toUcs4().size() > limit)
            return QStringLiteral("%1不能超过%2个字符").arg(QString::fromUtf8(col->caption)).arg(limit);
        if (hasControlCharacter(text, takesLineBreaks(column)))
            return QStringLiteral("%1不能含有控制字符").arg(QString::fromUtf8(col->caption));
        if (hasHiddenCharacter(text, takesLineBreaks(column)))
            return QStringLiteral("%1不能含有看不见的字符（文字方向控制符或零宽字符）").arg(QString::fromUtf8(col->caption));
        return {};
    }
    case K::Real: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return QStringLiteral("%1必须是有效的数字").arg(QString::fromUtf8(col->caption));
        if (d < 0 && refusesNegative(tableName, column, kind))
            return QStringLiteral("%1不能小于0").arg(QString::fromUtf8(col->caption));
        return {};
    }
    case K::Money:
    case K::Integer:
    case K::Rate:
    case K::Quantity: {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok)
            return QStringLiteral("%1必须是有效的数字").arg(QString::fromUtf8(col->caption));
        if (n < 0 && refusesNegative(tableName, column, kind))
            return QStringLiteral("%1不能小于0").arg(QString::fromUtf8(col->caption));
        if (kind == K::Money && (n > Money::MaxRaw || n < -Money::MaxRaw))
            return QStringLiteral("%1不能超过%2").arg(QString::fromUtf8(col->caption), moneyText(Money::fromRaw(Money::MaxRaw)));
        return {};
    }
    }
    return {};
}

Kind columnKind(const QString& tableName, const QString& column)
{
    if (const Table* t = table(tableName))
        for (const Column& c : t->columns)
            if (column.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
                return c.kind;
    return K::Text;
}

int schemaVersion(QSqlDatabase db)
{
    QSqlQuery q(db);
    if (onServer(db)) {
        // A database without the version table is none of this program's.
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                                   "current_schema() AND table_name = 'varnel_schema'"))
            || !q.next())
            return -1;
        if (q.value(0).toInt() == 0)
            return 0;
        if (!q.exec(QStringLiteral("SELECT MAX(VERSION) FROM VARNEL_SCHEMA")) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool createSchema(QSqlDatabase db, QString* error)
{
    Transaction tx(db);
    if (!tx.isActive()) {
        *error = tx.lastError();
        return false;
    }
    bool ok = true;
    for (const Table& t : kTables)
        ok = ok && run(db, createTableSql(t, onServer(db)), {}, error);
    for (const Index& ix : kIndexes)
        ok = ok && run(db, indexSql(ix), {}, error);
    for (const Index& ix : kStockIndexes)
        ok = ok && run(db, indexSql(ix), {}, error);
    for (const Index& ix : kCardIndexes)
        ok = ok && run(db, indexSql(ix), {}, error);
    for (const Index& ix : kWorkshopIndexes)
        ok = ok && run(db, indexSql(ix), {}, error);
    ok = ok && seedWorkshop(db, error);

    for (const QString& sql : orderTotalsSql(db))
        ok = ok && run(db, sql, {}, error);
    for (const QString& sql : receiptTotalsSql(db))
        ok = ok && run(db, sql, {}, error);
    for (const QString& sql : stockSql(db))
        ok = ok && run(db, sql, {}, error);
    for (const QString& sql : customerSearchSql(db))
        ok = ok && run(db, sql, {}, error);
    for (const QString& sql : reportTotalsSql(db))
        ok = ok && run(db, sql, {}, error);
    for (const QString& sql : searchChangesSql(db))
        ok = ok && run(db, sql, {}, error);
    if (onServer(db))
        ok = ok && run(db, QStringLiteral("CREATE TABLE VARNEL_SCHEMA (VERSION INTEGER NOT NULL)"), {}, error)
            && run(db, QStringLiteral("INSERT INTO VARNEL_SCHEMA (VERSION) VALUES (0)"), {}, error);
    for (const QString& sql : auditSql(db))
        ok = ok && run(db, sql, {}, error);
    for (const QString& sql : numberingSql(db))
        ok = ok && run(db, sql, {}, error);
    for (const QString& sql : clearOrdersSql(db))
        ok = ok && run(db, sql, {}, error);
    for (const QString& sql : userGuardSql(db))
        ok = ok && run(db, sql, {}, error);

    // The company row the program reads and updates; the owner fills in the name.
    ok = ok
        && run(db, QStringLiteral("INSERT INTO GS (GSBH, GSMC, DH, LXR, DZ, BZ) VALUES ('00001', '', '', '', '', '')"),
            {}, error);
    const char* units[] = { "个", "件", "套", "升", "次", "瓶", "桶", "米", "条", "只" };
    int n = 0;
    for (const char* u : units)
        ok = ok
            && run(db, QStringLiteral("INSERT INTO DW (DWBH, DWMC) VALUES (?, ?)"),
                { QStringLiteral("%1").arg(++n, 5, 10, QLatin1Char('0')), QString::fromUtf8(u) }, error);
    const char* methods[] = { "现金", "微信", "支付宝", "银行卡" };
    n = 0;
    for (const char* m : methods)
        ok = ok
            && run(db, QStringLiteral("INSERT INTO FKFS (FKBH, FKMC) VALUES (?, ?)"),
                { QStringLiteral("%1").arg(++n, 5, 10, QLatin1Char('0')), QString::fromUtf8(m) }, error);
    ok = ok && addCardMethod(db, error);
    ok = ok && run(db, setVersionSql(db, SchemaVersion), {}, error);

    if (!ok)
        return false; // rolled back by the guard
    if (!tx.commit()) {
        *error = tx.lastError();
        return false;
    }
    return true;
}

bool rebuildOrderTotals(QSqlDatabase db, QString* error)
{
    return run(db, QStringLiteral("DELETE FROM WXTJ"), {}, error)
        && run(db,
            QStringLiteral("INSERT INTO WXTJ (ZDRQ, SKZT, N, HJJE, YSJE, YHJE, SSJE, QKJE, HZJE) "
                           "SELECT COALESCE(ZDRQ,''), COALESCE(SKZT,''), COUNT(*), COALESCE(SUM(HJJE),0), "
                           "COALESCE(SUM(YSJE),0), COALESCE(SUM(YHJE),0), COALESCE(SUM(SSJE),0), "
                           "COALESCE(SUM(QKJE),0), COALESCE(SUM(HZJE),0) FROM WX "
                           "GROUP BY COALESCE(ZDRQ,''), COALESCE(SKZT,'')"),
            {}, error);
}

bool rebuildCustomerSearch(QSqlDatabase db, QString* error)
{
    const QString fill = onServer(db) ? QString::fromLatin1(kServerCustomerSearchFill)
                                      : QString::fromLatin1(kCustomerSearch[std::size(kCustomerSearch) - 1]);
    return run(db, QStringLiteral("DELETE FROM KHSS"), {}, error) && run(db, fill, {}, error);
}

bool rebuildReportTotals(QSqlDatabase db, QString* error)
{
    for (const char* sql : kReportTotalsFill)
        if (!run(db, QString::fromLatin1(sql), {}, error))
            return false;
    return true;
}

bool rebuildReceiptTotals(QSqlDatabase db, QString* error)
{
    return run(db, QStringLiteral("DELETE FROM SKTJ"), {}, error)
        && run(db,
            QStringLiteral("INSERT INTO SKTJ (SKRQ, FKBH, SKLB, N, SK, QK, HZ) "
                           "SELECT COALESCE(S.SKRQ,''), COALESCE(S.FKBH,''), CASE WHEN S.SKLB='3' "
                           "THEN COALESCE(O.SKLB,'') ELSE COALESCE(S.SKLB,'') END, COUNT(*), COALESCE(SUM(S.SK),0), "
                           "COALESCE(SUM(S.QK),0), COALESCE(SUM(S.HZ),0) FROM SK AS S LEFT JOIN SK AS O ON O.SKBH=S.YSKBH "
                           "GROUP BY 1, 2, 3"),
            {}, error);
}

bool clearOrders(QSqlDatabase db, QString* error)
{
    if (onServer(db))
        return run(db, QStringLiteral("SELECT VARNEL_CLEAR_ORDERS()"), {}, error);
    // Without its triggers SQLite empties a table at once instead of row by row (each row's trigger
    // updating the totals); the totals are emptied with it and the triggers made again.
    const QStringList orderTotals = orderTotalsSql(db);
    const QStringList receiptTotals = receiptTotalsSql(db);
    // Nor are the freed pages overwritten with zeros first, as some builds of SQLite do by default: that
    // writes the orders' whole size once more, for pages the VACUUM after the commit cuts away, while
    // the backup beside the file holds every row anyway.
    QSqlQuery secure(db);
    const QString wiped = secure.exec(QStringLiteral("PRAGMA secure_delete")) && secure.next()
        ? secure.value(0).toString()
        : QString();
    secure.finish();
    struct Restore {
        QSqlDatabase db;
        QString wiped;
        ~Restore()
        {
            static const char* const modes[] = { "OFF", "ON", "FAST" };
            const int mode = wiped.toInt();
            if (!wiped.isEmpty() && mode >= 0 && mode <= 2)
                QSqlQuery(db).exec(QStringLiteral("PRAGMA secure_delete=%1").arg(QLatin1String(modes[mode])));
        }
    } restore { db, wiped };
    if (!wiped.isEmpty() && !run(db, QStringLiteral("PRAGMA secure_delete=OFF"), {}, error))
        return false;
    for (const char* name : kReportTriggerNames)
        if (!run(db, QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(name)), {}, error))
            return false;
    for (const char* sql : { "DELETE FROM CLQJ", "DELETE FROM CLTJ", "DELETE FROM CLFW", "DELETE FROM KHQK" })
        if (!run(db, QString::fromLatin1(sql), {}, error))
            return false;
    for (const char* sql : { "DROP TRIGGER TR_WX_TJ_INSERT", "DROP TRIGGER TR_WX_TJ_DELETE",
             "DROP TRIGGER TR_WX_TJ_UPDATE", "DROP TRIGGER TR_SK_TJ_INSERT", "DROP TRIGGER TR_SK_TJ_DELETE",
             "DROP TRIGGER TR_SK_TJ_UPDATE", "DELETE FROM SK", "DELETE FROM WXLJS", "DELETE FROM WXL",
             "DELETE FROM WX", "DELETE FROM WXTJ", "DELETE FROM SKTJ", "DELETE FROM GZZTLS", "DELETE FROM BGJL",
             "DELETE FROM WXDL" })
        if (!run(db, QString::fromLatin1(sql), {}, error))
            return false;
    for (const QStringList* totals : { &orderTotals, &receiptTotals })
        for (int i = 1; i < totals->size(); ++i) // after the table itself
            if (!run(db, totals->at(i), {}, error))
                return false;
    for (const QString& sql : reportTotalsSql(db))
        if (sql.startsWith(QLatin1String("CREATE TRIGGER")) && !run(db, sql, {}, error))
            return false;
    return true;
}

namespace
{
QStringList g_upgradeNotes;

// Every plate in the one form; vehicles whose plates only differed in form are reported, never merged.
bool normalisePlates(QSqlDatabase db, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ID, CPHM, KHBH FROM CL WHERE CPHM IS NOT NULL ORDER BY ID"))) {
        *error = q.lastError().text();
        return false;
    }
    struct Plate {
        qlonglong id;
        QString stored;
        QString khbh;
    };
    QHash<QString, QList<Plate>> byForm;
    QList<QPair<qlonglong, QString>> changes;
    while (q.next()) {
        const Plate p { q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString() };
        const QString form = normalPlate(p.stored);
        if (form != p.stored)
            changes.append({ p.id, form });
        if (!form.isEmpty())
            byForm[form].append(p);
    }
    q.finish();
    for (const auto& [id, form] : changes)
        if (!run(db, QStringLiteral("UPDATE CL SET CPHM=? WHERE ID=?"), { form, id }, error))
            return false;
    QStringList met;
    for (auto it = byForm.cbegin(); it != byForm.cend(); ++it) {
        QStringList spellings;
        for (const Plate& p : it.value())
            if (!spellings.contains(p.stored))
                spellings << p.stored;
        if (spellings.size() > 1) {
            QStringList owners;
            for (const Plate& p : it.value())
                owners << QStringLiteral("“%1”（客户 %2）").arg(p.stored, p.khbh);
            met << QStringLiteral("%1：%2").arg(it.key(), owners.join(QStringLiteral("、")));
        }
    }
    met.sort();
    if (!met.isEmpty())
        g_upgradeNotes << QStringLiteral("车牌号码已统一为大写、半角。以下车牌统一后相同，属于不同车辆，未合并，请在“车辆”中核对：\n")
                + met.join(QLatin1Char('\n'));
    return true;
}
} // namespace

QString normalPlate(const QString& plate)
{
    QString out;
    for (const QChar c : plate) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E) // full-width forms of ASCII
            out += QChar(char16_t(u - 0xFEE0)).toUpper();
        else if (u < 128)
            out += c.isSpace() ? QString() : QString(c.toUpper());
        else if (!c.isSpace())
            out += c;
    }
    return out;
}

QStringList takeUpgradeNotes()
{
    return std::exchange(g_upgradeNotes, {});
}

bool upgradeSchema(QSqlDatabase db, int fromVersion, QString* error)
{
    // Each step brings the file one version up, in its own transaction with its version number.
    auto step = [&](int to, const std::function<bool()>& work) {
        Transaction tx(db);
        if (!tx.isActive()) {
            *error = tx.lastError();
            return false;
        }
        if (!work() || !run(db, setVersionSql(db, to), {}, error))
            return false; // rolled back by the guard
        if (!tx.commit()) {
            *error = tx.lastError();
            return false;
        }
        return true;
    };
    int version = fromVersion;
    if (version == 1) {
        const bool ok = step(2, [&] {
            for (const QString& sql : orderTotalsSql(db))
                if (!run(db, sql, {}, error))
                    return false;
            return rebuildOrderTotals(db, error);
        });
        if (!ok)
            return false;
        version = 2;
    }
    if (version == 2) {
        const bool ok = step(3, [&] {
            // Made afresh, whatever a file that was only marked older holds of them already.
            for (const char* sql :
                { "DROP TRIGGER IF EXISTS TR_KH_SS_INSERT", "DROP TRIGGER IF EXISTS TR_KH_SS_UPDATE",
                    "DROP TRIGGER IF EXISTS TR_KH_SS_DELETE", "DROP TRIGGER IF EXISTS TR_CL_SS_INSERT",
                    "DROP TRIGGER IF EXISTS TR_CL_SS_UPDATE", "DROP TRIGGER IF EXISTS TR_CL_SS_DELETE",
                    "DROP TABLE IF EXISTS KHSS", "DROP INDEX IF EXISTS IX_CL_CPHM", "DROP INDEX IF EXISTS IX_KH_KHMC" })
                if (!run(db, QString::fromLatin1(sql), {}, error))
                    return false;
            // The search table's triggers read the customer's other readings, a column of a later version.
            if (!db.record(QStringLiteral("KH")).contains(QStringLiteral("PYQT"))
                && !run(db, QStringLiteral("ALTER TABLE KH ADD COLUMN PYQT TEXT CHECK (length(PYQT) <= 255)"), {}, error))
                return false;
            for (const Index& ix : kIndexes)
                if (indexSince(ix, 3) && !run(db, indexSql(ix), {}, error))
                    return false;
            for (const QString& sql : customerSearchSql(db))
                if (!run(db, sql, {}, error))
                    return false;
            // After the search table, so that its triggers take the new codes in.
            // Codes as this version computed them: one character at a time.
            return refreshPinyin(db, QStringLiteral("KH"), QStringLiteral("KHMC"), GbkPinyinInitials,
                       CharPinyinInitials, error)
                && refreshPinyin(db, QStringLiteral("XM"), QStringLiteral("XMMC"), GbkPinyinInitials,
                    CharPinyinInitials, error);
        });
        if (!ok)
            return false;
        version = 3;
    }
    // Adds what a file does not have yet of a version's new columns, so a step may meet a file half-way.
    const auto addMissingColumns = [&](const auto& added) {
        for (const AddedColumn& a : added) {
            const Table* t = table(QLatin1String(a.table));
            // The server keeps unquoted names in lower case.
            const QSqlRecord stored = db.record(onServer(db) ? QString::fromLatin1(a.table).toLower()
                                                             : QString::fromLatin1(a.table));
            if (stored.contains(QLatin1String(a.column)) || stored.contains(QString::fromLatin1(a.column).toLower()))
                continue;
            for (const Column& c : t->columns)
                if (qstrcmp(c.name, a.column) == 0
                    && !run(db,
                        QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                            .arg(QLatin1String(a.table), columnDefinition(*t, c, onServer(db))),
                        {}, error))
                    return false;
        }
        return true;
    };
    if (version == 3) {
        const bool ok = step(4, [&] {
            // Whatever of it a file already has is kept, so that the step may meet a file half-way there.
            if (!addMissingColumns(kAddedIn4))
                return false;
            if (!db.tables().contains(QStringLiteral("TXJL"), Qt::CaseInsensitive)
                && !run(db, createTableSql(*table(QStringLiteral("TXJL"))), {}, error))
                return false;
            for (const Index& ix : kIndexes)
                if (indexSince(ix, 4)
                    && !run(db,
                        indexSql(ix).replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS ")), {},
                        error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = 4;
    }
    if (version == 4) {
        const bool ok = step(5, [&] {
            // As the step before: what a file already has of it is kept.
            if (!addMissingColumns(kAddedIn5))
                return false;
            for (const Table& t : kTables)
                if (tableSince(t.name, 5) && !db.tables().contains(QLatin1String(t.name), Qt::CaseInsensitive)
                    && !run(db, createTableSql(t), {}, error))
                    return false;
            for (const Index& ix : kIndexes)
                if (indexSince(ix, 5)
                    && !run(db,
                        indexSql(ix).replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS ")), {},
                        error))
                    return false;
            for (const char* sql : { "DROP TRIGGER IF EXISTS TR_RZ_NO_UPDATE", "DROP TRIGGER IF EXISTS TR_RZ_NO_DELETE" })
                if (!run(db, QString::fromLatin1(sql), {}, error))
                    return false;
            for (const QString& sql : auditSql(db))
                if (!run(db, sql, {}, error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = 5;
    }
    if (version == 5) {
        const bool ok = step(6, [&] {
            // As the steps before: what a file already has of it is kept.
            if (!addMissingColumns(kAddedIn6))
                return false;
            for (const Table& t : kTables)
                if (tableSince(t.name, 6) && !db.tables().contains(QLatin1String(t.name), Qt::CaseInsensitive)
                    && !run(db, createTableSql(t, onServer(db)), {}, error))
                    return false;
            for (const Index& ix : kStockIndexes)
                if (!run(db, indexSql(ix).replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS ")), {},
                        error))
                    return false;
            if (!run(db,
                    onServer(db) ? QStringLiteral("DROP TRIGGER IF EXISTS TR_WXL_CBJ ON WXL")
                                 : QStringLiteral("DROP TRIGGER IF EXISTS TR_WXL_CBJ"),
                    {}, error))
                return false;
            if (onServer(db) && !run(db, QStringLiteral("DROP FUNCTION IF EXISTS WXL_CBJ()"), {}, error))
                return false;
            for (const QString& sql : stockSql(db))
                if (!run(db, sql, {}, error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = 6;
    }
    if (version == 6) {
        const bool ok = step(7, [&] {
            for (const Table& t : kTables)
                if (tableSince(t.name, 7) && !db.tables().contains(QLatin1String(t.name), Qt::CaseInsensitive)
                    && !run(db, createTableSql(t, onServer(db)), {}, error))
                    return false;
            for (const Index& ix : kIndexes)
                if (indexSince(ix, 7)
                    && !run(db,
                        indexSql(ix).replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS ")), {},
                        error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = 7;
    }
    if (version == 7) {
        const bool ok = step(8, [&] {
            // Same INTEGER columns, finer units: whole quantities and whole-yuan prices stay exactly what they were.
            return run(db, QStringLiteral("UPDATE WXL SET SL = SL * 100 WHERE SL IS NOT NULL"), {}, error)
                && run(db, QStringLiteral("UPDATE XM SET SJ = SJ * 10000 WHERE SJ IS NOT NULL"), {}, error);
        });
        if (!ok)
            return false;
        version = 8;
    }
    if (version == 8) {
        if (!step(9, [&] { return addMissingColumns(kAddedIn9); }))
            return false;
        version = 9;
    }
    if (version == 9) {
        const bool ok = step(10, [&] {
            // As the steps before: what a file already has of it is kept.
            if (!addMissingColumns(kAddedInCards))
                return false;
            for (const Table& t : kTables)
                if (tableSince(t.name, 10) && !db.tables().contains(QLatin1String(t.name), Qt::CaseInsensitive)
                    && !run(db, createTableSql(t, onServer(db)), {}, error))
                    return false;
            for (const Index& ix : kCardIndexes)
                if (!run(db, indexSql(ix).replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS ")), {},
                        error))
                    return false;
            return addCardMethod(db, error);
        });
        if (!ok)
            return false;
        version = 10;
    }
    if (version == 10) {
        const bool ok = step(11, [&] {
            // The debts' index now holds their age and amount; a new one for vehicles; receipt totals. What a
            // file already has of them is made again.
            const QStringList stale = onServer(db)
                ? QStringList { QStringLiteral("DROP TRIGGER IF EXISTS TR_SK_TJ ON SK"),
                      QStringLiteral("DROP FUNCTION IF EXISTS SKTJ_APPLY()") }
                : QStringList { QStringLiteral("DROP TRIGGER IF EXISTS TR_SK_TJ_INSERT"),
                      QStringLiteral("DROP TRIGGER IF EXISTS TR_SK_TJ_DELETE"),
                      QStringLiteral("DROP TRIGGER IF EXISTS TR_SK_TJ_UPDATE") };
            for (const QString& sql : stale + QStringList { QStringLiteral("DROP TABLE IF EXISTS SKTJ"),
                     QStringLiteral("DROP INDEX IF EXISTS IX_WX_SKZT"),
                     QStringLiteral("DROP INDEX IF EXISTS IX_WX_CLBH_ZDRQ") })
                if (!run(db, sql, {}, error))
                    return false;
            for (const Index& ix : kIndexes)
                if ((qstrcmp(ix.name, "IX_WX_SKZT") == 0 || indexSince(ix, 11)) && !run(db, indexSql(ix), {}, error))
                    return false;
            for (const QString& sql : receiptTotalsSql(db))
                if (!run(db, sql, {}, error))
                    return false;
            return rebuildReceiptTotals(db, error);
        });
        if (!ok)
            return false;
        version = 11;
    }
    if (version == 11) {
        const bool ok = step(12, [&] {
            if (!addMissingColumns(kAddedIn12))
                return false;
            for (const Table& t : kTables)
                if (tableSince(t.name, 12) && !db.tables().contains(QLatin1String(t.name), Qt::CaseInsensitive)
                    && !run(db, createTableSql(t, onServer(db)), {}, error))
                    return false;
            for (const Index& ix : kIndexes)
                if (indexSince(ix, 12)
                    && !run(db,
                        indexSql(ix).replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS ")), {},
                        error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = 12;
    }
    if (version == 12) {
        const bool ok = step(13, [&] {
            if (!addMissingColumns(kAddedIn13))
                return false;
            // Same INTEGER columns, finer units: whole quantities stay exactly what they were.
            for (const char* sql : { "UPDATE XM SET KCSL = KCSL * 100 WHERE KCSL IS NOT NULL",
                     "UPDATE XM SET AQKC = AQKC * 100 WHERE AQKC IS NOT NULL",
                     "UPDATE CGL SET SL = SL * 100 WHERE SL IS NOT NULL",
                     "UPDATE KCLS SET SL = SL * 100, QCSL = QCSL * 100, QMSL = QMSL * 100" })
                if (!run(db, QString::fromLatin1(sql), {}, error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = 13;
    }
    if (version == 13) {
        const bool ok = step(14, [&] {
            for (const Table& t : kTables)
                if (tableSince(t.name, 14) && !db.tables().contains(QLatin1String(t.name), Qt::CaseInsensitive)
                    && !run(db, createTableSql(t, onServer(db)), {}, error))
                    return false;
            for (const Index& ix : kIndexes)
                if (indexSince(ix, 14)
                    && !run(db,
                        indexSql(ix).replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS ")), {},
                        error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = 14;
    }
    if (version == WorkshopVersion - 1) {
        const bool ok = step(WorkshopVersion, [&] {
            // As the steps before: what a file already has of it is kept.
            if (!addMissingColumns(kAddedWorkshop))
                return false;
            for (const Table& t : kTables)
                if (tableSince(t.name, WorkshopVersion)
                    && !db.tables().contains(QLatin1String(t.name), Qt::CaseInsensitive)
                    && !run(db, createTableSql(t, onServer(db)), {}, error))
                    return false;
            // An order of before starts as delivered once its collection has begun, else as taken in.
            if (!run(db,
                    QStringLiteral("UPDATE WX SET GZZT = CASE WHEN SKZT='1' OR SKZT IS NULL THEN '接车' ELSE '交车' END "
                                   "WHERE GZZT IS NULL"),
                    {}, error))
                return false;
            for (const Index& ix : kWorkshopIndexes)
                if (!run(db, indexSql(ix).replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS ")), {},
                        error))
                    return false;
            return seedWorkshop(db, error);
        });
        if (!ok)
            return false;
        version = WorkshopVersion;
    }
    if (version == NumberingVersion - 1) {
        const bool ok = step(NumberingVersion, [&] {
            for (const Table& t : kTables)
                if (tableSince(t.name, NumberingVersion) && !db.tables().contains(QLatin1String(t.name), Qt::CaseInsensitive)
                    && !run(db, createTableSql(t, onServer(db)), {}, error))
                    return false;
            for (const Index& ix : kIndexes)
                if (indexSince(ix, NumberingVersion)
                    && !run(db,
                        indexSql(ix).replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS ")), {},
                        error))
                    return false;
            // Made afresh, whatever a file that was only marked older holds of them already.
            QStringList stale;
            for (const Numbered& n : kNumbered)
                stale << (onServer(db) ? QStringLiteral("DROP TRIGGER IF EXISTS TR_%1_BH ON %1")
                                       : QStringLiteral("DROP TRIGGER IF EXISTS TR_%1_BH"))
                             .arg(QLatin1String(n.table));
            if (onServer(db))
                stale << QStringLiteral("DROP FUNCTION IF EXISTS BHJL_REMEMBER()");
            for (const QString& sql : stale + rememberStoredSql() + numberingSql(db))
                if (!run(db, sql, {}, error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = NumberingVersion;
    }
    if (version == ReceiptGroupVersion - 1) {
        if (!step(ReceiptGroupVersion, [&] { return addMissingColumns(kAddedIn17); }))
            return false;
        version = ReceiptGroupVersion;
    }
    if (version == ReportTotalsVersion - 1) {
        const bool ok = step(ReportTotalsVersion, [&] {
            // What a file already has of them is made again.
            const QStringList stale = onServer(db)
                ? QStringList { QStringLiteral("DROP TRIGGER IF EXISTS TR_WX_CL ON WX"),
                      QStringLiteral("DROP TRIGGER IF EXISTS TR_WX_QK ON WX"),
                      QStringLiteral("DROP FUNCTION IF EXISTS WXCL_APPLY()"),
                      QStringLiteral("DROP FUNCTION IF EXISTS WXQK_APPLY()") }
                : [] {
                      QStringList out;
                      for (const char* name : kReportTriggerNames)
                          out << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(name));
                      return out;
                  }();
            for (const QString& sql : stale
                    + QStringList { QStringLiteral("DROP TABLE IF EXISTS CLQJ"), QStringLiteral("DROP TABLE IF EXISTS CLTJ"),
                          QStringLiteral("DROP TABLE IF EXISTS CLFW"), QStringLiteral("DROP TABLE IF EXISTS KHQK"),
                          QStringLiteral("DROP INDEX IF EXISTS IX_WX_SKZT_ZDRQ") })
                if (!run(db, sql, {}, error))
                    return false;
            for (const Index& ix : kIndexes)
                if (indexSince(ix, ReportTotalsVersion) && !run(db, indexSql(ix), {}, error))
                    return false;
            for (const QString& sql : reportTotalsSql(db))
                if (!run(db, sql, {}, error))
                    return false;
            return rebuildReportTotals(db, error);
        });
        if (!ok)
            return false;
        version = ReportTotalsVersion;
    }
    if (version == PinyinVersion - 1) {
        const bool ok = step(PinyinVersion, [&] {
            if (!addMissingColumns(kAddedInPinyin))
                return false;
            // The search table made afresh with the other readings.
            const QStringList stale = onServer(db)
                ? QStringList { QStringLiteral("DROP TRIGGER IF EXISTS TR_KH_SS ON KH"),
                      QStringLiteral("DROP TRIGGER IF EXISTS TR_CL_SS ON CL"),
                      QStringLiteral("DROP FUNCTION IF EXISTS KHSS_KH()"), QStringLiteral("DROP FUNCTION IF EXISTS KHSS_CL()") }
                : QStringList { QStringLiteral("DROP TRIGGER IF EXISTS TR_KH_SS_INSERT"),
                      QStringLiteral("DROP TRIGGER IF EXISTS TR_KH_SS_UPDATE"),
                      QStringLiteral("DROP TRIGGER IF EXISTS TR_KH_SS_DELETE"),
                      QStringLiteral("DROP TRIGGER IF EXISTS TR_CL_SS_INSERT"),
                      QStringLiteral("DROP TRIGGER IF EXISTS TR_CL_SS_UPDATE"),
                      QStringLiteral("DROP TRIGGER IF EXISTS TR_CL_SS_DELETE") };
            for (const QString& sql : stale + QStringList { QStringLiteral("DROP TABLE IF EXISTS KHSS") } + customerSearchSql(db))
                if (!run(db, sql, {}, error))
                    return false;
            if (onServer(db) && !run(db, QString::fromLatin1(kServerCustomerSearchFill), {}, error))
                return false;
            const auto customer = [](const QString& name) { return PinyinInitials(name, PinyinName::Guess); };
            const auto item = [](const QString& name) { return PinyinInitials(name, PinyinName::Thing); };
            return refreshPinyin(db, QStringLiteral("KH"), QStringLiteral("KHMC"), CharPinyinInitials, customer, error)
                && refreshPinyin(db, QStringLiteral("XM"), QStringLiteral("XMMC"), CharPinyinInitials, item, error)
                && fillOtherReadings(db, QStringLiteral("KH"), error) && fillOtherReadings(db, QStringLiteral("XM"), error);
        });
        if (!ok)
            return false;
        version = PinyinVersion;
    }
    if (version == AuditChainVersion - 1) {
        const bool ok = step(AuditChainVersion, [&] {
            if (!addMissingColumns(kAddedAuditChain))
                return false;
            // The rows already there join the chain: the log's guards are lifted for that alone and made
            // again as a new file has them.
            const QStringList lift = onServer(db)
                ? QStringList { QStringLiteral("DROP TRIGGER IF EXISTS TR_RZ_APPEND_ONLY ON RZ"),
                      QStringLiteral("DROP FUNCTION IF EXISTS RZ_APPEND_ONLY()") }
                : QStringList { QStringLiteral("DROP TRIGGER IF EXISTS TR_RZ_NO_UPDATE"),
                      QStringLiteral("DROP TRIGGER IF EXISTS TR_RZ_NO_DELETE") };
            for (const QString& sql : lift)
                if (!run(db, sql, {}, error))
                    return false;
            if (!fillChain(db, error))
                return false;
            for (const QString& sql : auditSql(db))
                if (!run(db, sql, {}, error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = AuditChainVersion;
    }
    if (version == SearchIndexVersion - 1) {
        const bool ok = step(SearchIndexVersion, [&] {
            // What a file already has of it is made again; a search table made by the step before has BB.
            const QSqlRecord stored = db.record(onServer(db) ? QStringLiteral("khss") : QStringLiteral("KHSS"));
            if (!stored.contains(QStringLiteral("BB")) && !stored.contains(QStringLiteral("bb"))
                && !run(db,
                    QStringLiteral("ALTER TABLE KHSS ADD COLUMN BB %1").arg(onServer(db) ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER")),
                    {}, error))
                return false;
            QStringList stale { QStringLiteral("DROP INDEX IF EXISTS IX_KHSS_BB") };
            if (onServer(db))
                stale << QStringLiteral("DROP TRIGGER IF EXISTS TR_KHSS_BB ON KHSS") << QStringLiteral("DROP TRIGGER IF EXISTS TR_KH_SC ON KH")
                      << QStringLiteral("DROP FUNCTION IF EXISTS KHSS_BB()") << QStringLiteral("DROP FUNCTION IF EXISTS KH_SC()");
            else
                for (const char* name : kSearchChangeTriggers)
                    stale << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(name));
            for (const QString& sql : stale + QStringList { QStringLiteral("DROP TABLE IF EXISTS SSBB") } + searchChangesSql(db))
                if (!run(db, sql, {}, error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = SearchIndexVersion;
    }
    if (version == PlatesVersion - 1) {
        if (!step(PlatesVersion, [&] { return normalisePlates(db, error); }))
            return false;
        version = PlatesVersion;
    }
    if (version == PurchaseOrderVersion - 1) {
        const bool ok = step(PurchaseOrderVersion, [&] {
            if (!addMissingColumns(kAddedPurchaseOrders))
                return false;
            for (const Table& t : kTables)
                if (tableSince(t.name, PurchaseOrderVersion)
                    && !db.tables().contains(QLatin1String(t.name), Qt::CaseInsensitive)
                    && !run(db, createTableSql(t, onServer(db)), {}, error))
                    return false;
            for (const Index& ix : kIndexes)
                if (indexSince(ix, PurchaseOrderVersion)
                    && !run(db,
                        indexSql(ix).replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS ")), {},
                        error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = PurchaseOrderVersion;
    }
    if (version == EmployeePinyinVersion - 1) {
        if (!step(EmployeePinyinVersion, [&] {
                return addMissingColumns(kAddedEmployeePinyin) && fillEmployeeInitials(db, error);
            }))
            return false;
        version = EmployeePinyinVersion;
    }
    if (version == IntakeVersion - 1) {
        const bool ok = step(IntakeVersion, [&] {
            for (const Table& t : kTables)
                if (tableSince(t.name, IntakeVersion) && !db.tables().contains(QLatin1String(t.name), Qt::CaseInsensitive)
                    && !run(db, createTableSql(t, onServer(db)), {}, error))
                    return false;
            for (const Index& ix : kIndexes)
                if (indexSince(ix, IntakeVersion)
                    && !run(db,
                        indexSql(ix).replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS ")), {},
                        error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = IntakeVersion;
    }
    if (version == ClearOrdersVersion - 1) {
        if (!step(ClearOrdersVersion, [&] {
                for (const QString& sql : clearOrdersSql(db))
                    if (!run(db, sql, {}, error))
                        return false;
                return true;
            }))
            return false;
        version = ClearOrdersVersion;
    }
    if (version == FrontDeskVersion - 1) {
        const bool ok = step(FrontDeskVersion, [&] {
            if (!addMissingColumns(kAddedFrontDesk))
                return false;
            for (const Table& t : kTables)
                if (tableSince(t.name, FrontDeskVersion)
                    && !db.tables().contains(QLatin1String(t.name), Qt::CaseInsensitive)
                    && !run(db, createTableSql(t, onServer(db)), {}, error))
                    return false;
            for (const Index& ix : kIndexes)
                if (indexSince(ix, FrontDeskVersion)
                    && !run(db,
                        indexSql(ix).replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS ")), {},
                        error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = FrontDeskVersion;
    }
    if (version == LoggedUsersVersion - 1) {
        if (!step(LoggedUsersVersion, [&] {
                for (const QString& sql : dropUserGuardSql(db) + userGuardSql(db))
                    if (!run(db, sql, {}, error))
                        return false;
                return true;
            }))
            return false;
        version = LoggedUsersVersion;
    }
    if (version == BarcodeVersion - 1) {
        const bool ok = step(BarcodeVersion, [&] {
            if (!addMissingColumns(kAddedBarcode))
                return false;
            for (const Index& ix : kIndexes)
                if (indexSince(ix, BarcodeVersion)
                    && !run(db,
                        indexSql(ix).replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS ")), {},
                        error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = BarcodeVersion;
    }
    if (version == PartsAwaitedVersion - 1) {
        const bool ok = step(PartsAwaitedVersion, [&] {
            for (const Table& t : kTables)
                if (tableSince(t.name, PartsAwaitedVersion)
                    && !db.tables().contains(QLatin1String(t.name), Qt::CaseInsensitive)
                    && !run(db, createTableSql(t, onServer(db)), {}, error))
                    return false;
            for (const Index& ix : kIndexes)
                if (indexSince(ix, PartsAwaitedVersion)
                    && !run(db,
                        indexSql(ix).replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS ")), {},
                        error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = PartsAwaitedVersion;
    }
    if (version == TechnicianWebVersion - 1) {
        const bool ok = step(TechnicianWebVersion, [&] {
            for (const Table& t : kTables)
                if (tableSince(t.name, TechnicianWebVersion)
                    && !db.tables().contains(QLatin1String(t.name), Qt::CaseInsensitive)
                    && !run(db, createTableSql(t, onServer(db)), {}, error))
                    return false;
            for (const Index& ix : kIndexes)
                if (indexSince(ix, TechnicianWebVersion)
                    && !run(db,
                        indexSql(ix).replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS ")), {},
                        error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = TechnicianWebVersion;
    }
    if (version == ShareByOrderVersion - 1) {
        const bool ok = step(ShareByOrderVersion, [&] {
            for (const Index& ix : kIndexes)
                if (indexSince(ix, ShareByOrderVersion)
                    && !run(db,
                        indexSql(ix).replace(QStringLiteral("INDEX "), QStringLiteral("INDEX IF NOT EXISTS ")), {},
                        error))
                    return false;
            return true;
        });
        if (!ok)
            return false;
        version = ShareByOrderVersion;
    }
    if (version == ClearAwaitedVersion - 1) {
        if (!step(ClearAwaitedVersion, [&] {
                for (const QString& sql : clearOrdersSql(db))
                    if (!run(db, sql, {}, error))
                        return false;
                return true;
            }))
            return false;
        version = ClearAwaitedVersion;
    }
    if (version == SchemaVersion)
        return true;
    *error = QStringLiteral("数据库版本 %1 无法升级到 %2").arg(fromVersion).arg(SchemaVersion);
    return false;
}

} // namespace Store
