/*
 * Runs a dialog with two independent halves: an address that is redrawn as a QR code on every
 * edit, and a list of employees whose phone PIN can be set or cleared. The grid's current row
 * links the PIN half together: both buttons take the employee code from chosen(), pass it to
 * Web::setPin or Web::clearPin, and call refresh() on success to read the list again. refresh()
 * then selects the same employee, so the next action still applies to that person.
 */
#include "web/uSJBG.h"

#include "core/DataSet.h"
#include "core/Messages.h"
#include "core/QrCode.h"
#include "core/ShopSettings.h"
#include "ui/GridSupport.h"
#include "ui/KeyFilter.h"
#include "web/Pins.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace
{

constexpr int kQrPixels = 220;

// The symbol with its quiet zone, whole modules of equal size, black on white: what a phone's camera reads.
QPixmap qrPixmap(const QString& text)
{
    const QrCode::Symbol symbol = QrCode::encode(text, QrCode::Level::M);
    // A text that cannot be encoded gives a null pixmap, which drawQr() turns into a message.
    if (symbol.isNull())
        return {};
    const int modules = symbol.size + 2 * QrCode::kQuietZone;
    // Integer division keeps each module a whole number of pixels: 33 modules with the quiet zone
    // give 220 / 33 = 6, an image of 198 pixels. qMax keeps the scale from falling to 0 if there
    // were more modules than pixels.
    const int scale = qMax(1, kQrPixels / modules);
    QImage image(modules * scale, modules * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < symbol.size; ++y)
        for (int x = 0; x < symbol.size; ++x)
            if (symbol.dark(x, y))
                p.fillRect((x + QrCode::kQuietZone) * scale, (y + QrCode::kQuietZone) * scale, scale, scale, Qt::black);
    return QPixmap::fromImage(image);
}

} // namespace

