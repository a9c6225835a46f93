// The install step behind dovrel-setup: the settings store and the sample
// diary in place.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

namespace dovrel {

struct SetupPaths {
    // The settings store to create or repair.
    QString store;
    // Where the built sample diary is found (the program's folder).
    QString programFolder;
};

// Runs the install step with the command-line arguments after the program's
// name; returns the exit status. `--help` prints the usage; any other
// argument is refused (status 2). A store the program could not read is moved
// aside, kept, and a fresh one is created; both paths are printed.
int RunSetup(const QStringList& arguments, const SetupPaths& paths, std::FILE* out, std::FILE* err);

}  // namespace dovrel
