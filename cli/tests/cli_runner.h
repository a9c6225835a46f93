// Runs the built dovrel-cli for the command-line tests.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace dovrel {

struct Result {
    int status = -1;
    std::string out;
    std::string err;  // filled by the tests that keep standard error
};

// Runs a shell command line and captures its standard output.
inline Result RunCommand(const std::string& command) {
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}

// Runs dovrel-cli with the arguments (shell syntax) under a time limit, so a
// command that hangs fails with status 124. `redirect` says where
// the output streams go: by default standard output is captured and
// standard error dropped; "2>&1 >/dev/null" captures standard error instead.
inline Result RunCli(const std::string& arguments, const std::string& redirect = "2>/dev/null") {
    return RunCommand("timeout 20 " + std::string(DOVREL_CLI) + " " + arguments + " " + redirect);
}

inline std::string Temp(const std::string& name) { return std::string(std::getenv("TMPDIR")) + "/" + name; }

}  // namespace dovrel
