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

// An encrypted diary file read without a password.
class PasswordNeededError : public BadFileError {
public:
    using BadFileError::BadFileError;
};

// An encrypted diary file read with a password that does not open it.
class WrongPasswordError : public BadFileError {
public:
    using BadFileError::BadFileError;
};

// A selection expression that cannot be parsed.
class ExpressionError : public DiaryError {
public:
    using DiaryError::DiaryError;
};

}  // namespace dovrel
