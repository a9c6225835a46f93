// Error types raised by the diary store.
#pragma once

#include <stdexcept>
#include <string>

namespace dovrel {

// Any failure of a table operation; what() is the text shown to the user.
class DiaryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A diary file that cannot be opened or is not a valid diary packet.
class BadFileError : public DiaryError {
public:
    using DiaryError::DiaryError;
};

// A selection expression that cannot be parsed.
class ExpressionError : public DiaryError {
public:
    using DiaryError::DiaryError;
};

}  // namespace dovrel
