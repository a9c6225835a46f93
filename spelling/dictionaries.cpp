/*
 * Builds the ordered list of folders in which to look for spelling dictionaries, then scans such
 * folders for .dic files that have a matching .aff file. SystemDictionaryFolders only joins the
 * paths and does not check them; FindDictionaries passes over folders it cannot open, so its
 * result can be fed straight in. Each folder is first gathered into its own map, and that map is
 * then merged so that a code already found in an earlier folder is kept. The result is returned
 * sorted by code.
 */
#include "spelling/dictionaries.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

namespace dovrel::spelling {

namespace fs = std::filesystem;

std::vector<std::string> SystemDictionaryFolders() {
    std::vector<std::string> folders;
    if (const char* list = std::getenv("DICPATH"); list != nullptr) {
        std::string paths(list);
        std::size_t start = 0;
        // The <= lets the part after the last colon be taken, and end > start skips empty parts.
        // For example, "/opt/a::/opt/b" (14 chars) pushes "/opt/a" (0..6), skips the empty part at
        // 7, pushes "/opt/b" from 8, then start becomes 15 and the loop ends.
        while (start <= paths.size()) {
            const std::size_t end = std::min(paths.find(':', start), paths.size());
            if (end > start) folders.push_back(paths.substr(start, end - start));
            start = end + 1;
        }
    }
    // An XDG_DATA_HOME that is set but empty counts as unset, so HOME is used.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
        folders.push_back(std::string(data) + "/hunspell");
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        folders.push_back(std::string(home) + "/.local/share/hunspell");
    }
    for (const char* system :
         {"/usr/local/share/hunspell", "/usr/share/hunspell", "/usr/share/myspell/dicts", "/usr/share/myspell"}) {
        folders.emplace_back(system);
    }
    return folders;
}

std::vector<Dictionary> FindDictionaries(const std::vector<std::string>& folders) {
    std::map<std::string, Dictionary> found;
    for (const std::string& folder : folders) {
        std::error_code error;
        // The error-code overload leaves a missing or unreadable folder as a set error instead of
        // an exception.
        fs::directory_iterator entries(folder, error);
        if (error) continue;
        // The per-folder map decides only within one folder; precedence between folders comes from
        // the try_emplace below.
        std::map<std::string, Dictionary> here;
        for (const fs::directory_entry& entry : entries) {
            const fs::path path = entry.path();
            // With an error code, is_regular_file gives false on failure, so a folder named like a
            // .dic file is skipped.
            if (path.extension() != ".dic" || !fs::is_regular_file(path, error)) continue;
            fs::path aff = path;
            aff.replace_extension(".aff");
            if (!fs::is_regular_file(aff, error)) continue;
            const std::string code = path.stem().string();
            // Hyphenation patterns share the extension but are no word lists.
            if (code.empty() || code.starts_with("hyph_")) continue;
            here[code] = Dictionary{code, aff.string(), path.string()};
        }
        // try_emplace leaves a code that is already present untouched and does not move from its
        // argument, so the earliest folder keeps it.
        for (auto& [code, dictionary] : here) found.try_emplace(code, std::move(dictionary));
    }
    std::vector<Dictionary> dictionaries;
    dictionaries.reserve(found.size());
    // The map is ordered by std::string comparison, so for example "de_AT" comes before "fr_FR".
    for (auto& [code, dictionary] : found) dictionaries.push_back(std::move(dictionary));
    return dictionaries;
}

}  // namespace dovrel::spelling
