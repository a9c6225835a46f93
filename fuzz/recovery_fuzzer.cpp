// Reads arbitrary bytes as a recovery file: each is refused with DiaryError
// or decodes to edits that encode back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "store/errors.h"
#include "store/recovery_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const dovrel::RecoveredEdits edits = dovrel::DecodeRecoveredEdits(bytes);
        if (dovrel::EncodeRecoveredEdits(edits) != bytes) std::abort();
    } catch (const dovrel::DiaryError&) {
    }
    return 0;
}
