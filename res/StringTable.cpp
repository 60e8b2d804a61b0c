#include "res/StringTable.h"

#include <map>

std::string LoadResourceString(int id) {
    static const std::map<int, const char*> kStrings = {
        {1010, "프로그램을 종료합니다"},
        {1032, "내 비디오창을 고정시킵니다"},
        {1033, "내 비디오창을 닫습니다"},
    };
    auto found = kStrings.find(id);
    return found == kStrings.end() ? std::string() : std::string(found->second);
}
