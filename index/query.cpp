/*
 * Turns the text of a search into a Xapian query and picks the words of it to highlight. The Lexer
 * first cuts the whole text into tokens, so an unclosed quote or an unknown field is reported
 * ahead of any grammar error. The Builder then walks the tokens by recursive descent, Or calling
 * And calling Primary, all moving one shared cursor, and makes terms, wildcards and value ranges
 * of the operands. Tokens carry byte offsets, which the Lexer turns into character positions for a
 * QueryError. HighlightWords needs only the Lexer, so it also works on text the Builder would
 * refuse.
 */
#include "index/query.h"

#include <cmath>
#include <optional>
#include <vector>

#include "index/index_schema.h"
#include "index/text_folding.h"
#include "mail/addresses/date_time.h"

namespace ostrel::index {

QueryError::QueryError(std::size_t position, const std::string& message)
    : std::runtime_error("position " + std::to_string(position) + ": " + message), FPosition(position) {}

namespace {

constexpr const char* kOperandExpected = "a word, a phrase, a field or '('";
// Shown in the error for an unknown field; keep it in step with the list in IsKnownField.
constexpr const char* kKnownFields = "from:, to:, subject:, attachment:, has:, folder:, date:, size:";
// Wildcards expand to the most frequent matching terms, at most this many.
constexpr Xapian::termcount kMaxWildcardTerms = 1000;

enum class TokenKind { End, LeftParen, RightParen, And, Or, Not, Text, Field };

struct Token {
  TokenKind kind = TokenKind::End;
  std::size_t offset = 0;       // byte offset in the query
  std::string text;             // a word or phrase; a field's value
  bool quoted = false;          // a phrase, or a field value in quotes
  std::string field;            // lower case, without ":"
  std::size_t valueOffset = 0;  // byte offset of a field's value
};

// Written out instead of calling std::isspace, which depends on the locale and is undefined for
// the negative char values that UTF-8 bytes may have.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
// A quote ends a word too: that is how from:"John Smith" is first read as the word from: and then
// as a quoted value.
bool EndsWord(char c) { return IsSpace(c) || c == '(' || c == ')' || c == '"'; }

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through untouched.
// That is enough for operators, field names and size units.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

// A name added here also needs a branch in Builder::Field, whose last line reads whatever it has
// not matched as a size.
bool IsKnownField(const std::string& name) {
  for (const char* field : {"from", "to", "subject", "attachment", "has", "folder", "date", "size"}) {
    if (name == field) return true;
  }
  return false;
}

// Holds only a view of the query, so the text must outlive the Lexer. The Builder still calls
// Position long after Tokens has returned.
class Lexer {
 public:
  explicit Lexer(std::string_view text) : FText(text) {}

  // Characters before byte `offset`, plus 1.
  std::size_t Position(std::size_t offset) const {
    std::size_t position = 1;
    for (std::size_t i = 0; i < offset && i < FText.size(); ++i) {
      // UTF-8 continuation bytes have the top bits 10 and are not counted. In "é )" the
      // parenthesis is at byte 3, but only é and the space are counted before it, so its position
      // is 3.
      if ((static_cast<unsigned char>(FText[i]) & 0xC0) != 0x80) ++position;
    }
    return position;
  }

