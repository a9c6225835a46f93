// Drives the skinned button and check box with the mouse and the keyboard.
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "controls/skinned_button.h"
#include "controls/skinned_check.h"
#include "resources/bitmaps.h"

namespace dovrel {

// QTEST_MAIN runs each slot, and each _data slot gives rows to the slot of the same name.
class SkinnedControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void imagesHaveTheirSizes();
    void fittingKeepsEndsAndRepeatsTheMiddle_data();
    void fittingKeepsEndsAndRepeatsTheMiddle();
    void fittedImagesFollowTheWidth();
    void greenIsTransparent();
    void clickOnlyOnReleaseOverTheButton();
    void pointerMovesChangeTheImage();
    void doubleClickGivesOneClick();
    void heightStaysThatOfTheImage();
    void groupedBoxesAreExclusive();
    void settingCheckedByProgramLeavesOthers();
    void everyClickNotifiesTwiceAndDoubleClickToggles();
    void keyboardReachesAndWorksTheControls();
};

void SkinnedControlsTest::imagesHaveTheirSizes() {
    // The down image is one column wider, so its right end comes from columns 132-141. Later tests
    // rely on the 24 and 21 pixel heights.
    QCOMPARE(SkinBitmap("ID_1_UP").size(), QSize(141, 24));
    QCOMPARE(SkinBitmap("ID_1_OVR").size(), QSize(141, 24));
    QCOMPARE(SkinBitmap("ID_1_DWN").size(), QSize(142, 24));
    QCOMPARE(SkinBitmap("CHK_0").size(), QSize(22, 21));
    QCOMPARE(SkinBitmap("CHK_1").size(), QSize(22, 21));
}

// A source whose every column has its own colour, so each fitted column
// tells where it came from.
static QImage NumberedSource() {
    // Red holds the column and green the row, so any fitted pixel names its source; 141 columns
    // keep red within a byte.
    QImage source(141, 3, QImage::Format_RGB32);
    for (int x = 0; x < source.width(); ++x) {
        for (int y = 0; y < source.height(); ++y) {
            source.setPixel(x, y, qRgb(x, y, 7));
        }
    }
    return source;
}

void SkinnedControlsTest::fittingKeepsEndsAndRepeatsTheMiddle_data() {
    QTest::addColumn<int>("width");
    // The source column each fitted column must show.
    QTest::addColumn<QList<int>>("columns");
    QList<int> wide;
    for (int x = 0; x < 85; ++x) {
        // Columns 75-84 map to 131-140, that is 141 - 85 + x, and the middle 10-74 repeat column
        // 70.
        wide.append(x < 10 ? x : x >= 75 ? 141 - 85 + x : 70);
    }
    QTest::newRow("85 wide") << 85 << wide;
    QList<int> oneMiddle;
    for (int x = 0; x < 21; ++x) {
        // At 21 wide exactly one column, 10, lies between the end pieces.
        oneMiddle.append(x < 10 ? x : x == 10 ? 70 : 141 - 21 + x);
    }
    QTest::newRow("21 wide") << 21 << oneMiddle;
    // Narrow: the right end piece is drawn over the left one.
    QList<int> narrow;
    for (int x = 0; x < 15; ++x) {
        // Targets 5-14 come from 131-140 and hide the left piece's columns 5-9.
        narrow.append(x < 5 ? x : 141 - 15 + x);
    }
    QTest::newRow("15 wide") << 15 << narrow;
}

void SkinnedControlsTest::fittingKeepsEndsAndRepeatsTheMiddle() {
    QFETCH(int, width);
    QFETCH(QList<int>, columns);
    const QImage fitted = FitButtonImage(NumberedSource(), width);
    // Green equal to the row checks that rows are copied one to one.
    QCOMPARE(fitted.size(), QSize(width, 3));
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < 3; ++y) {
            QCOMPARE(qRed(fitted.pixel(x, y)), columns[x]);
            QCOMPARE(qGreen(fitted.pixel(x, y)), y);
        }
    }
}

void SkinnedControlsTest::fittedImagesFollowTheWidth() {
    QWidget parent;
    TbrButtonV2 button(QStringLiteral("Next"), &parent);
    QCOMPARE(button.width(), 85);
    QCOMPARE(button.FittedImage(TbrButtonV2State::bsUp).width(), 85);
    // The button is never shown, so no resize event arrives; FittedImage must notice the new width
    // itself.
    button.resize(40, 24);
    QCOMPARE(button.FittedImage(TbrButtonV2State::bsDown).width(), 40);
    // The down bitmap is 142 wide, so this also checks that each state uses its own source.
    QCOMPARE(button.FittedImage(TbrButtonV2State::bsDown), FitButtonImage(SkinBitmap("ID_1_DWN"), 40));
}

