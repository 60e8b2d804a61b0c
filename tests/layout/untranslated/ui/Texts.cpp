// "주석" in a comment is no text.
const char* const kTranslated = QT_TRANSLATE_NOOP("kovany", "번역됨");
const char* const kUnfinished = QT_TRANSLATE_NOOP("kovany", "미완성");
const char* const kUnmarked = "표시 없음";
const char* const kFont = "굴림";  // not translated: a font's name
const char kQuote = '"';
const char* const kAfterQuote = QT_TRANSLATE_NOOP("kovany", "번역됨");
