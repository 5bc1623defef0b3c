/*
 * Edits the receipt printer settings in a dialog and lets them be tried before they are stored.
 * The constructor builds the controls, connects them and loads the stored settings through fill().
 * From then on the controls hold the working copy, and typed() turns them back into a settings
 * value whenever a button needs one. The test page, the drawer and the save all pass that value
 * through complete() first, so a link without its address goes no further. Only the save button
 * writes the settings.
 */
#include "counter/uDYSZ.h"

#include "core/Messages.h"
#include "core/Rights.h"
#include "core/uSys.h"
#include "orders/uWXDPrint.h"
#include "pos/EscPos.h"
#include "ui/KeyFilter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

// Signals are connected before fill() runs at the end, and the widgets fill() and linkChanged()
// touch must all exist by then.
TfrmDYSZ::TfrmDYSZ(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmDYSZ"));
    setWindowTitle(QStringLiteral("打印设置"));

    // Object names let code outside the class find a control by name. The helper returns the
    // widget, but the callers here ignore that.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    cbbLJ = new QComboBox(this);
    named(cbbLJ, "cbbLJ");
    // The order here must match the order in which pages are added to pnlLJ below, because
    // linkChanged() uses the combo index as the page number: 0 the note on plain printing, 1 the
    // network row, 2 the device, 3 the queue. The enum value travels as item data, so it need not
    // equal the index.
    for (Pos::Link l : { Pos::Link::None, Pos::Link::Network, Pos::Link::Device, Pos::Link::Queue })
        cbbLJ->addItem(Pos::linkName(l), int(l));

    pnlLJ = new QStackedWidget(this);
    named(pnlLJ, "pnlLJ");
    pnlLJ->addWidget(new QLabel(QStringLiteral("收据用普通打印机和收据模板（Rep/SK.fr3）打印。"), pnlLJ));
    auto* net = new QWidget(pnlLJ);
    auto* netRow = new QHBoxLayout(net);
    netRow->setContentsMargins(0, 0, 0, 0);
    edtIP = new QLineEdit(net);
    named(edtIP, "edtIP");
    edtIP->setPlaceholderText(QStringLiteral("打印机的 IP 地址，如 192.168.1.200"));
    edtDK = new QSpinBox(net);
    named(edtDK, "edtDK");
    // The range keeps the port valid by itself, which is why complete() does not test it.
    edtDK->setRange(1, 65535);
    netRow->addWidget(edtIP, 1);
    netRow->addWidget(new QLabel(QStringLiteral("端口"), net));
    netRow->addWidget(edtDK);
    pnlLJ->addWidget(net);
    edtSB = new QLineEdit(pnlLJ);
    named(edtSB, "edtSB");
    edtSB->setPlaceholderText(QStringLiteral("/dev/usb/lp0"));
    pnlLJ->addWidget(edtSB);
    edtDL = new QLineEdit(pnlLJ);
    named(edtDL, "edtDL");
    edtDL->setPlaceholderText(QStringLiteral("系统中打印队列的名称（原始数据方式）"));
    pnlLJ->addWidget(edtDL);

    cbbZK = new QComboBox(this);
    named(cbbZK, "cbbZK");
    // The number stored with the entry is the characters per line, 32 or 48. typed() reads it back
    // as s.columns and fill() looks it up by that value, so changing an entry's data also changes
    // what stored settings can match.
    cbbZK->addItem(QStringLiteral("58毫米（每行32字符）"), 32);
    cbbZK->addItem(QStringLiteral("80毫米（每行48字符）"), 48);
    cbbBM = new QComboBox(this);
    named(cbbBM, "cbbBM");
    cbbBM->addItem(QStringLiteral("GB18030"), QStringLiteral("GB18030"));
    cbbBM->addItem(QStringLiteral("GBK"), QStringLiteral("GBK"));
    chkQZ = new QCheckBox(QStringLiteral("打印后切纸"), this);
    named(chkQZ, "chkQZ");
    chkKQX = new QCheckBox(QStringLiteral("现金收款后打开钱箱"), this);
    named(chkKQX, "chkKQX");
    chkEWM = new QCheckBox(QStringLiteral("小票上印维修单号的二维码"), this);
    named(chkEWM, "chkEWM");
    chkSKM = new QCheckBox(QStringLiteral("小票上印本店收款码"), this);
    named(chkSKM, "chkSKM");
    lblSKM = new QLabel(this);
    named(lblSKM, "lblSKM");
    lblSKM->setWordWrap(true);
    // The picture is looked for once, while the dialog is built. Adding or removing it with the
    // dialog open does not change this text.
    lblSKM->setText(payCodeRaster(48).isNull() ? QStringLiteral("收款码图片：把收款码存为 Rep/SKM.png（现在没有）")
                                               : QStringLiteral("收款码图片：Rep/SKM.png"));

    btnCS = new QPushButton(QStringLiteral("打印测试页"), this);
    named(btnCS, "btnCS");
    btnKQX = new QPushButton(QStringLiteral("开钱箱"), this);
    named(btnKQX, "btnKQX");
    btnOK = new QPushButton(QStringLiteral("保存(&S)"), this);
    named(btnOK, "btnOK");
    btnTC = new QPushButton(QStringLiteral("退出"), this);
    named(btnTC, "btnTC");
    // In a QDialog an auto-default button is pressed by Enter. Turning that off keeps Enter in a
    // field from starting a test page or opening the drawer.
    for (QPushButton* b : { btnCS, btnKQX, btnOK, btnTC })
        b->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("小票打印机"), cbbLJ);
    form->addRow(QStringLiteral("连接"), pnlLJ);
    form->addRow(QStringLiteral("纸宽"), cbbZK);
    form->addRow(QStringLiteral("中文编码"), cbbBM);
    form->addRow(QString(), chkQZ);
    form->addRow(QString(), chkKQX);
    form->addRow(QString(), chkEWM);
    form->addRow(QString(), chkSKM);
    form->addRow(QString(), lblSKM);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCS);
    buttons->addWidget(btnKQX);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnTC);
    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addStretch(1);
    root->addLayout(buttons);

    connect(cbbLJ, &QComboBox::currentIndexChanged, this, &TfrmDYSZ::linkChanged);
    connect(btnCS, &QPushButton::clicked, this, &TfrmDYSZ::btnCSClick);
    connect(btnKQX, &QPushButton::clicked, this, &TfrmDYSZ::btnKQXClick);
    connect(btnOK, &QPushButton::clicked, this, &TfrmDYSZ::btnOKClick);
    connect(btnTC, &QPushButton::clicked, this, &QDialog::reject);
    KeyFilter::install(this);
    KeyFilter::setConfirmButton(this, btnOK);
    KeyFilter::setSaveButton(this, btnOK);
    fill(Pos::settings());
    resize(520, 400);
}

