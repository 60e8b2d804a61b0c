#include "res/StringTable.h"

#include <QCoreApplication>
#include <map>

std::string LoadResourceString(int id) {
    static const std::map<int, const char*> kStrings = {
        {1001, QT_TRANSLATE_NOOP("kovany", "내 비디오 창을 켜거나 끕니다")},
        {1004, QT_TRANSLATE_NOOP("kovany", "연결을 끊습니다.")},
        {1005, QT_TRANSLATE_NOOP("kovany", "음성을 켜거나 끕니다")},
        {1009, QT_TRANSLATE_NOOP("kovany", "사용자 환경을 설정합니다.")},
        {1010, QT_TRANSLATE_NOOP("kovany", "프로그램을 종료합니다")},
        {1015, QT_TRANSLATE_NOOP("kovany", "소리크기를 조절합니다.")},
        {1032, QT_TRANSLATE_NOOP("kovany", "내 비디오창을 고정시킵니다")},
        {1033, QT_TRANSLATE_NOOP("kovany", "내 비디오창을 닫습니다")},
        {1040, QT_TRANSLATE_NOOP("kovany", "상대방과의 연결이 끊어졌습니다.")},
    };
    auto found = kStrings.find(id);
    if (found == kStrings.end()) return std::string();
    return QCoreApplication::translate("kovany", found->second).toStdString();  // in the interface's language
}
