// Builds without the rich-text reader cannot read text bodies.
#include "cli/body_text.h"

namespace dovrel::cli {

std::unique_ptr<BodyTextSource> OpenBodyTextSource() { return nullptr; }

}  // namespace dovrel::cli
