// Feeds arbitrary bytes to the diary file decoder, then works the table it
// gives: every read, a deletion, a merge and a second round through the file
// format. Whatever is accepted must be written back readable.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "store/diary_table.h"
#include "store/packet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    dovrel::DiaryTable table;
    try {
        table.ReadFromBytes(bytes);
    } catch (const dovrel::BadFileError&) {
        return 0;
    }
    const int count = table.CountSelected();
    for (int i = 1; i <= count; ++i) {
        table.GoToRecord(i);
        // By place, not by name: a wide table would make every name lookup
        // a walk over all its columns.
        for (std::size_t column = 0; column < table.Data().columns.size(); ++column) {
            try {
                (void)table.ReadTextAt(column);
                (void)table.ReadIntAt(column);
                (void)table.ReadDateTimeAt(column);
            } catch (const dovrel::DiaryError&) {
                // Invalid dates and non-numeric text are reported as errors.
            }
        }
    }
    const std::string first = dovrel::EncodePacket(table.Data());
    try {
        dovrel::DecodePacket(first);
    } catch (const dovrel::BadFileError&) {
        std::abort();  // what we write must read back
    }
    try {
        if (count > 0) {
            table.GoToRecord(1);
            table.DeleteCurrent();
        }
        if (table.HasField("Key")) (void)table.GetMaxValue("Key");
        table.MergeChanges();
    } catch (const dovrel::DiaryError&) {
    }
    try {
        dovrel::DecodePacket(dovrel::EncodePacket(table.Data()));
    } catch (const dovrel::BadFileError&) {
        std::abort();
    }
    return 0;
}
