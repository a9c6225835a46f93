// File and folder helpers and the folders the program keeps its data in.
#pragma once

#include <QString>
#include <string>

namespace dovrel {

// True for an existing file (not a folder).
bool FileExists(const QString& path);
bool DirectoryExists(const QString& path);
// Creates one folder level; the parent must exist. True when the folder
// exists afterwards.
bool CreateDirectory(const QString& path);
// Copies `from` to `to` unless `to` already exists. True when a copy was made.
bool CopyFileNoOverwrite(const QString& from, const QString& to);

// `base` joined with `relative` ("templates/html"), each part of `relative`
// matched without regard to the case of letters. Parts that are not found
// are kept as written, so the result names where the item would be.
QString FindWithoutCase(const QString& base, const QString& relative);

// The path as bytes for the store's file functions.
std::string PathBytes(const QString& path);

// The folder that holds the running executable.
QString ProgramFolder();
// Where the program's data (the sample diary, the page templates) lies: the
// program's folder in the build tree, "../share/dovrel" beside it once
// installed.
QString ProgramDataFolder();
// Where the settings store and the profile live: $DOVREL_CONFIG_DIR, else
// $XDG_CONFIG_HOME/Dovrel, else ~/.config/Dovrel.
QString ConfigFolder();
// The default program data folder (diaries, samples): $XDG_DATA_HOME/Dovrel,
// else ~/.local/share/Dovrel.
QString UserDataFolder();

}  // namespace dovrel
