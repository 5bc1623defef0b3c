/*
 * Drives real widgets with synthetic key and mouse events for the tests of screens. Keys go where
 * keyTarget() says, and it is asked again for each character, so typing follows the focus into a
 * list that opens mid-word. A modal dialog blocks its caller, so whenModal() has to be called
 * before the step that opens one; it polls from a timer that the dialog's own event loop keeps
 * firing. Linking this code also installs the program's screens during static initialisation.
 */
#include "UiSupport.h"

#include "app/Screens.h"
#include "ui/MoneyEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTableView>
#include <QTimer>

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // keyClick works out a key code from the Latin-1 character. No key code stands for a
        // Chinese one, so it travels as the event's text under Key_unknown.
        if (c.unicode() < 128 && c.unicode() >= 32)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void type(MoneyEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

QWidget* keyTarget(const QString& reactivate)
{
    QCoreApplication::processEvents(); // window activation arrives as an event
    if (QApplication::activePopupWidget())
        return QApplication::activePopupWidget();
    // Only when no window is active at all. With no visible match, focusWidget() may be null,
    // which focusName() turns into an empty name.
    if (!QApplication::activeWindow())
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == reactivate && top->isVisible()) {
                top->activateWindow();
                if (!QTest::qWaitForWindowActive(top))
                    qWarning("%s did not become active again", qPrintable(reactivate));
            }
    return QApplication::focusWidget();
}

void keys(const QString& text)
{
    for (const QChar c : text)
        typeText(keyTarget(), QString(c));
}

void enter()
{
    QTest::keyClick(keyTarget(), Qt::Key_Return);
}

bool searchAndPick(QWidget* box, const QString& typed)
{
    box->setFocus();
    keys(typed);
    // The list may open some time after the last key, so its absence now proves nothing.
    if (!QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 2000))
        return false;
    enter();
    // A list still open after Enter counts as a failed pick too.
    return QApplication::activePopupWidget() == nullptr;
}

QString focusName()
{
    QWidget* w = keyTarget();
    return w ? w->objectName() : QString();
}

void click(QAbstractButton* button)
{
    // QVERIFY2 returns from this helper only: the test is marked failed, but its caller runs on.
    QVERIFY2(button->isEnabled(), qPrintable(button->objectName() + QStringLiteral(" is disabled")));
    QTest::mouseClick(button, Qt::LeftButton);
}

void clickCell(QTableView* view, int row, int column, bool twice)
{
    // visualRect() is in the viewport's coordinates, so the clicks go to the viewport and not to
    // the view.
    const QRect r = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    if (twice) // the view only takes a double click on the cell it was pressed on
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

bool showActive(QWidget& window)
{
    window.show();
    return QTest::qWaitForWindowActive(&window);
}

namespace
{

// The running test function and data row.
QByteArray currentTest()
{
    // Without a data row the tag is null and the result ends in the slash, as in "preferences/".
    return QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag();
}

void closeModal(QWidget* w)
{
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->reject();
    else
        w->close();
}

} // namespace

// The platform may hand activation back to the opener after a dialog is shown, and focus, keys and
// what a dialog does on them only follow in the active window: a test acts on a dialog once it is active.
static void activate(QWidget* window)
{
    // The platform gets 200 ms to do it unasked. A window that never becomes active only earns a
    // warning, and the caller carries on.
    if (QTest::qWaitFor([window] { return window->isActiveWindow(); }, 200))
        return;
    window->activateWindow();
    if (!QTest::qWaitFor([window] { return window->isActiveWindow(); }, 5000))
        qWarning("%s never became the active window", window->metaObject()->className());
}

void whenModal(const QMetaObject& type, std::function<void(QWidget*)> act, bool* ran, int timeoutMs)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    const QByteArray test = currentTest();
    QElapsedTimer clock;
    clock.start();
    // The lambda outlives this call, so it copies its values; `type` is held by reference and must
    // last, as a staticMetaObject does.
    QObject::connect(timer, &QTimer::timeout, timer, [=, &type] {
        // Neither `act` nor `ran` is touched here, as both may refer to locals of the test that
        // has ended.
        if (currentTest() != test) {
            qWarning("a wait for %s set by %s never saw its window", type.className(), test.constData());
            timer->deleteLater();
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && type.cast(modal)) {
            // Stopped before `act`, which may run an event loop: another tick there would run
            // `act` a second time.
            timer->stop();
            timer->deleteLater();
            QPointer<QWidget> shown = modal;
            activate(modal);
            act(modal);
            if (ran)
                *ran = true;
            if (shown && shown->isVisible())
                closeModal(shown);
            return;
        }
        if (clock.hasExpired(timeoutMs)) {
            timer->stop();
            timer->deleteLater();
            // Called directly because a QVERIFY would return at once and leave the blocking window
            // open.
            QTest::qFail(qPrintable(QStringLiteral("no %1 shown within %2 ms").arg(type.className()).arg(timeoutMs)),
                __FILE__, __LINE__);
            if (modal)
                closeModal(modal);
        }
    });
    timer->start();
}

namespace
{
// Every screen test sees the screens as the program makes them, the features' parts included.
const bool g_screensInstalled = (App::installScreens(), true);
} // namespace