  // The list always ends with one End token, whose offset is the length of the text. The Builder
  // relies on it to look at the next token without a bounds check.
  std::vector<Token> Tokens() {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (true) {
      while (i < FText.size() && IsSpace(FText[i])) ++i;
      Token token;
      token.offset = i;
      if (i == FText.size()) {
        tokens.push_back(token);
        return tokens;
      }
      const char c = FText[i];
      if (c == '(' || c == ')') {
        token.kind = c == '(' ? TokenKind::LeftParen : TokenKind::RightParen;
        ++i;
      } else if (c == '"') {
        token.kind = TokenKind::Text;
        token.quoted = true;
        token.text = Quoted(i);
      } else {
        std::size_t end = i;
        while (end < FText.size() && !EndsWord(FText[end])) ++end;
        const std::string word(FText.substr(i, end - i));
        const std::size_t colon = word.find(':');
        bool lettersBeforeColon = colon != std::string::npos && colon > 0;
        for (std::size_t k = 0; lettersBeforeColon && k < colon; ++k) {
          const char w = word[k];
          lettersBeforeColon = (w >= 'a' && w <= 'z') || (w >= 'A' && w <= 'Z');
        }
        if (lettersBeforeColon) {
          token.kind = TokenKind::Field;
          token.field = LowerAscii(word.substr(0, colon));
          if (!IsKnownField(token.field)) {
            throw QueryError(Position(i), "unknown field '" + word.substr(0, colon + 1) + "'; expected one of " +
                                              kKnownFields + " (put the text in quotes to search for it as written)");
          }
          token.valueOffset = i + colon + 1;
          // The value is quoted only when the quote follows the colon at once. In from:a"b c" the
          // value is a, and "b c" becomes a phrase token of its own.
          if (colon + 1 == word.size() && end < FText.size() && FText[end] == '"') {
            token.quoted = true;
            std::size_t quote = end;
            token.text = Quoted(quote);
            end = quote;
          } else {
            token.text = word.substr(colon + 1);
          }
          // An empty value in quotes passes here, and the Builder decides what it means for the
          // field.
          if (token.text.empty() && !token.quoted) {
            throw QueryError(Position(token.valueOffset), "expected a value after '" + token.field + ":'");
          }
        } else {
          // Despite its name this holds the word in lower case, so "And", "AND" and "and" are all
          // operators. To search for such a word it must be quoted, since the quote branch makes a
          // Text token without this test.
          const std::string upper = LowerAscii(word);
          if (upper == "and") token.kind = TokenKind::And;
          else if (upper == "or") token.kind = TokenKind::Or;
          else if (upper == "not") token.kind = TokenKind::Not;
          else token.kind = TokenKind::Text;
          token.text = word;
        }
        // A word has at least one character here, as spaces, parentheses and quotes were handled
        // before, so the loop always moves on.
        i = end;
      }
      tokens.push_back(std::move(token));
    }
  }

 private:
  // The text of the phrase whose opening quote is at `at`; moves `at` past the closing quote.
  std::string Quoted(std::size_t& at) {
    const std::size_t close = FText.find('"', at + 1);
    if (close == std::string_view::npos) {
      throw QueryError(Position(at), "the phrase that starts here has no closing '\"'");
    }
    std::string text(FText.substr(at + 1, close - at - 1));
    at = close + 1;
    return text;
  }

  std::string_view FText;
};

// Fields whose words are indexed without positions: their values are a set of words, not a phrase.
struct FieldInfo {
  const char* prefix;
  bool positional;
};

std::string SplitPunctuation(std::string text) {
  for (char& c : text) {
    if (c == '.' || c == '@' || c == '-' || c == '_' || c == '+' || c == '/' || c == '\'' || c == ',' || c == '=') c = ' ';
  }
  return text;
}

// Serves for one Build call, since the cursor is never reset. It keeps a reference to the Lexer,
// which must outlive it.
class Builder {
 public:
  Builder(const Lexer& lexer, std::vector<Token> tokens, const QueryOptions& options)
      : FLexer(lexer), FTokens(std::move(tokens)) {
    // Xapian throws for a language it has no stemmer for; English is used then, so a wrong setting
    // does not make the search fail.
    try {
      FStemmer = Xapian::Stem(options.language);
    } catch (const Xapian::Error&) {
      FStemmer = Xapian::Stem("english");
    }
  }

  // And stops only at OR, ')' or the end, and Or consumes each OR, so the only token that can be
  // left over here is a ')' without its opening one.
  Xapian::Query Build() {
    if (Peek().kind == TokenKind::End) return Xapian::Query::MatchAll;
    Xapian::Query query = Or();
    if (Peek().kind == TokenKind::RightParen) {
      throw QueryError(FLexer.Position(Peek().offset), "unexpected ')' with no '(' before it");
    }
    return query;
  }

