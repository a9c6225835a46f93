// Helpers the dovrel-cli commands share.
#pragma once

#include <string>
#include <string_view>

#include "store/diary_table.h"

namespace dovrel::cli {

// Record text as the commands print it: "\\", "\r", "\n", "\t" escaped, and
// other control and non-ASCII bytes as "\xHH".
std::string Escaped(std::string_view bytes);

// Reads the diary file into the table. On failure prints "error: bad file"
// on standard output and the reason on standard error, and returns false.
bool LoadDiary(DiaryTable& table, const std::string& path);

}  // namespace dovrel::cli