TfrmSJBG::TfrmSJBG(QWidget* parent)
    : QDialog(parent)
    , edtDZ(new QLineEdit(this))
    , lblQR(new QLabel(this))
    , cxGridJS(new QTableView(this))
    , edtPIN(new QLineEdit(this))
    , btnSZPIN(new QPushButton(QStringLiteral("设置PIN"), this))
    , btnQCPIN(new QPushButton(QStringLiteral("清除PIN"), this))
    , btnClose(new QPushButton(QStringLiteral("关闭"), this))
    , qryJS(new DataSet(this))
{
    setObjectName(QStringLiteral("TfrmSJBG"));
    setWindowTitle(QStringLiteral("手机报工"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* hint = new QLabel(QStringLiteral("技师的手机连上店里的Wi-Fi，扫描右边的二维码打开页面，选自己的名字，输入PIN登录。\n"
                                           "地址由保存数据的电脑或服务器上运行的 varnel-web 记下；它换了地址时，可在这里改后再扫。"),
        this);
    hint->setObjectName(QStringLiteral("lblSM"));
    hint->setWordWrap(true);
    auto* dz = new QLabel(QStringLiteral("手机页面地址"), this);
    dz->setObjectName(QStringLiteral("lblDZ"));
    dz->setBuddy(edtDZ);
    edtDZ->setObjectName(QStringLiteral("edtDZ"));
    edtDZ->setText(ShopSettings::value(QStringLiteral("WebAddress")));
    edtDZ->setPlaceholderText(QStringLiteral("http://192.168.1.10:8080/"));
    lblQR->setObjectName(QStringLiteral("lblQR"));
    // The image is at most 220 pixels wide at any scale above 1, so the extra 8 leave room for the
    // border around it.
    lblQR->setFixedSize(kQrPixels + 8, kQrPixels + 8);
    lblQR->setAlignment(Qt::AlignCenter);
    lblQR->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid #c9d3e0; }"));

    qryJS->setObjectName(QStringLiteral("qryJS"));
    // refresh() walks the rows to find the earlier choice, so the list is fetched whole.
    qryJS->setFetchMode(DataSet::FetchMode::All);
    DataSetModel* m = qryJS->model();
    for (const auto& [field, caption] : QList<QPair<const char*, const char*>> {
             { "YGBH", "员工编号" }, { "YGXM", "员工姓名" }, { "PIN", "手机PIN" } })
        m->setCaption(QString::fromLatin1(field), QString::fromUtf8(caption));
    cxGridJS->setObjectName(QStringLiteral("cxGridJS"));
    cxGridJS->setModel(m);
    setUpReadOnlyGrid(cxGridJS, m);
    cxGridJS->horizontalHeader()->setStretchLastSection(true);

    auto* pin = new QLabel(QStringLiteral("新PIN（4到6位数字）"), this);
    pin->setObjectName(QStringLiteral("lblPIN"));
    pin->setBuddy(edtPIN);
    edtPIN->setObjectName(QStringLiteral("edtPIN"));
    edtPIN->setEchoMode(QLineEdit::Password);
    edtPIN->setMaxLength(6);
    // Zero to six digits are all acceptable to the validator, because QLineEdit emits
    // returnPressed only for acceptable input. A PIN that is too short therefore still reaches
    // Web::setPin, whose reason is shown.
    edtPIN->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), edtPIN));
    btnSZPIN->setObjectName(QStringLiteral("btnSZPIN"));
    btnQCPIN->setObjectName(QStringLiteral("btnQCPIN"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Push buttons in a QDialog are auto-default, so Enter in the PIN field would also click one
    // of them on top of the returnPressed connection below.
    for (QPushButton* b : { btnSZPIN, btnQCPIN, btnClose })
        b->setAutoDefault(false);

    auto* top = new QGridLayout;
    top->addWidget(hint, 0, 0, 1, 2);
    top->addWidget(dz, 1, 0);
    top->addWidget(edtDZ, 1, 1);
    top->addWidget(cxGridJS, 2, 0, 1, 2);
    top->setRowStretch(2, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(lblQR);
    right->addStretch(1);
    auto* upper = new QHBoxLayout;
    upper->addLayout(top, 1);
    upper->addLayout(right);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(pin);
    bottom->addWidget(edtPIN);
    bottom->addWidget(btnSZPIN);
    bottom->addWidget(btnQCPIN);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto* root = new QVBoxLayout(this);
    root->addLayout(upper, 1);
    root->addLayout(bottom);
    resize(760, 480);

    KeyFilter::install(this, KeyFilter::Mode::List);
    // The address was filled in before this connection existed, so the constructor has to call
    // drawQr() itself once. Edits only redraw the code; nothing here writes them back to the
    // settings.
    connect(edtDZ, &QLineEdit::textChanged, this, &TfrmSJBG::drawQr);
    connect(edtPIN, &QLineEdit::returnPressed, this, &TfrmSJBG::btnSZPINClick);
    connect(btnSZPIN, &QPushButton::clicked, this, &TfrmSJBG::btnSZPINClick);
    connect(btnQCPIN, &QPushButton::clicked, this, &TfrmSJBG::btnQCPINClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    drawQr();
    refresh();
    cxGridJS->setFocus();
}

void TfrmSJBG::drawQr()
{
    const QString address = edtDZ->text().trimmed();
    const QPixmap qr = address.isEmpty() ? QPixmap() : qrPixmap(address);
    // A null pixmap removes the previous code, so an address that was emptied or grew too long
    // never leaves an old one to scan. The text set afterwards takes its place in the label.
    lblQR->setPixmap(qr);
    if (qr.isNull())
        lblQR->setText(address.isEmpty() ? QStringLiteral("varnel-web 尚未运行过") : QStringLiteral("地址过长"));
}

void TfrmSJBG::refresh()
{
    // The choice is remembered by employee code, and before the query is reopened, because row
    // numbers may shift when the list is read again.
    const QString keep = chosen();
    // The first two parameters are the texts of the PIN column and the third is the status to
    // leave out. The left join keeps employees without a PIN, and COALESCE keeps those whose
    // status is NULL, which a bare <> would drop.
    qryJS->open(QStringLiteral("SELECT Y.ID AS ID, Y.YGBH AS YGBH, Y.YGXM AS YGXM, "
                               "CASE WHEN P.ID IS NULL THEN ? ELSE ? END AS PIN FROM YG Y "
                               "LEFT JOIN JSPIN P ON P.YGBH=Y.YGBH WHERE COALESCE(Y.ZT, '')<>? ORDER BY Y.YGBH"),
        { QStringLiteral("未设置"), QStringLiteral("已设置"), QStringLiteral("停用") });
    if (const int id = qryJS->fieldIndex(QStringLiteral("ID")); id >= 0)
        cxGridJS->setColumnHidden(id, true);
    // Row 0 is the fallback when nothing was chosen yet, as on the first call, or when the
    // employee is no longer listed.
    int row = 0;
    for (int r = 0; r < qryJS->rowCount(); ++r)
        if (qryJS->value(r, QStringLiteral("YGBH")).toString() == keep)
            row = r;
    if (qryJS->rowCount() > 0)
        cxGridJS->selectRow(row);
}

QString TfrmSJBG::chosen() const
{
    const QModelIndex at = cxGridJS->currentIndex();
    // The view's index is also checked against the data set's rows, so a row past the end counts
    // as no choice.
    if (!at.isValid() || at.row() >= qryJS->rowCount())
        return {};
    return qryJS->value(at.row(), QStringLiteral("YGBH")).toString();
}

void TfrmSJBG::btnSZPINClick()
{
    const QString ygbh = chosen();
    if (ygbh.isEmpty()) {
        Messages::show(QStringLiteral("请先选择技师"));
        return;
    }
    QString why;
    // On refusal the typed digits stay in the field for correction; they are cleared only after
    // success.
    if (!Web::setPin(ygbh, edtPIN->text(), &why)) {
        Messages::show(why);
        edtPIN->setFocus();
        return;
    }
    edtPIN->clear();
    refresh();
    Messages::info(QStringLiteral("已为 %1 设置手机PIN").arg(ygbh));
}

void TfrmSJBG::btnQCPINClick()
{
    const QString ygbh = chosen();
    if (ygbh.isEmpty()) {
        Messages::show(QStringLiteral("请先选择技师"));
        return;
    }
    if (!Messages::confirmTitled(QStringLiteral("清除PIN"), QStringLiteral("清除后 %1 不能再用手机登录，确定吗？").arg(ygbh)))
        return;
    // Reached only after the confirmation; the list is read again only if the PIN was really
    // cleared, otherwise the reason is shown.
    QString why;
    if (!Web::clearPin(ygbh, &why)) {
        Messages::show(why);
        return;
    }
    refresh();
}
