// The passphrase's normal form and the diary lock, which use Qt where the
// command-line tool is built with it.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>

#include "cli/cli_support.h"

#ifdef DOVREL_CLI_RICHTEXT
#include <QString>

#include "platform/diary_lock.h"
#endif

namespace dovrel::cli {

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

#ifdef DOVREL_CLI_RICHTEXT

vault::SecretBytes NormalizedPassphrase(std::string_view typed) {
    QString text = QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size()));
    QByteArray bytes = text.normalized(QString::NormalizationForm_C).toUtf8();
    vault::SecretBytes out(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // Qt's copies are ordinary memory: wipe what can be reached.
    bytes.fill('\0');
    text.fill(u'\0');
    return out;
}

struct WriteLock::Held {
    explicit Held(const std::string& path) : lock(QString::fromLocal8Bit(path.c_str())) {}
    DiaryLock lock;
};

bool WriteLock::Acquire(const std::string& path, const char* command) {
    held_ = std::make_unique<Held>(path);
    if (held_->lock.Acquire() != DiaryLock::Outcome::HeldElsewhere) return true;
    held_.reset();
    std::fprintf(stderr, "dovrel-cli %s: %s: the diary is open in Dovrel; close it there first.\n", command,
                 path.c_str());
    return false;
}

#else

// Without Qt the text is taken as it is: a passphrase typed in the program
// is composed already on every common keyboard.
vault::SecretBytes NormalizedPassphrase(std::string_view typed) { return vault::SecretBytes(typed); }

struct WriteLock::Held {};

// Without Qt's lock file the lock is only looked at: its first line is the
// owner's process number, which must still be running on this machine.
bool WriteLock::Acquire(const std::string& path, const char* command) {
    const std::size_t slash = path.rfind('/');
    const std::string lock = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." +
                             (slash == std::string::npos ? path : path.substr(slash + 1)) + ".lock";
    std::ifstream in(lock);
    long pid = 0;
    if (in >> pid && pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) {
        std::fprintf(stderr, "dovrel-cli %s: %s: the diary is open in Dovrel; close it there first.\n", command,
                     path.c_str());
        return false;
    }
    return true;
}

#endif

WriteLock::WriteLock() = default;
WriteLock::~WriteLock() = default;

}  // namespace dovrel::cli
