#include "ui/SnapshotName.h"

#include <cstdio>

std::string SnapshotName(const std::tm& localTime) {
    char name[32];
    std::snprintf(name, sizeof name, "%02d%02d-%02d%02d%02d.bmp", localTime.tm_mon + 1, localTime.tm_mday,
                  localTime.tm_hour, localTime.tm_min, localTime.tm_sec);
    return name;
}
