#include "res/StringTable.h"

#include <map>

std::string LoadResourceString(int id) {
    static const std::map<int, const char*> kStrings = {
        {1001, "내 비디오 창을 켜거나 끕니다"}, {1004, "연결을 끊습니다."},       {1005, "음성을 켜거나 끕니다"},
        {1009, "사용자 환경을 설정합니다."},    {1010, "프로그램을 종료합니다"},  {1015, "소리크기를 조절합니다."},
        {1032, "내 비디오창을 고정시킵니다"},   {1033, "내 비디오창을 닫습니다"},
        {1040, "상대방과의 연결이 끊어졌습니다."},
    };
    auto found = kStrings.find(id);
    return found == kStrings.end() ? std::string() : std::string(found->second);
}
