// Whole-file reads and crash-safe whole-file replacement.
#pragma once

#include <string>
#include <string_view>

namespace dovrel {

// Reads the whole file; raises BadFileError "Cannot open file <path>".
std::string ReadWholeFile(const std::string& path);

// Replaces the file at `path` with `content`: writes a temporary file in the
// same folder, flushes it to disk and renames it over the old file, keeping
// the old file's permission bits. On any failure the temporary file is
// removed, the old file is untouched and DiaryError "Cannot create file
// <path>" is raised.
void ReplaceFileAtomically(const std::string& path, std::string_view content);

}  // namespace dovrel
