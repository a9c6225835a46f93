// Reads arbitrary bytes as a recovery file: each is refused with DiaryError
// or decodes to edits that encode back to the same bytes (a file of the
// first version, to bytes of the current one that read back the same).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "store/errors.h"
#include "store/recovery_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const dovrel::RecoveredEdits edits = dovrel::DecodeRecoveredEdits(bytes);
        const std::string again = dovrel::EncodeRecoveredEdits(edits);
        // The version follows the 16-byte signature.
        const bool firstVersion = bytes.size() > 16 && bytes[16] == 1;
        // Compared as bytes: a date may be any bits, NaN too.
        if (firstVersion ? dovrel::EncodeRecoveredEdits(dovrel::DecodeRecoveredEdits(again)) != again : again != bytes)
            std::abort();
    } catch (const dovrel::DiaryError&) {
    }
    return 0;
}