void SkinnedControlsTest::greenIsTransparent() {
    QWidget parent;
    QPalette palette = parent.palette();
    // A red far from pure green, filled by the parent itself, so ParentBackground stops there.
    palette.setColor(QPalette::Window, QColor(200, 10, 10));
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    parent.resize(200, 100);
    // Empty captions keep text from covering the pixels compared below.
    TbrButtonV2 button(QString(), &parent);
    TbrCheckV2 box(QString(), &parent);
    box.move(0, 50);
    const QImage up = button.FittedImage(TbrButtonV2State::bsUp);
    const QImage shot = button.grab().toImage();
    int transparent = 0;
    for (int x = 0; x < up.width(); ++x) {
        for (int y = 0; y < up.height(); ++y) {
            // Each green pixel of the fitted image must come out as the parent's red, and every
            // other pixel unchanged.
            if ((up.pixel(x, y) & 0xFFFFFF) == 0x00FF00) {
                ++transparent;
                QCOMPARE(QColor(shot.pixel(x, y)), QColor(200, 10, 10));
            } else {
                QCOMPARE(shot.pixel(x, y), up.pixel(x, y));
            }
        }
    }
    // Without a green pixel the loop above would check nothing see-through.
    QVERIFY(transparent > 0);
    // The box's corner is clear too.
    QCOMPARE(QColor(box.grab().toImage().pixel(0, 0)), QColor(200, 10, 10));
}

void SkinnedControlsTest::clickOnlyOnReleaseOverTheButton() {
    QWidget parent;
    parent.resize(300, 100);
    TbrButtonV2 button(QStringLiteral("OK"), &parent);
    QSignalSpy clicks(&button, &TbrButtonV2::OnClick);
    const QPoint inside(10, 10);

    // A press alone shows bsDown and gives no click.
    QTest::mousePress(&button, Qt::LeftButton, {}, inside);
    QCOMPARE(button.ButtonState(), TbrButtonV2State::bsDown);
    QCOMPARE(clicks.count(), 0);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, inside);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(button.ButtonState(), TbrButtonV2State::bsHighlight);

    QTest::mousePress(&button, Qt::LeftButton, {}, inside);
    // 200 lies outside the 85-wide button, so this release gives no click.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 10));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(button.ButtonState(), TbrButtonV2State::bsUp);

    // Other buttons do nothing.
    QTest::mouseClick(&button, Qt::RightButton, {}, inside);
    QCOMPARE(clicks.count(), 1);
}

void SkinnedControlsTest::pointerMovesChangeTheImage() {
    QWidget parent;
    TbrButtonV2 button(QStringLiteral("OK"), &parent);
    // Sent directly, since the unshown button gets no real pointer events.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&button, &enter);
    QCOMPARE(button.ButtonState(), TbrButtonV2State::bsHighlight);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    QCOMPARE(button.ButtonState(), TbrButtonV2State::bsUp);
}

void SkinnedControlsTest::doubleClickGivesOneClick() {
    QWidget parent;
    TbrButtonV2 button(QStringLiteral("OK"), &parent);
    QSignalSpy clicks(&button, &TbrButtonV2::OnClick);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // The first mouseClick is the first press and release; the double-click event is the second
    // press, whose release must give no click.
    QTest::mouseDClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicks.count(), 1);
}

void SkinnedControlsTest::heightStaysThatOfTheImage() {
    QWidget parent;
    TbrButtonV2 button(&parent);
    TbrCheckV2 box(&parent);
    button.setGeometry(0, 0, 120, 60);
    box.setGeometry(0, 0, 120, 60);
    // Height 60 is ignored because of the fixed height, while the width is kept.
    QCOMPARE(button.size(), QSize(120, 24));
    QCOMPARE(box.size(), QSize(120, 21));
    QCOMPARE(button.Caption(), QStringLiteral("TbrButtonV2"));
    QCOMPARE(box.Caption(), QStringLiteral("TbrCheckV2"));
    QCOMPARE(box.width(), 120);
    QCOMPARE(TbrCheckV2().width(), 90);
}

