#include "platform/InterfaceLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>

#include "platform/SettingsStore.h"
#include "platform/Trace.h"

namespace {

// The program's English texts, compiled into its resources.
const char* const kProgramEnglish = ":/translations/kovany-phone_en.qm";

bool BeginsWithEnglish(const std::string& name) { return name.compare(0, 2, "en") == 0; }

void Install(const QString& file) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(file)) {
        trace::Line("translation %s not found", file.toUtf8().constData());
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
}

}  // namespace

InterfaceLanguage ChooseInterfaceLanguage(const std::string& setting,
                                          const std::function<const char*(const char*)>& getVariable) {
    if (setting == "ko") return InterfaceLanguage::Korean;
    if (setting == "en") return InterfaceLanguage::English;
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getVariable(name);
        if (!value || !*value) continue;
        std::string first(value);
        first = first.substr(0, first.find(':'));  // LANGUAGE lists languages by preference
        return BeginsWithEnglish(first) ? InterfaceLanguage::English : InterfaceLanguage::Korean;
    }
    return InterfaceLanguage::Korean;
}

InterfaceLanguage ChooseInterfaceLanguage() {
    std::string setting;
    SettingsStore::ReadText(settings::kUserInfo, "Language", setting);
    return ChooseInterfaceLanguage(setting, [](const char* name) { return std::getenv(name); });
}

void InstallTranslations(InterfaceLanguage language) {
    QString qtTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (language == InterfaceLanguage::English) {
        Install(QString::fromUtf8(kProgramEnglish));  // Qt's own texts are English already
    } else {
        Install(qtTranslations + QStringLiteral("/qtbase_ko.qm"));
    }
    trace::Line("interface language %s", language == InterfaceLanguage::English ? "en" : "ko");
}
