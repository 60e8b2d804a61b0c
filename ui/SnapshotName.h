#pragma once
// Names of peer snapshot files: "MMDD-hhmmss.bmp" from the local time of the
// command, without a year or a folder (the file goes to the current folder).

#include <ctime>
#include <string>

std::string SnapshotName(const std::tm& localTime);
