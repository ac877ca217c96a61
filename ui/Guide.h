// The users' guide, README.TXT, as the menu entry's action opens it (vostrel --guide).
#pragma once

#include <chrono>
#include <filesystem>

// Where the guide is: beside the program, as on Windows and in a build folder, else in
// the program's data folder as an install lays it out (/usr/bin/vostrel and
// /usr/share/vostrel/README.TXT).
std::filesystem::path guidePath(const std::filesystem::path& program);

// Opens the guide with the desktop's viewer; when it cannot, the error box says why and
// where the file is. Returns whether the guide opened.
bool openGuide(const std::filesystem::path& guide,
               std::chrono::milliseconds patience = std::chrono::seconds(10));
