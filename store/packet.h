// Encoding and decoding of the binary dataset packet that a diary file holds.
#pragma once

#include <string>
#include <string_view>

#include "store/table_data.h"

namespace dovrel {

// Builds the whole packet. Without pending changes the rows are the records
// in table order, all of state 0; with them, every stored version in storage
// order and the "CHANGE_LOG" attribute.
std::string EncodePacket(const TableData& data);

// Checks and decodes a packet. Raises BadFileError with the reason when the
// bytes are not a valid packet; never reads past the end of `bytes`.
TableData DecodePacket(std::string_view bytes);

}  // namespace dovrel