void SkinnedControlsTest::groupedBoxesAreExclusive() {
    QWidget parent;
    QWidget elsewhere;
    TbrCheckV2 first(QStringLiteral("one"), &parent);
    TbrCheckV2 second(QStringLiteral("two"), &parent);
    TbrCheckV2 third(QStringLiteral("three"), &parent);
    TbrCheckV2 loose(QStringLiteral("loose"), &parent);
    TbrCheckV2 other(QStringLiteral("other"), &elsewhere);
    // loose stays out of the group, and other is grouped under another parent.
    for (TbrCheckV2* box : {&first, &second, &third, &other}) {
        box->SetGroup(true);
    }
    first.SetChecked(true);
    loose.SetChecked(true);
    other.SetChecked(true);

    // Pressing second checks it and unchecks first, the only other checked grouped sibling.
    QTest::mouseClick(&second, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!first.Checked());
    QVERIFY(second.Checked());
    QVERIFY(!third.Checked());
    QVERIFY(loose.Checked());  // not in the group
    QVERIFY(other.Checked());  // another parent

    // Pressing the checked one leaves none checked.
    QTest::mouseClick(&second, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!first.Checked() && !second.Checked() && !third.Checked());
}

void SkinnedControlsTest::settingCheckedByProgramLeavesOthers() {
    QWidget parent;
    TbrCheckV2 first(&parent);
    TbrCheckV2 second(&parent);
    first.SetGroup(true);
    second.SetGroup(true);
    // Both stay checked: only a press clears the others.
    first.SetChecked(true);
    second.SetChecked(true);
    QVERIFY(first.Checked() && second.Checked());
}

void SkinnedControlsTest::everyClickNotifiesTwiceAndDoubleClickToggles() {
    QWidget parent;
    TbrCheckV2 box(QStringLiteral("Filter On / Off"), &parent);
    QSignalSpy clicks(&box, &TbrCheckV2::OnClick);
    QList<bool> checkedAtClicks;
    connect(&box, &TbrCheckV2::OnClick, &box, [&] { checkedAtClicks.append(box.Checked()); });
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 5));
    // The press and the release each notify.
    QCOMPARE(clicks.count(), 2);
    // The press toggles before it notifies.
    QCOMPARE(checkedAtClicks, (QList<bool>{true, true}));
    QVERIFY(box.Checked());
    // Released inside the box, so it ends highlighted.
    QCOMPARE(box.ButtonState(), TbrCheckV2State::bsHighlight);

    // A double click: press, release, the second press, release.
    clicks.clear();
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(&box, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(5, 5));
    // Toggled on each press of the double click: it ends as it was.
    QVERIFY(box.Checked());
    // Two presses and two releases give four notifications, and the two toggles cancel out.
    QCOMPARE(clicks.count(), 4);
}

void SkinnedControlsTest::keyboardReachesAndWorksTheControls() {
    QWidget window;
    window.resize(300, 120);
    auto* edit = new QLineEdit(&window);
    auto* button = new TbrButtonV2(QStringLiteral("OK"), &window);
    button->move(0, 40);
    auto* box = new TbrCheckV2(QStringLiteral("Option"), &window);
    box->move(0, 80);
    window.show();
    // Keyboard focus and Tab need an active window.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy clicks(button, &TbrButtonV2::OnClick);
    QSignalSpy boxClicks(box, &TbrCheckV2::OnClick);

    // A click leaves the focus where it was.
    edit->setFocus();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
    // The Tab-only focus policy keeps a click from moving the focus.
    QVERIFY(edit->hasFocus());
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(boxClicks.count(), 2);
    QVERIFY(box->Checked());

    // Tab reaches the button, which draws its focus frame; Space and Enter
    // click it.
    const QImage unfocused = button->grab().toImage();
    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(button->hasFocus());
    // The dotted frame changes the button's pixels.
    QVERIFY(button->grab().toImage() != unfocused);
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    // Keypad Enter is accepted because the keypad modifier is masked out.
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clicks.count(), 4);
    // Click leaves the button in bsUp.
    QCOMPARE(button->ButtonState(), TbrButtonV2State::bsUp);
    // Other keys are left to the window.
    QTest::keyClick(button, Qt::Key_A);
    // A letter is not an activation key and passes on to the window.
    QCOMPARE(clicks.count(), 4);

    // The check box toggles as a click would, with both notifications.
    QTest::keyClick(button, Qt::Key_Tab);
    QVERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Space);
    // Space toggles the checked box off and adds its two notifications.
    QVERIFY(!box->Checked());
    QCOMPARE(boxClicks.count(), 4);
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(box->Checked());
    QCOMPARE(boxClicks.count(), 6);
}

}  // namespace dovrel

QTEST_MAIN(dovrel::SkinnedControlsTest)
#include "skinned_controls_test.moc"
