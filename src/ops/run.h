// What an operation works through: the console it talks on, and the file
// system its names are opened on. Nothing under ops/ reaches the system's
// files around it.
#pragma once

#include "console/console.h"
#include "platform/file_system.h"

namespace zep {

struct Run {
    Console& con;
    FileSystem& fs;
};

}  // namespace zep