 private:
  const Token& Peek() const { return FTokens[FNext]; }
  const Token& Take() { return FTokens[FNext++]; }

  // NOT counts as a start because it opens an operand. This test is also what makes AND implied:
  // in "a b" the second word starts an operand right after the first.
  bool StartsOperand(TokenKind kind) const {
    return kind == TokenKind::Text || kind == TokenKind::Field || kind == TokenKind::LeftParen || kind == TokenKind::Not;
  }

  // Reports the token under the cursor, so it must be called before that token is taken. `after`
  // names the operator just read, or is null when there is none.
  [[noreturn]] void ExpectedOperand(const char* after) const {
    const Token& token = Peek();
    std::string found = token.kind == TokenKind::End ? "the end of the query"
                        : token.kind == TokenKind::RightParen ? "')'"
                        : token.kind == TokenKind::And ? "AND"
                        : token.kind == TokenKind::Or ? "OR"
                                                      : "'" + token.text + "'";
    throw QueryError(FLexer.Position(token.offset),
                     std::string("expected ") + kOperandExpected + (after ? std::string(" after ") + after : "") +
                         ", found " + found);
  }

  Xapian::Query Or() {
    Xapian::Query query = And();
    while (Peek().kind == TokenKind::Or) {
      Take();
      // And would refuse the same token, but its message could not say that the operand is missing
      // after OR.
      if (!StartsOperand(Peek().kind)) ExpectedOperand("OR");
      query = Xapian::Query(Xapian::Query::OP_OR, query, And());
    }
    return query;
  }

  // Reads operands up to OR, ')' or the end and sorts them into wanted and unwanted ones. "a NOT b
  // c" gives (a AND c) AND_NOT b: an excluded term applies to the whole group, wherever it stands
  // in it.
  Xapian::Query And() {
    std::vector<Xapian::Query> included;
    std::vector<Xapian::Query> excluded;
    // Tells "NOT a", which starts from every message, from "!!", which has a wanted operand but no
    // term and must find nothing. Both leave `included` empty.
    bool anyIncluded = false;
    const auto operand = [&] {
      bool negated = false;
      while (Peek().kind == TokenKind::Not) {
        Take();
        // Each NOT flips the sense, so "NOT NOT a" is the same as "a".
        negated = !negated;
        if (!StartsOperand(Peek().kind)) ExpectedOperand("NOT");
      }
      Xapian::Query query = Primary();
      if (negated) {
        if (!query.empty()) excluded.push_back(query);
      } else {
        anyIncluded = true;
        // Words that make no term give an empty query. Left in the AND it would make the whole
        // group match nothing, so "invoice !!" searches for invoice alone.
        if (!query.empty()) included.push_back(query);
      }
    };
    if (!StartsOperand(Peek().kind)) ExpectedOperand(nullptr);
    operand();
    while (true) {
      if (Peek().kind == TokenKind::And) {
        Take();
        if (!StartsOperand(Peek().kind)) ExpectedOperand("AND");
        operand();
      } else if (StartsOperand(Peek().kind)) {
        operand();
      } else {
        break;
      }
    }
    Xapian::Query query;
    if (!anyIncluded) query = Xapian::Query::MatchAll;
    else if (included.empty()) return Xapian::Query::MatchNothing;  // only words that make no term ("!!")
    else query = Xapian::Query(Xapian::Query::OP_AND, included.begin(), included.end());
    if (!excluded.empty()) {
      // The unwanted queries are joined with OR, so a message that matches even one of them is
      // dropped.
      query = Xapian::Query(Xapian::Query::OP_AND_NOT, query,
                            Xapian::Query(Xapian::Query::OP_OR, excluded.begin(), excluded.end()));
    }
    return query;
  }

