// Encoding and decoding of the binary dataset packet that a diary file holds.
#pragma once

#include <string>
#include <string_view>

#include "store/atomic_file.h"
#include "store/table_data.h"

namespace dovrel {

// Writes the whole packet to `sink`. Without pending changes the rows are the
// records in table order, all of state 0; with them, every stored version in
// storage order and the "CHANGE_LOG" attribute.
void EncodePacketTo(const TableData& data, OutputSink& sink);
std::string EncodePacket(const TableData& data);

// Checks and decodes a packet. Raises BadFileError with the reason when the
// bytes are not a valid packet; never reads past the end of the input.
TableData DecodePacket(std::string_view bytes);
// The same for the packet that makes up the whole file behind `fd` (of
// `size` bytes), read in one pass.
TableData DecodePacketFile(int fd, std::uint64_t size);

}  // namespace dovrel