// Loads settings into the controls. The combos are set by item data, not by position, and a value
// with no matching entry leaves its combo without a selection.
void TfrmDYSZ::fill(const Pos::PrinterSettings& s)
{
    cbbLJ->setCurrentIndex(cbbLJ->findData(int(s.link)));
    edtIP->setText(s.host);
    edtDK->setValue(s.port);
    edtSB->setText(s.device);
    edtDL->setText(s.queue);
    cbbZK->setCurrentIndex(cbbZK->findData(s.columns));
    cbbBM->setCurrentIndex(cbbBM->findData(s.codec));
    chkQZ->setChecked(s.cut);
    chkKQX->setChecked(s.drawerAfterCash);
    chkEWM->setChecked(s.qr);
    chkSKM->setChecked(s.payCode);
    // Called directly because the combo signals only a change. With link None the index is 0
    // before and after, no signal comes, and the page and the enabled states would not be set.
    linkChanged();
}

// Shows the input page of the chosen link and disables the slip options and both try-out buttons
// when no receipt printer is selected. The values in disabled controls stay and are still read by
// typed().
void TfrmDYSZ::linkChanged()
{
    // With no selection the index is -1, which is raised to 0 so the stack still shows a page.
    const int i = std::max(cbbLJ->currentIndex(), 0);
    pnlLJ->setCurrentIndex(i);
    const bool on = Pos::Link(cbbLJ->currentData().toInt()) != Pos::Link::None;
    for (QWidget* w : std::initializer_list<QWidget*> { cbbZK, cbbBM, chkQZ, chkKQX, chkEWM, chkSKM, btnCS, btnKQX })
        w->setEnabled(on);
}

