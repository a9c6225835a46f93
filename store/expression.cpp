/*
 * Compiles a selection filter into a list of nodes in postfix order and tests records against it.
 * The Parser reads one token ahead through Advance. It descends through OR, then AND, then a
 * factor, then a comparison, and emits each comparison before the And or Or node that combines it.
 * Literals are resolved against the column's kind at parse time: dates go through the locale to a
 * timestamp, integers through strtoll, and everything else stays text. Matches then runs the nodes
 * on a stack of booleans. Blank text compiles to no nodes, which matches every record.
 */
#include "store/expression.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "store/date_time.h"
#include "store/errors.h"
#include "store/text_util.h"

namespace dovrel {

// And and Or carry no column or value; Matches uses them to combine the top two stack entries.
enum class Op : std::uint8_t { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, And, Or };

// One step of the compiled expression, evaluated on a stack of booleans.
struct SelectionExpression::Node {
    Op op = Op::Equal;
    std::size_t column = 0;
    bool numeric = false;  // compare as integers (and timestamps)
    // The parsed integer or timestamp, used only when numeric is set; text holds the literal
    // otherwise.
    std::int64_t number = 0;
    std::string text;
};

namespace {

enum class TokenKind { End, Name, Number, String, Operator, LeftParen, RightParen };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    std::size_t position = 0;  // 1-based, for messages
};

class Parser {
public:
    Parser(std::string_view text, const std::vector<Column>& columns, const DiaryLocale& locale,
           std::vector<SelectionExpression::Node>& out)
        : text_(text),
          columns_(columns),
          locale_(locale),
          out_(out) {
        // Priming the first token here means every parse method finds token_ already holding the
        // next unread token.
        Advance();
    }

    void ParseAll() {
        ParseOr();
        // Trailing text after a whole expression, such as the ')' in "Type = 1 )", stops here.
        if (token_.kind != TokenKind::End) Fail("unexpected '" + token_.text + "'");
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        // The position is the token's 1-based start: in "Type = x" the name x at offset 7 fails as
        // "value expected" at position 8.
        throw ExpressionError("Invalid filter expression at position " + std::to_string(token_.position) + ": " + what);
    }

    void Advance() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        // At the end of the text the kind stays End, with the position one past the last
        // character.
        token_ = Token{};
        token_.position = pos_ + 1;
        if (pos_ >= text_.size()) return;
        const char c = text_[pos_];
        if (c == '(' || c == ')') {
            token_.kind = c == '(' ? TokenKind::LeftParen : TokenKind::RightParen;
            token_.text = c;
            ++pos_;
        } else if (c == '\'') {
            token_.kind = TokenKind::String;
            ++pos_;
            for (;;) {
                if (pos_ >= text_.size()) Fail("unterminated text literal");
                if (text_[pos_] == '\'') {
                    // Two quotes inside a literal stand for one, so 'it''s' reads as it's.
                    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                        token_.text += '\'';
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                token_.text += text_[pos_++];
            }
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '-' && pos_ + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])))) {
            token_.kind = TokenKind::Number;
            token_.text += text_[pos_++];
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
                token_.text += text_[pos_++];
            }
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            token_.kind = TokenKind::Name;
            while (pos_ < text_.size() &&
                   (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
                token_.text += text_[pos_++];
            }
        } else if (c == '=' || c == '<' || c == '>') {
            token_.kind = TokenKind::Operator;
            token_.text += text_[pos_++];
            // This also accepts "==", which ParseComparison then rejects as an unknown operator.
            if (pos_ < text_.size() && (text_[pos_] == '=' || (c == '<' && text_[pos_] == '>'))) {
                token_.text += text_[pos_++];
            }
        } else {
            Fail(std::string("unexpected character '") + c + "'");
        }
    }

    bool IsKeyword(std::string_view word) const {
        // Keywords are names compared without case, so a field named AND or OR can never start a
        // comparison.
        return token_.kind == TokenKind::Name && EqualsIgnoringCase(token_.text, word);
    }

    void ParseOr() {
        ParseAnd();
        while (IsKeyword("OR")) {
            Advance();
            ParseAnd();
            // Pushing Or after both operands keeps postfix order: "A OR B AND C" emits A, B, C,
            // And, Or.
            out_.push_back({Op::Or, 0, false, 0, {}});
        }
    }

    void ParseAnd() {
        ParseFactor();
        while (IsKeyword("AND")) {
            Advance();
            ParseFactor();
            out_.push_back({Op::And, 0, false, 0, {}});
        }
    }

    void ParseFactor() {
        // The count covers every factor, parenthesised or not; capping it stops deep nesting from
        // exhausting the call stack.
        if (++depth_ > kMaxDepth) Fail("too deeply nested");
        if (token_.kind == TokenKind::LeftParen) {
            Advance();
            ParseOr();
            if (token_.kind != TokenKind::RightParen) Fail("')' expected");
            Advance();
        } else {
            ParseComparison();
        }
        --depth_;
    }

    void ParseComparison() {
        if (token_.kind != TokenKind::Name || IsKeyword("AND") || IsKeyword("OR")) Fail("field name expected");
        SelectionExpression::Node node;
        // An unknown field raises DiaryError from FindColumn, not ExpressionError.
        node.column = FindColumn(token_.text);
        Advance();
        if (token_.kind != TokenKind::Operator) Fail("comparison operator expected");
        const std::string& op = token_.text;
        if (op == "=") node.op = Op::Equal;
        else if (op == "<>") node.op = Op::NotEqual;
        else if (op == "<") node.op = Op::Less;
        else if (op == "<=") node.op = Op::LessOrEqual;
        else if (op == ">") node.op = Op::Greater;
        else if (op == ">=") node.op = Op::GreaterOrEqual;
        else Fail("unknown operator '" + op + "'");
        Advance();
        const Column& column = columns_[node.column];
        if (token_.kind == TokenKind::Number) {
            SetNumber(node, column, token_.text);
        } else if (token_.kind == TokenKind::String) {
            // A quoted date must pass both the locale's parse and the timestamp conversion;
            // failing either reports the same message.
            if (column.IsDateTime()) {
                const auto civil = locale_.ParseDateTime(token_.text);
                const auto stamp = civil ? CivilToTimestamp(*civil) : std::nullopt;
                if (!stamp) Fail("'" + token_.text + "' is not a valid date and time");
                node.numeric = true;
                node.number = *stamp;
            } else if (column.IsInteger()) {
                // A quoted literal against an integer column must still be a whole integer, so
                // '12' works and '12a' fails in SetNumber.
                SetNumber(node, column, token_.text);
            } else {
                node.text = token_.text;
            }
        } else {
            Fail("value expected");
        }
        Advance();
        out_.push_back(std::move(node));
    }

    void SetNumber(SelectionExpression::Node& node, const Column& column, const std::string& literal) {
        // Against a text or bytes column a number compares as its literal text, so "Title = 12"
        // matches the text "12".
        if (column.IsText() || column.IsBytes()) {
            node.text = literal;
            return;
        }
        errno = 0;
        char* end = nullptr;
        const long long value = std::strtoll(literal.c_str(), &end, 10);
        // The tokenizer only yields digit strings, but a quoted literal like '12a' reaches here
        // and fails on the trailing character; values beyond long long fail on ERANGE.
        if (literal.empty() || *end != '\0' || errno == ERANGE) Fail("'" + literal + "' is not a valid integer");
        node.numeric = true;
        if (column.IsDateTime()) {
            // A bare number against a date-time counts whole days.
            const auto stamp = DateTimeToTimestamp(static_cast<double>(value));
            if (!stamp) Fail("'" + literal + "' is out of range");
            node.number = *stamp;
        } else {
            node.number = value;
        }
    }

    // Names match without regard to case, and the first matching column wins.
    std::size_t FindColumn(const std::string& name) const {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (EqualsIgnoringCase(columns_[i].name, name)) return i;
        }
        throw DiaryError("Field '" + name + "' not found");
    }

    static constexpr int kMaxDepth = 200;
    std::string_view text_;
    const std::vector<Column>& columns_;
    const DiaryLocale& locale_;
    std::vector<SelectionExpression::Node>& out_;
    std::size_t pos_ = 0;
    Token token_;
    int depth_ = 0;
};

