// dovrel-cli rtf2html (placeholder until the converter lands).
#include <cstdio>

#include "cli/commands.h"

namespace dovrel::cli {

int RunRtf2Html(int, char**) {
    std::fputs("dovrel-cli: rtf2html is not available in this build\n", stderr);
    return 1;
}

}  // namespace dovrel::cli
