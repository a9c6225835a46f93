#include "export/site/data_folder.h"

#include <algorithm>
#include <system_error>

#include "store/text_util.h"

namespace dovrel::site {

namespace fs = std::filesystem;

std::optional<fs::path> FindIgnoringCase(const fs::path& base, const std::vector<std::string_view>& names) {
    fs::path current = base;
    for (std::string_view name : names) {
        std::error_code error;
        if (fs::exists(current / name, error)) {
            current /= name;
            continue;
        }
        std::optional<fs::path> match;
        for (fs::directory_iterator it(current, error), end; !error && it != end; it.increment(error)) {
            const std::string entry = it->path().filename().string();
            if (EqualsIgnoringCase(entry, name) && (!match || entry < match->filename().string())) {
                match = it->path();
            }
        }
        if (!match) return std::nullopt;
        current = *match;
    }
    return current;
}

bool IsDataFolder(const fs::path& folder) {
    std::error_code error;
    const auto templates = FindIgnoringCase(folder, {"templates"});
    return templates && fs::is_directory(*templates, error);
}

std::optional<fs::path> FindDataFolder(const fs::path& programFolder) {
    if (IsDataFolder(programFolder)) return programFolder;
    const fs::path installed = programFolder / ".." / "share" / "dovrel";
    if (IsDataFolder(installed)) return installed.lexically_normal();
    return std::nullopt;
}

std::vector<fs::path> ListJpegFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() < 4 || !EqualsIgnoringCase(std::string_view(name).substr(name.size() - 4), ".jpg")) {
            continue;
        }
        std::error_code typeError;
        if (fs::is_regular_file(it->path(), typeError)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace dovrel::site
