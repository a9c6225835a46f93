// The program's data folders ("templates/html", "Templates/image"), found
// without regard to the case of letters.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace dovrel::site {

// `base` followed by each of `names`, where each name matches a directory
// entry without regard to the case of ASCII letters (an entry of exactly
// that name is tried first). Empty when no such path exists.
std::optional<std::filesystem::path> FindIgnoringCase(const std::filesystem::path& base,
                                                      const std::vector<std::string_view>& names);

// Whether `folder` holds the export's data, that is a "templates" folder.
bool IsDataFolder(const std::filesystem::path& folder);

// The data folder of a program whose executable lies in `programFolder`: the
// program folder itself when it holds the data (the build tree), else
// "../share/dovrel" beside it (an installed program). Empty when neither does.
std::optional<std::filesystem::path> FindDataFolder(const std::filesystem::path& programFolder);

// The regular files in `folder` whose names end in ".jpg" in any case of
// letters, sorted by name. Empty when the folder does not exist.
std::vector<std::filesystem::path> ListJpegFiles(const std::filesystem::path& folder);

}  // namespace dovrel::site