  Xapian::Query Primary() {
    // The reference stays valid while nested calls move the cursor, because FTokens does not
    // change after construction.
    const Token& token = Take();
    switch (token.kind) {
      case TokenKind::LeftParen: {
        // Tested before Or is called, to give an empty pair a message of its own.
        if (Peek().kind == TokenKind::RightParen) {
          throw QueryError(FLexer.Position(Peek().offset), std::string("expected ") + kOperandExpected + " inside '()'");
        }
        Xapian::Query inner = Or();
        if (Peek().kind != TokenKind::RightParen) {
          const Token& found = Peek();
          throw QueryError(FLexer.Position(found.offset),
                           "expected ')' to close the '(' at position " + std::to_string(FLexer.Position(token.offset)) +
                               (found.kind == TokenKind::End ? ", found the end of the query" : ""));
        }
        Take();
        return inner;
      }
      case TokenKind::Text:
        return Text(token.text, token.quoted, "", true);
      case TokenKind::Field:
        return Field(token);
      default:
        // Steps back so that ExpectedOperand, which looks at the next token, describes the one
        // just taken. And checks StartsOperand before each call, so this is only a guard.
        --FNext;
        ExpectedOperand(nullptr);
    }
  }

  Xapian::Query Field(const Token& token) {
    const std::string& name = token.field;
    if (name == "from") return Text(SplitPunctuation(token.text), token.quoted, prefix::kFrom, false);
    if (name == "to") return Text(SplitPunctuation(token.text), token.quoted, prefix::kTo, false);
    if (name == "subject") return Text(token.text, token.quoted, prefix::kSubject, true);
    if (name == "attachment") return Text(SplitPunctuation(token.text), token.quoted, prefix::kAttachment, false);
    if (name == "has") {
      if (LowerAscii(token.text) != "attachment" && LowerAscii(token.text) != "attachments") {
        throw QueryError(FLexer.Position(token.valueOffset), "expected 'attachment' after 'has:'");
      }
      return Xapian::Query(std::string(prefix::kFlag) + "attachment");
    }
    if (name == "folder") return Folder(token);
    if (name == "date") return Date(token);
    return Size(token);
  }

  // A word or phrase of free text, or a field's value under `termPrefix`.
  Xapian::Query Text(const std::string& raw, bool quoted, const std::string& termPrefix, bool positional) {
    // The query must be folded just as the index folds its text, or words with diacritics would
    // not meet their terms.
    std::string folded = FoldForIndex(std::string_view(raw));
    // A lone "*" is left as ordinary text, and inside quotes the star is not a wildcard.
    if (!quoted && folded.size() > 1 && folded.back() == '*') {
      folded.pop_back();
      return Wildcard(folded, termPrefix);
    }
    // The lexer removed the quotes, so they are put back for Xapian to see a phrase. For a field
    // without positions they stay off, and the words of its phrase are simply all required.
    if (quoted && positional) folded = "\"" + folded + "\"";
    const unsigned flags = static_cast<unsigned>(Xapian::QueryParser::FLAG_CJK_NGRAM) |
                           (positional ? static_cast<unsigned>(Xapian::QueryParser::FLAG_PHRASE) : 0u);
    Xapian::QueryParser parser;
    // Xapian joins words with OR unless told otherwise; one operand can hold several words after
    // the punctuation is split.
    parser.set_default_op(Xapian::Query::OP_AND);
    Xapian::Query unstemmed;
    Xapian::Query stemmed;
    try {
      // Parsed before the stemmer is set, so this query holds the words as written. The second
      // parse gives their stemmed terms; swapping the two would lose the exact form.
      unstemmed = parser.parse_query(folded, flags, termPrefix);
      parser.set_stemmer(FStemmer);
      parser.set_stemming_strategy(Xapian::QueryParser::STEM_SOME);
      stemmed = parser.parse_query(folded, flags, termPrefix);
    } catch (const Xapian::QueryParserError&) {
      // A text Xapian cannot parse is treated as one without terms rather than as an error of the
      // person searching.
      return Xapian::Query::MatchNothing;
    }
    // Phrases are compared as written, so "quarterly reports" in quotes does not find "quarterly
    // report". Other words match by their stem or their exact form.
    if (stemmed.empty() || quoted) return unstemmed;
    return Xapian::Query(Xapian::Query::OP_OR, stemmed, unstemmed);
  }

