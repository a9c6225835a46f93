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
// bytes are not a valid packet; never reads past the end of the input. The
// table's values point into one copy of `bytes` that the table keeps.
TableData DecodePacket(std::string_view bytes);
// The same for the packet that makes up the whole file behind `fd` (of
// `size` bytes): the file is read whole into one block, which the values
// point into.
TableData DecodePacketFile(int fd, std::uint64_t size);
// The same for a packet of `size` bytes read from a stream (a pipe or a
// socket) in one pass; only the values' bytes are kept, in a block of their
// own.
TableData DecodePacketStream(int fd, std::uint64_t size);

}  // namespace dovrel
