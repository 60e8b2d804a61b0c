#include "tests/fuzz/FuzzSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

namespace fuzz_support {

void StartProcess(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Both live as long as the process: the application keeps argc by reference.
    static QTemporaryDir* folders = new QTemporaryDir;
    std::string base = folders->path().toStdString();
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", base.c_str(), 1);  // the folder is private (0700)
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
}

void PumpEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace fuzz_support