template <typename T>
bool Compare(Op op, const T& a, const T& b) {
    switch (op) {
    case Op::Equal: return a == b;
    case Op::NotEqual: return a != b;
    case Op::Less: return a < b;
    case Op::LessOrEqual: return a <= b;
    case Op::Greater: return a > b;
    case Op::GreaterOrEqual: return a >= b;
    // And and Or are handled in Matches and never reach here.
    default: return false;
    }
}

}  // namespace

SelectionExpression::SelectionExpression() = default;
SelectionExpression::~SelectionExpression() = default;

std::unique_ptr<SelectionExpression> SelectionExpression::Parse(std::string_view text,
                                                                const std::vector<Column>& columns,
                                                                const DiaryLocale& locale) {
    std::unique_ptr<SelectionExpression> expression(new SelectionExpression());
    // Whitespace-only text leaves nodes_ empty, which Matches reads as "select everything".
    const bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
    if (!blank) Parser(text, columns, locale, expression->nodes_).ParseAll();
    return expression;
}

bool SelectionExpression::Matches(const TableData& data, std::uint32_t slot) const {
    if (nodes_.empty()) return true;
    // The parser bounds the depth; a small fixed stack avoids allocating on
    // every record.
    bool small[64];
    std::vector<bool> large;
    // The stack never holds more entries than there are nodes, so at most 64 nodes fit the fixed
    // array.
    const bool useLarge = nodes_.size() > 64;
    std::size_t top = 0;
    const auto push = [&](bool v) {
        if (useLarge) large.push_back(v);
        else small[top] = v;
        ++top;
    };
    const auto pop = [&]() {
        --top;
        if (useLarge) {
            const bool v = large.back();
            large.pop_back();
            return v;
        }
        return small[top];
    };
    for (const Node& node : nodes_) {
        if (node.op == Op::And || node.op == Op::Or) {
            // The right operand was pushed last, so it pops first.
            const bool b = pop();
            const bool a = pop();
            push(node.op == Op::And ? (a && b) : (a || b));
            continue;
        }
        bool result = false;
        // A null field makes its comparison false, even for <>, so "Title <> 'x'" skips records
        // whose Title is null.
        if (!data.IsNull(slot, node.column)) {
            const Column& column = data.columns[node.column];
            if (column.IsText() || column.IsBytes()) {
                result = Compare(node.op, data.Bytes(slot, node.column), std::string_view(node.text));
            } else if (node.numeric) {
                result = Compare(node.op, data.Int(slot, node.column), node.number);
            } else {
                // This is reached only for a quoted literal against a column of another kind. The
                // field's decimal form is compared as text, so ordering goes by characters: "10"
                // sorts before "9".
                result = Compare(node.op, std::to_string(data.Int(slot, node.column)), node.text);
            }
        }
        push(result);
    }
    // A postfix list from the parser leaves exactly one value on the stack.
    return pop();
}

}  // namespace dovrel