  // "invoic*": every term that starts with the word; words before the last in "john.sm*" must match
  // whole.
  Xapian::Query Wildcard(const std::string& folded, const std::string& termPrefix) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : SplitPunctuation(folded)) {
      if (IsSpace(c)) {
        // The query parser lower-cases its terms, but these are built by hand and need it done
        // here.
        if (!word.empty()) words.push_back(Xapian::Unicode::tolower(word));
        word.clear();
      } else {
        word += c;
      }
    }
    if (!word.empty()) words.push_back(Xapian::Unicode::tolower(word));
    // Reached when only punctuation stood before the star, as in "--*". An empty prefix would
    // otherwise match terms at random up to the limit.
    if (words.empty()) return Xapian::Query::MatchNothing;
    std::vector<Xapian::Query> parts;
    // For "john.sm*" this adds john as a whole term, and the line below adds sm as the prefix.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) parts.emplace_back(LimitTerm(termPrefix + words[i]));
    parts.emplace_back(Xapian::Query::OP_WILDCARD, LimitTerm(termPrefix + words.back()), kMaxWildcardTerms,
                       Xapian::Query::WILDCARD_LIMIT_MOST_FREQUENT);
    return parts.size() == 1 ? parts.front() : Xapian::Query(Xapian::Query::OP_AND, parts.begin(), parts.end());
  }

  // Requires each name of the path as a term, in no particular order: "Inbox/Work" asks for inbox
  // and work. Names are split only at '/', so "Sent Items" in quotes stays one term. Empty names
  // are skipped, which makes "/Inbox/" equal to "Inbox", and each unquoted name may end in its own
  // "*".
  Xapian::Query Folder(const Token& token) {
    std::vector<Xapian::Query> parts;
    std::string folded = Xapian::Unicode::tolower(FoldForIndex(std::string_view(token.text)));
    std::size_t start = 0;
    while (start <= folded.size()) {
      std::size_t end = folded.find('/', start);
      if (end == std::string::npos) end = folded.size();
      std::string name = folded.substr(start, end - start);
      if (!name.empty()) {
        const std::string term = std::string(prefix::kFolder) + name;
        if (!token.quoted && name.size() > 1 && name.back() == '*') {
          parts.emplace_back(Xapian::Query::OP_WILDCARD, LimitTerm(term.substr(0, term.size() - 1)), kMaxWildcardTerms,
                             Xapian::Query::WILDCARD_LIMIT_MOST_FREQUENT);
        } else {
          parts.emplace_back(LimitTerm(term));
        }
      }
      start = end + 1;
    }
    if (parts.empty()) throw QueryError(FLexer.Position(token.valueOffset), "expected a folder name after 'folder:'");
    return Xapian::Query(Xapian::Query::OP_AND, parts.begin(), parts.end());
  }

