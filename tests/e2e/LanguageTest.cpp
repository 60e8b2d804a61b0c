// The interface's language as a user meets it: a real copy started under a
// desktop language (and the setting that forces one) shows its first-run
// box and its settings dialog, whose texts are read back from the widget
// tree through the trace. English only on an English desktop; Korean, as
// it has always been, for every other language and for none, the
// toolkit's own buttons included.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <string>

#include "tests/e2e/PhoneProcess.h"

namespace {

using e2e::PhoneProcess;

struct Texts {
    const char* box;       // the first-run question's trace line
    const char* boxShown;  // the box as shown: caption and buttons
    const char* dialogShown;
};

const Texts kKorean = {
    "message box [알림] 처음 실행 하시기전에 환경설정을 먼저 해주세요.",
    "window shown [알림] buttons: 예(&Y) | 아니요(&N)",
    "window shown [환경설정 - 화상통신] buttons: 에코 제거 | 잡음 제거 | 확인 | 취소 | 영상 보내기 | 음성 보내기",
};
const Texts kEnglish = {
    "message box [Notice] Please make the settings before the program's first run.",
    "window shown [Notice] buttons: &Yes | &No",
    "window shown [Settings - Video Phone] buttons: Cut echo | Cut noise | OK | Cancel | Send video | "
    "Send voice",
};

struct LanguageCase {
    const char* what;
    std::map<std::string, std::string> environment;  // of LANGUAGE, LC_ALL, LC_MESSAGES, LANG; the rest empty
    const char* setting;                             // USERINFO Language, nullptr: none
    const Texts& expected;
};

// A copy under that desktop language with real boxes and dialogs (nobody
// answers them), started with commandLine.
PhoneProcess::Options Under(const LanguageCase& c, const std::string& commandLine, const char* runCount) {
    PhoneProcess::Options options = PhoneProcess::At("127.0.0.2", commandLine);
    options.messageAnswer = "";
    options.settings["USERINFO/RunCount"] = runCount;
    if (c.setting) options.settings["USERINFO/Language"] = c.setting;
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) options.environment[name] = "";
    for (const auto& [name, value] : c.environment) options.environment[name] = value;
    return options;
}

TEST(Language, BoxesAndDialogsSpeakTheDesktopsLanguageWhenItIsEnglishElseKorean) {
    const LanguageCase cases[] = {
        {"an English LANG", {{"LANG", "en_US.UTF-8"}}, nullptr, kEnglish},
        {"LANGUAGE English first over a Korean LANG",
         {{"LANGUAGE", "en_GB:ko"}, {"LANG", "ko_KR.UTF-8"}},
         nullptr,
         kEnglish},
        {"LC_MESSAGES English over a German LANG",
         {{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "de_DE.UTF-8"}},
         nullptr,
         kEnglish},
        {"a Korean LANG", {{"LANG", "ko_KR.UTF-8"}}, nullptr, kKorean},
        {"a German LANG", {{"LANG", "de_DE.UTF-8"}}, nullptr, kKorean},
        {"no language at all", {}, nullptr, kKorean},
        {"LC_ALL German over an English LANG", {{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "en_US.UTF-8"}}, nullptr, kKorean},
        {"the setting en on a Korean desktop", {{"LANG", "ko_KR.UTF-8"}}, "en", kEnglish},
        {"the setting ko on an English desktop", {{"LANG", "en_US.UTF-8"}}, "ko", kKorean},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.what);
        {
            PhoneProcess firstRun;
            ASSERT_TRUE(firstRun.Start(Under(c, "", "0")));
            EXPECT_TRUE(firstRun.WaitForTrace(c.expected.boxShown)) << firstRun.Trace();
            EXPECT_TRUE(firstRun.WaitForTrace(c.expected.box, 0)) << firstRun.Trace();
            firstRun.Signal(SIGKILL);
            firstRun.WaitForExit();
        }
        PhoneProcess setup;
        ASSERT_TRUE(setup.Start(Under(c, "setup", "1")));
        EXPECT_TRUE(setup.WaitForTrace(c.expected.dialogShown)) << setup.Trace();
        setup.Signal(SIGKILL);
        setup.WaitForExit();
    }
}

}  // namespace
