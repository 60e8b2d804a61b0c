#pragma once
// The language the interface speaks: Korean, the program's own, or English
// on an English desktop. The program's texts are written in Korean and
// translated to English by Qt's translation mechanism (res/translations);
// the toolkit's own texts (the boxes' and dialogs' standard buttons) come
// from Qt's translations in the same language, so a box never mixes two.
//
// USERINFO Language "ko" or "en" forces one; anything else (missing, empty)
// follows the desktop: English when the first of LANGUAGE (its first
// entry), LC_ALL, LC_MESSAGES and LANG that is set begins with "en",
// Korean for every other language and for none.

#include <functional>
#include <string>

enum class InterfaceLanguage { Korean, English };

// getVariable reads an environment variable (nullptr when unset).
InterfaceLanguage ChooseInterfaceLanguage(const std::string& setting,
                                          const std::function<const char*(const char*)>& getVariable);
// From the settings file and the process's environment.
InterfaceLanguage ChooseInterfaceLanguage();

// Installs the translators of that language into the application; a
// missing translation file is traced and leaves those texts untranslated.
void InstallTranslations(InterfaceLanguage language);
