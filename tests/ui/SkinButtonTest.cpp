// The bitmap button: which image it shows, the commands it posts, latching.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

#include "platform/WindowMessages.h"
#include "tests/fakes/TestSupport.h"
#include "ui/SkinButton.h"

namespace {

using testing_support::PumpFor;

class CommandParent : public QWidget, public MessageTarget {
  public:
    long OnMessage(unsigned message, WParam wParam, LParam lParam) override {
        if (message == wm::kCommand) commands.push_back({wParam, lParam});
        return 0;
    }
    std::vector<std::pair<WParam, LParam>> commands;
};

void Mouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
    Qt::MouseButton button = (type == QEvent::MouseMove) ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget.mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

class SkinButtonTest : public ::testing::Test {
  protected:
    SkinButtonTest() {
        parent.resize(100, 50);
        button.Bind(1032, &parent, 22, 16);
        parent.show();
    }
    void Click(QPoint at = {5, 5}) {
        Mouse(button, QEvent::MouseMove, at);
        Mouse(button, QEvent::MouseButtonPress, at, Qt::LeftButton);
        Mouse(button, QEvent::MouseButtonRelease, at);
    }
    CommandParent parent;
    SkinButton button;
};

TEST(SkinButtonImage, FollowsLookHotDownAndLatch) {
    struct Row {
        int look, hot, down, latching, latched, image;
    };
    const Row rows[] = {
        {3, 1, 1, 1, 1, 3}, {3, 0, 0, 0, 0, 3}, {0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0},
        {0, 0, 0, 1, 1, 1}, {0, 1, 0, 0, 0, 2}, {0, 1, 0, 1, 1, 1}, {0, 1, 1, 0, 0, 1},
        {0, 1, 1, 1, 1, 2}, {0, 1, 0, 1, 0, 2}, {1, 0, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(SkinButton::ChooseImage(r.look, r.hot, r.down, r.latching, r.latched), r.image)
            << r.look << r.hot << r.down << r.latching << r.latched;
    }
}

TEST_F(SkinButtonTest, BindSizesTheButtonToOneOfItsFourImages) {
    EXPECT_EQ(button.ImageCount(), 4);
    EXPECT_EQ(button.size(), QSize(22, 16));
    EXPECT_EQ(button.CommandId(), 1032);
    EXPECT_EQ(button.parentWidget(), &parent);
    EXPECT_EQ(button.toolTip(), QStringLiteral("내 비디오창을 고정시킵니다"));
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
}

TEST_F(SkinButtonTest, LatchingClickPostsOneCommandAndFlipsTheLatch) {
    button.SetLatching(1);
    Click();
    PumpFor(20);
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0], (std::pair<WParam, LParam>{1032, 0}));
    EXPECT_EQ(button.Latched(), 1);
    EXPECT_EQ(button.CurrentImage(), SkinButton::kPressed);  // hot, not down, latched
    Click();
    PumpFor(20);
    EXPECT_EQ(parent.commands.size(), 2u);
    EXPECT_EQ(button.Latched(), 0);
    EXPECT_EQ(button.CurrentImage(), SkinButton::kHover);
}

TEST_F(SkinButtonTest, ReleaseOutsideGivesNoCommand) {
    Mouse(button, QEvent::MouseMove, {5, 5});
    Mouse(button, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    EXPECT_EQ(button.CurrentImage(), SkinButton::kPressed);
    Mouse(button, QEvent::MouseMove, {60, 30}, Qt::LeftButton);
    Mouse(button, QEvent::MouseButtonRelease, {60, 30});
    PumpFor(20);
    EXPECT_TRUE(parent.commands.empty());
    EXPECT_EQ(button.CurrentImage(), SkinButton::kNormal);
}

TEST_F(SkinButtonTest, DoubleClickPostsOneCommand) {
    Mouse(button, QEvent::MouseMove, {5, 5});
    Mouse(button, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    Mouse(button, QEvent::MouseButtonRelease, {5, 5});
    Mouse(button, QEvent::MouseButtonDblClick, {5, 5}, Qt::LeftButton);
    Mouse(button, QEvent::MouseButtonRelease, {5, 5});
    PumpFor(20);
    EXPECT_EQ(parent.commands.size(), 1u);
}

TEST_F(SkinButtonTest, DisabledLookWinsOverTheMouse) {
    EXPECT_EQ(button.SetLook(3), 0);
    Mouse(button, QEvent::MouseMove, {5, 5});
    Mouse(button, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    EXPECT_EQ(button.CurrentImage(), SkinButton::kDisabledLook);
    Mouse(button, QEvent::MouseButtonRelease, {5, 5});
    EXPECT_EQ(button.SetLook(0), 3);
    EXPECT_EQ(button.CurrentImage(), SkinButton::kHover);
    PumpFor(20);
    EXPECT_EQ(parent.commands.size(), 1u);  // the look does not disable the button
}

TEST(SkinButtonWithoutBitmap, StillPostsItsCommand) {
    CommandParent parent;
    SkinButton button;
    button.Bind(4242, &parent, 16, 16);
    EXPECT_EQ(button.ImageCount(), 0);
    EXPECT_EQ(button.CurrentImage(), SkinButton::kNormal);
    Mouse(button, QEvent::MouseMove, {3, 3});
    Mouse(button, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton);
    Mouse(button, QEvent::MouseButtonRelease, {3, 3});
    PumpFor(20);
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0].first, 4242u);
}

}  // namespace
