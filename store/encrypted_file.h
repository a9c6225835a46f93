// Private diaries on disk: the packet inside the encrypted envelope, turned
// into the table's data on reading and back while a save writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "store/atomic_file.h"
#include "store/table_data.h"
#include "vault/vault.h"

namespace dovrel {

// Whether the file at `path` starts with the envelope's signature (false
// for a file that cannot be read).
bool IsEncryptedDiaryFile(const std::string& path);
// The same for the file behind `fd`, read from its start; a file shorter
// than the signature that starts as it does counts too.
bool StartsWithEnvelope(int fd);

// Decrypts and decodes the envelope that makes up the file behind `fd`,
// chunk by chunk: the plain packet is never held whole, and a table decoded
// from a stream that fails to authenticate anywhere is thrown away. Returns
// the key for later saves through `key`. `passphrase` is the text typed
// (UTF-8); a file of the first envelope version takes the password the old
// boxes made of it. Raises WrongPasswordError, or BadFileError with the
// reason.
TableData DecodeEncryptedFile(int fd, std::string_view passphrase, std::shared_ptr<const vault::DiaryKey>& key);
// The same with a key already derived for this file (DeriveDiaryKey).
TableData DecodeEncryptedFile(int fd, const std::shared_ptr<const vault::DiaryKey>& given,
                              std::shared_ptr<const vault::DiaryKey>& key);

// The slow half of opening an encrypted diary, safe to run on any thread:
// reads the file's header and derives its key from `passphrase`, checking
// it. Raises WrongPasswordError, or BadFileError (damage is found before any
// derivation when the header asks for more than a reader spends).
vault::DiaryKey DeriveDiaryKey(const std::string& path, std::string_view passphrase);

// An OutputSink that encrypts what it receives into `target`; Finish seals
// the final chunk.
class EncryptingSink : public OutputSink {
public:
    EncryptingSink(const vault::DiaryKey& key, OutputSink& target);
    void Write(std::string_view bytes) override { encryptor_.Write(bytes); }
    void Finish() { encryptor_.Finish(); }

private:
    vault::Encryptor encryptor_;
};

}  // namespace dovrel