  // "2024", "2024-03", "2024-03-31": the first day of the period and the first day after it.
  static std::optional<std::pair<double, double>> Period(const std::string& text) {
    int year = 0, month = 0, day = 0;
    char tail = 0;
    std::optional<mail::TMailDateTime> start, end;
    // The extra %c catches trailing text by raising the count, and the length check demands
    // leading zeros: "2024-3-1" has 8 characters and is refused by all three forms.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) == 3 && text.size() == 10) {
      start = mail::TryEncodeDate(year, month, day);
      // Dates are counted in days, so adding 1 gives the next day, also across the end of a month.
      if (start) end = *start + 1;
    } else if (std::sscanf(text.c_str(), "%4d-%2d%c", &year, &month, &tail) == 2 && text.size() == 7) {
      start = mail::TryEncodeDate(year, month, 1);
      // December ends on the first of January of the next year: "2024-12" gives 2024-12-01 and
      // 2025-01-01.
      end = month == 12 ? mail::TryEncodeDate(year + 1, 1, 1) : mail::TryEncodeDate(year, month + 1, 1);
    } else if (std::sscanf(text.c_str(), "%4d%c", &year, &tail) == 1 && text.size() == 4) {
      start = mail::TryEncodeDate(year, 1, 1);
      end = mail::TryEncodeDate(year + 1, 1, 1);
      // When the first day of the next year cannot be encoded, the last year still gets an end at
      // or after its last day.
      if (start && !end) end = *start + 366;
    }
    if (!start || !end) return std::nullopt;
    return std::make_pair(*start, *end);
  }

  Xapian::Query Date(const Token& token) {
    const auto bad = [&] {
      return QueryError(FLexer.Position(token.valueOffset),
                        "expected a date (YYYY, YYYY-MM or YYYY-MM-DD) or a range of them (A..B, A.., ..B) after 'date:'");
    };
    const std::string& value = token.text;
    const std::size_t dots = value.find("..");
    double low = 0, high = 0;
    if (dots == std::string::npos) {
      const auto period = Period(value);
      if (!period) throw bad();
      low = period->first;
      high = period->second;
    } else {
      const std::string from = value.substr(0, dots);
      const std::string to = value.substr(dots + 2);
      if (from.empty() && to.empty()) throw bad();
      low = 1;  // the day after the reader's "no date"
      high = 3000000;
      if (!from.empty()) {
        const auto period = Period(from);
        if (!period) throw bad();
        low = period->first;
      }
      if (!to.empty()) {
        const auto period = Period(to);
        if (!period) throw bad();
        // Takes the end of the closing period, so that period is included: "2024-01..2024-03" runs
        // up to, but not including, 1 April.
        high = period->second;
      }
      // "2024..2024" passes, as its end is the start of 2025. "2024-05..2024-03" does not: 1 April
      // comes before 1 May.
      if (high <= low) {
        throw QueryError(FLexer.Position(token.valueOffset), "the range after 'date:' ends before it starts");
      }
    }
    // The end is exclusive: the last value below it.
    return Xapian::Query(Xapian::Query::OP_VALUE_RANGE, slot::kDate, Xapian::sortable_serialise(low),
                         Xapian::sortable_serialise(std::nextafter(high, low)));
  }

  // Reads a number with an optional unit: "1.5K" and "1.5kb" both give 1536. Negative, infinite
  // and non-numeric input gives nothing, and a fraction of a byte is cut off.
  static std::optional<double> Bytes(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || number < 0 || !std::isfinite(number)) return std::nullopt;
    std::string unit = LowerAscii(end);
    // Drops the b of "kb", "mb" and "gb"; a single "b" is accepted below.
    if (unit.size() == 2 && unit[1] == 'b') unit.pop_back();
    double factor = 1;
    if (unit == "k") factor = 1024;
    else if (unit == "m") factor = 1024.0 * 1024;
    else if (unit == "g") factor = 1024.0 * 1024 * 1024;
    else if (!unit.empty() && unit != "b") return std::nullopt;
    return std::floor(number * factor);
  }

  Xapian::Query Size(const Token& token) {
    const auto bad = [&] {
      return QueryError(FLexer.Position(token.valueOffset),
                        "expected a size after 'size:' such as >1M, <500K, >=10K or 1M..5M");
    };
    std::string value = token.text;
    const auto serialise = [](double bytes) { return Xapian::sortable_serialise(bytes); };
    // The two-character operators must come first: ">" would also match ">=10K" and leave "=10K",
    // which Bytes cannot read.
    for (const auto& [op, length] : {std::pair{">=", 2}, std::pair{"<=", 2}, std::pair{">", 1}, std::pair{"<", 1}}) {
      if (value.compare(0, length, op) != 0) continue;
      const auto bytes = Bytes(value.substr(length));
      if (!bytes) throw bad();
      const std::string which(op);
      if (which == ">=") return Xapian::Query(Xapian::Query::OP_VALUE_GE, slot::kSize, serialise(*bytes));
      // Sizes are whole bytes, so "more than" becomes "at least one more": >1M starts at 1048577.
      // In the same way <500K ends at 511999.
      if (which == ">") return Xapian::Query(Xapian::Query::OP_VALUE_GE, slot::kSize, serialise(*bytes + 1));
      if (which == "<=") return Xapian::Query(Xapian::Query::OP_VALUE_LE, slot::kSize, serialise(*bytes));
      if (*bytes < 1) return Xapian::Query::MatchNothing;
      return Xapian::Query(Xapian::Query::OP_VALUE_LE, slot::kSize, serialise(*bytes - 1));
    }
    const std::size_t dots = value.find("..");
    if (dots == std::string::npos) {
      const auto bytes = Bytes(value);
      if (!bytes) throw bad();
      // A plain size matches exactly: size:10K finds only messages of 10240 bytes.
      return Xapian::Query(Xapian::Query::OP_VALUE_RANGE, slot::kSize, serialise(*bytes), serialise(*bytes));
    }
    // Unlike those of a date range, both ends are included: 1M..5M covers 1048576 to 5242880. A
    // missing side is replaced by a bound of its own.
    const auto low = dots == 0 ? std::optional<double>(0) : Bytes(value.substr(0, dots));
    const auto high = dots + 2 == value.size() ? std::optional<double>(1e18) : Bytes(value.substr(dots + 2));
    if (!low || !high) throw bad();
    return Xapian::Query(Xapian::Query::OP_VALUE_RANGE, slot::kSize, serialise(*low), serialise(*high));
  }

  const Lexer& FLexer;
  std::vector<Token> FTokens;
  // Index of the next token to read. The End token is never taken, so it stays within FTokens.
  std::size_t FNext = 0;
  Xapian::Stem FStemmer;
};

}  // namespace

