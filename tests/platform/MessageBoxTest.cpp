// The real message box (no answerer, not unattended): its icon, caption,
// text and buttons, found on screen and answered as the user would.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <cstdlib>

#include "platform/MessageBox.h"

namespace {

struct Seen {
    bool found = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption, text;
    QMessageBox::StandardButtons buttons;
};

// Shows the box; a timer finds it once it is open, notes what it shows and
// presses `press` (or the only button).
MessageAnswer ShowAndPress(MessageIcon icon, MessageButtons buttons, QMessageBox::StandardButton press, Seen* seen) {
    QTimer finder;
    int looks = 0;
    QObject::connect(&finder, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible()) continue;
            seen->found = true;
            seen->icon = box->icon();
            seen->caption = box->windowTitle();
            seen->text = box->text();
            seen->buttons = box->standardButtons();
            finder.stop();
            box->button(press)->click();
            return;
        }
        if (++looks > 500) {  // not found in 5 s: end whatever is open, for the test to fail on
            finder.stop();
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(widget);
                if (dialog && dialog->isVisible()) dialog->done(0);
            }
        }
    });
    finder.start(10);
    return ShowMessageBox("화상 크기를 조정해 주십시요.", "에러.", icon, buttons);
}

TEST(MessageBox, ShowsItsIconCaptionTextAndButtons) {
    unsetenv("KOVANY_MESSAGE_ANSWER");
    struct Case {
        MessageIcon icon;
        MessageButtons buttons;
        QMessageBox::StandardButton press;
        QMessageBox::Icon shown;
        MessageAnswer answer;
    };
    const Case cases[] = {
        {MessageIcon::Error, MessageButtons::Ok, QMessageBox::Ok, QMessageBox::Critical, MessageAnswer::Ok},
        {MessageIcon::Information, MessageButtons::Ok, QMessageBox::Ok, QMessageBox::Information, MessageAnswer::Ok},
        {MessageIcon::None, MessageButtons::YesNo, QMessageBox::Yes, QMessageBox::NoIcon, MessageAnswer::Yes},
        {MessageIcon::None, MessageButtons::YesNo, QMessageBox::No, QMessageBox::NoIcon, MessageAnswer::No},
    };
    for (const Case& c : cases) {
        Seen seen;
        MessageAnswer answer = ShowAndPress(c.icon, c.buttons, c.press, &seen);
        ASSERT_TRUE(seen.found);
        EXPECT_EQ(seen.icon, c.shown);
        EXPECT_EQ(seen.caption, QString::fromUtf8("에러."));
        EXPECT_EQ(seen.text, QString::fromUtf8("화상 크기를 조정해 주십시요."));
        EXPECT_EQ(seen.buttons, c.buttons == MessageButtons::Ok ? QMessageBox::StandardButtons(QMessageBox::Ok)
                                                                : QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(answer, c.answer);
    }
}

}  // namespace
