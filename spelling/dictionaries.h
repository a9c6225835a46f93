// The spelling dictionaries installed on the system: pairs of NAME.aff and
// NAME.dic files in the dictionary folders, named by their language code
// ("en_US", "de_DE").
#pragma once

#include <string>
#include <vector>

namespace dovrel::spelling {

struct Dictionary {
    std::string code;  // the files' name: "en_US"
    std::string affPath;
    std::string dicPath;
};

// Where dictionaries are looked for, first first: the folders of $DICPATH,
// the user's own ($XDG_DATA_HOME/hunspell, else ~/.local/share/hunspell) and
// the system's (/usr/local/share/hunspell, /usr/share/hunspell,
// /usr/share/myspell/dicts, /usr/share/myspell).
std::vector<std::string> SystemDictionaryFolders();

// The dictionaries of the folders, sorted by code. A code found in more than
// one folder is taken from the first. Missing or unreadable folders are
// passed over; a .dic file without its .aff file is not a dictionary.
std::vector<Dictionary> FindDictionaries(const std::vector<std::string>& folders);

}  // namespace dovrel::spelling
