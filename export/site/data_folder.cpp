/*
 * Resolves paths by matching each component against directory entries without regard to case, and
 * uses that to find the export's data folder. FindFrom descends one name per level and backtracks
 * to the next candidate when a deeper name cannot be found. IsDataFolder and FindDataFolder build
 * on FindIgnoringCase, and ListJpegFiles separately gathers the .jpg files of one folder.
 */
#include "export/site/data_folder.h"

#include <algorithm>
#include <system_error>

#include "store/text_util.h"

namespace dovrel::site {

namespace fs = std::filesystem;

namespace {

// Tries the entry of exactly that name first, then the others in name order,
// so that "templates/html" is found even when "Templates" also exists.
std::optional<fs::path> FindFrom(const fs::path& current, const std::vector<std::string_view>& names,
                                 std::size_t index) {
    // All names are matched, so current is the full result.
    if (index == names.size()) return current;
    const std::string_view name = names[index];
    std::error_code error;
    std::vector<fs::path> candidates;
    // exists rather than is_directory, so the last name may be a file; a file in the middle simply
    // finds no entries at the next level.
    if (fs::exists(current / name, error)) candidates.push_back(current / name);
    std::vector<fs::path> others;
    // Errors end the scan quietly, so an unreadable folder contributes no candidates.
    for (fs::directory_iterator it(current, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        // The exact name is excluded here because it already stands first in candidates.
        if (entry != name && EqualsIgnoringCase(entry, name)) others.push_back(it->path());
    }
    // Sorting fixes the order among differently cased matches, e.g. "TEMPLATES" before
    // "Templates", because 'E' sorts before 'e'.
    std::sort(others.begin(), others.end());
    candidates.insert(candidates.end(), others.begin(), others.end());
    // Depth first: the first candidate under which all remaining names resolve wins.
    for (const fs::path& candidate : candidates) {
        if (auto found = FindFrom(candidate, names, index + 1)) return found;
    }
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> FindIgnoringCase(const fs::path& base, const std::vector<std::string_view>& names) {
    return FindFrom(base, names, 0);
}

bool IsDataFolder(const fs::path& folder) {
    std::error_code error;
    const auto templates = FindIgnoringCase(folder, {"templates"});
    // A file named templates does not make a data folder.
    return templates && fs::is_directory(*templates, error);
}

std::optional<fs::path> FindDataFolder(const fs::path& programFolder) {
    if (IsDataFolder(programFolder)) return programFolder;
    // For a program in /usr/bin this is /usr/bin/../share/dovrel, which lexically_normal folds to
    // /usr/share/dovrel.
    const fs::path installed = programFolder / ".." / "share" / "dovrel";
    if (IsDataFolder(installed)) return installed.lexically_normal();
    return std::nullopt;
}

std::vector<fs::path> ListJpegFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Compares the last four bytes only, so "A.JPG" matches and "a.jpeg" does not.
        if (name.size() < 4 || !EqualsIgnoringCase(std::string_view(name).substr(name.size() - 4), ".jpg")) {
            continue;
        }
        std::error_code typeError;
        // A separate error code keeps a failed type check from ending the directory scan; only
        // this entry is skipped.
        if (fs::is_regular_file(it->path(), typeError)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace dovrel::site