// Works on tokens without checking the grammar, so "invoice AND" still gives invoice. The plain
// split in the handler serves only text the Lexer refuses, such as an open quote, an unknown field
// or an empty value.
std::vector<std::string> HighlightWords(std::string_view text) {
  std::vector<std::string> words;
  const auto add = [&](std::string word) {
    if (!word.empty() && word.back() == '*') word.pop_back();
    if (!word.empty()) words.push_back(std::move(word));
  };
  try {
    Lexer lexer(text);
    bool negated = false;
    for (const Token& token : lexer.Tokens()) {
      if (token.kind == TokenKind::Not) {
        negated = true;
        continue;
      }
      const bool skip = negated;
      negated = false;
      if (skip) continue;
      if (token.kind == TokenKind::Text) add(token.text);
      if (token.kind == TokenKind::Field &&
          (token.field == "from" || token.field == "to" || token.field == "subject" || token.field == "attachment")) {
        add(token.text);
      }
    }
  } catch (const QueryError&) {
    words.clear();
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find(' ', start);
      if (end == std::string_view::npos) end = text.size();
      std::string word(text.substr(start, end - start));
      for (char& c : word) {
        // Replaced rather than removed, so that a"b gives "a b" and not "ab"; those at either end
        // are trimmed off below. An open phrase like "quarterly rep is highlighted as two separate
        // words.
        if (c == '"' || c == '(' || c == ')') c = ' ';
      }
      while (!word.empty() && word.back() == ' ') word.pop_back();
      while (!word.empty() && word.front() == ' ') word.erase(word.begin());
      const std::string lower = LowerAscii(word);
      if (lower != "and" && lower != "or" && lower != "not") add(word);
      start = end + 1;
    }
  }
  return words;
}

Xapian::Query ParseQuery(std::string_view text, const QueryOptions& options) {
  // Declared before the Builder, which refers to it while it reports errors.
  Lexer lexer(text);
  Builder builder(lexer, lexer.Tokens(), options);
  return builder.Build();
}

}  // namespace ostrel::index