Pos::PrinterSettings TfrmDYSZ::typed() const
{
    // Starts from the stored settings, not from an empty value, so a setting without a control on
    // this screen survives a save.
    Pos::PrinterSettings s = Pos::settings();
    s.link = Pos::Link(cbbLJ->currentData().toInt());
    // Trimming makes a field of blanks count as empty in complete().
    s.host = edtIP->text().trimmed();
    s.port = edtDK->value();
    s.device = edtSB->text().trimmed();
    s.queue = edtDL->text().trimmed();
    s.columns = cbbZK->currentData().toInt();
    s.codec = cbbBM->currentData().toString();
    s.cut = chkQZ->isChecked();
    s.drawerAfterCash = chkKQX->isChecked();
    s.qr = chkEWM->isChecked();
    s.payCode = chkSKM->isChecked();
    return s;
}

// Tests only the field the chosen link needs. With Network selected an empty device or queue
// passes, and with None nothing is required. On a gap it names the field, puts the focus there and
// returns false, and the callers then stop without a further message.
bool TfrmDYSZ::complete(const Pos::PrinterSettings& s)
{
    QWidget* missing = nullptr;
    QString what;
    if (s.link == Pos::Link::Network && s.host.isEmpty())
        missing = edtIP, what = QStringLiteral("打印机地址");
    else if (s.link == Pos::Link::Device && s.device.isEmpty())
        missing = edtSB, what = QStringLiteral("打印机设备");
    else if (s.link == Pos::Link::Queue && s.queue.isEmpty())
        missing = edtDL, what = QStringLiteral("打印队列");
    if (!missing)
        return true;
    Messages::show(what + QStringLiteral("不能为空值"));
    missing->setFocus();
    return false;
}

void TfrmDYSZ::btnCSClick()
{
    const Pos::PrinterSettings s = typed();
    if (!s.configured() || !complete(s))
        return;
    bool ok = false;
    // If the shop name cannot be read, QueryValue shows the failure and the name is empty. The
    // test page is sent all the same, since it is the printer that is being tried.
    const QString shop = QueryValue(QStringLiteral("SELECT GSMC FROM GS WHERE GSBH = '00001'"), {}, &ok).toString();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool sent = Pos::send(s, Pos::testPage(s, shop), &error);
    // The wait cursor is taken back before either message appears, and on both outcomes, because
    // an override cursor stays on the whole application until it is restored.
    QApplication::restoreOverrideCursor();
    if (sent)
        Messages::info(QStringLiteral("测试页已发送到 %1").arg(Pos::describe(s)));
    else
        Messages::show(error);
}

void TfrmDYSZ::btnKQXClick()
{
    // The printer as set on the screen now, saved or not: trying it before saving is the point.
    const Pos::PrinterSettings s = typed();
    if (complete(s))
        Pos::openCashDrawer(s);
}

void TfrmDYSZ::btnOKClick()
{
    const Pos::PrinterSettings s = typed();
    if (!complete(s))
        return;
    // When storing fails the dialog stays open with everything typed, so the user can try again or
    // leave. accept() is reached only after a successful store.
    if (!Pos::storeSettings(s)) {
        Messages::show(QStringLiteral("无法保存打印设置（KVSet.ini 不能写入）"));
        return;
    }
    accept();
}
