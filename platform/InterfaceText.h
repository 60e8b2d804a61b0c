#pragma once
// The interface's texts are written in Korean where they are defined, each
// marked with QT_TRANSLATE_NOOP("kovany", "...") so that lupdate finds it,
// and shown through Tr or TrQ, which give the text in the interface's
// language (InterfaceLanguage.h): the Korean itself, or its translation from
// res/translations. Texts that are not the interface's own (font names, the
// user name the wire carries) stay plain literals.

#include <QString>
#include <QtGlobal>
#include <string>

namespace text {

constexpr const char* kContext = "kovany";  // the one context of every interface text

// UTF-8.
std::string Tr(const char* korean);
QString TrQ(const char* korean);

}  // namespace text
