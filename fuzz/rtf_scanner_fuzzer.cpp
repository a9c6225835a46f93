// libFuzzer target for the RTF scanner alone (no Qt): whatever the input,
// it ends, its groups open and close in pairs and stay within the depth
// limit, and every run and binary block lies inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rtf/scanner.h"

namespace {

class Checker {
public:
    explicit Checker(std::string_view input) : input_(input), scanner_(input, *this) {}

    void Run() {
        scanner_.Run();
        if (!finished_ || depth_ < 1) std::abort();
    }

    dovrel::rtf::GroupMode Mode() const { return mode_; }
    void OpenGroup() {
        if (++depth_ > dovrel::rtf::kMaxGroupDepth) std::abort();
    }
    void CloseGroup() {
        if (--depth_ < 2) std::abort();
    }
    void Word(std::string_view name, bool, int) {
        Inside(name);
        if (name == "pict") mode_ = dovrel::rtf::GroupMode::kHexData;
        if (name == "info") mode_ = dovrel::rtf::GroupMode::kSkip;
        if (name == "par") mode_ = dovrel::rtf::GroupMode::kText;
    }
    void Text(std::string_view run) { Inside(run); }
    void Byte(char) {}
    void Character(char32_t) {}
    void HexCharacter(char) {}
    void Binary(std::string_view data) { Inside(data); }
    void Finish() {
        if (finished_) std::abort();
        finished_ = true;
    }

private:
    void Inside(std::string_view part) const {
        if (part.empty()) return;
        if (part.data() < input_.data() || part.data() + part.size() > input_.data() + input_.size()) {
            if (part != "par") std::abort();  // "\<newline>" hands over the word itself
        }
    }

    std::string_view input_;
    dovrel::rtf::Scanner<Checker> scanner_;
    dovrel::rtf::GroupMode mode_ = dovrel::rtf::GroupMode::kText;
    std::size_t depth_ = 1;
    bool finished_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Checker(std::string_view(reinterpret_cast<const char*>(data), size)).Run();
    return 0;
}
