// Fortran-style FORMAT engine (see format.h for the rules).
//
// A format text is parsed once into a flat program of operations: literals,
// data descriptors (with their repeat count), positioning, mode switches and
// group brackets that carry the index of their partner. One walker runs the
// program for output and for input; the two differ only in what a data
// descriptor, a literal, a position move and a record end do.
#include "platform/format.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zix::platform {

// Turns values into text records and text records back into values, driven either by a format text
// or by the list-directed rules. A format goes through compile, which looks in this shared cache
// under its lock and runs Parser on a miss; execute then walks the program with an OutSink or an
// InSink. The sinks hold the position in the item list and in the current record, and more() has
// to be called before data(), because it is what steps over used-up items. List-directed calls
// bypass the program but share the number editors and readers. Status 0 means success.
FormatCache fmtcache;

// ---- items --------------------------------------------------------------------

FVal FVal::array(Kind kind, bool single, const void* data, std::size_t n, unsigned char elem) {
    // The value keeps a pointer and a length, not a copy, so the caller's array has to outlive the
    // FVal. The elem tag records the real element type behind the untyped pointer: 0 int, 1 float,
    // 2 double, 3 string, 4 Word. The accessors below test it before they cast, so a tag that
    // disagrees with the pointer would read memory as the wrong type.
    FVal f;
    f.kind_ = kind;
    f.single_ = single;
    f.array_ = true;
    f.p_ = data;
    f.n_ = n;
    f.elem_ = elem;
    return f;
}
FVal FVal::ints(std::span<const int> v) { return array(Kind::Int, false, v.data(), v.size(), 0); }
// Real arrays of both precisions share one kind. The single flag tells them apart for
// list-directed output, where it selects 9 or 17 digits.
FVal FVal::reals(std::span<const float> v) { return array(Kind::Real, true, v.data(), v.size(), 1); }
FVal FVal::doubles(std::span<const double> v) { return array(Kind::Real, false, v.data(), v.size(), 2); }
FVal FVal::texts(std::span<const std::string> v) { return array(Kind::Text, false, v.data(), v.size(), 3); }
FVal FVal::words(std::span<const Word> v) { return array(Kind::Cell, false, v.data(), v.size(), 4); }

long long FVal::intAt(std::size_t k) const {
    // A lone cell keeps its 32 bits in the wider i_, so they are cut to 32 bits and given their
    // sign back: 4294967295 comes out as -1. Other scalar kinds return i_ unchanged.
    if (!array_) return kind_ == Kind::Cell ? static_cast<int32_t>(static_cast<uint32_t>(i_)) : i_;
    if (elem_ == 0) return static_cast<const int*>(p_)[k];
    if (elem_ == 4) return static_cast<const Word*>(p_)[k].i();
    // An element type that has no integer reading gives 0 instead of a wrong cast. The sinks' kind
    // checks come first, so a mismatch normally shows up as stars and not as this zero.
    return 0;
}
double FVal::realAt(std::size_t k) const {
    // The same cell bits are read here as a real, where intAt reads them as an integer. The edit
    // descriptor, not the cell, decides which view is used.
    if (!array_) return kind_ == Kind::Cell ? static_cast<double>(cellAt(0).r()) : d_;
    if (elem_ == 1) return static_cast<const float*>(p_)[k];
    if (elem_ == 2) return static_cast<const double*>(p_)[k];
    if (elem_ == 4) return static_cast<const Word*>(p_)[k].r();
    return 0.0;
}
std::string_view FVal::textAt(std::size_t k) const {
    // A single character is returned as a view of c_ inside this object, so the view must not be
    // kept longer than the FVal itself.
    if (!array_) return charText_ ? std::string_view(&c_, 1) : s_;
    if (elem_ == 3) return static_cast<const std::string*>(p_)[k];
    return {};
}
Word FVal::cellAt(std::size_t k) const {
    if (!array_) return Word{static_cast<uint32_t>(i_)};
    if (elem_ == 4) return static_cast<const Word*>(p_)[k];
    return Word{};
}

// ---- the parsed program -----------------------------------------------------

struct FmtOp {
    // Beg and End are the brackets of a group. The outermost pair is stored too, as the first and
    // last operation, so a program's first real operation has index 1.
    enum K : unsigned char { Lit, Data, X, T, TL, TR, Slash, Colon, Scale, BN, BZ, SP, SS, S, Beg, End };
    K k = Lit;
    char code = 0;  // data descriptor letter: I F E D G A L
    // Scale is the one operation whose count may be negative: -2P is stored as -2.
    int rep = 1;    // repeat count (data, slash, group) or the count of X/T/TL/TR/P
    int w = -1;     // width, -1 when absent
    int d = -1;     // digits after the point / minimum digits, -1 when absent
    int e = -1;     // exponent digits, -1 when absent
    std::size_t jump = 0;  // Beg: index of its End; End: index of its Beg
    std::string text;      // literal text
};

// Once compile has put a program in the cache it is shared as const between callers. Everything
// that changes during a run therefore lives in execute and in the sink, not here.
struct FmtProgram {
    std::vector<FmtOp> ops;
    std::size_t revert = 1;       // where the format restarts when items remain
    bool revertHasData = false;   // a data descriptor lies between revert and the end
};

namespace {

// The largest width, count or position a format may give: a field wider
// than any record can only come from a damaged format, and would make the
// reader build a field of that size.
constexpr long long kLargestFormatNumber = 99999;
}  // namespace

namespace {

bool isDataLetter(char c) {
    return c == 'I' || c == 'F' || c == 'E' || c == 'D' || c == 'G' || c == 'A' || c == 'L';
}

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // Parses the whole text by recursive descent: list reads items until a ')', item picks the
    // descriptor, and group calls list again. On failure it returns false with a reason in why,
    // and p may be left half filled, so the caller has to discard it.
    bool parse(FmtProgram& p, std::string& why) {
        if (peek() != '(') return fail(why, "format must begin with '('");
        ++i_;
        FmtOp beg;
        beg.k = FmtOp::Beg;
        p.ops.push_back(beg);
        if (!list(p, 1, why)) return false;
        if (peek() != ')') return fail(why, "missing ')'");
        ++i_;
        FmtOp end;
        end.k = FmtOp::End;
        // A jump of 0 marks the closing bracket of the whole format. Inner groups start at index 1
        // or later, so their End operations can't carry that value, and execute tells the two
        // cases apart by it.
        end.jump = 0;
        p.ops.push_back(end);
        p.ops[0].jump = p.ops.size() - 1;
        if (peek() != 0) return fail(why, "text after the closing ')'");
        // This runs before the program is accepted, so that execute can follow group counts
        // without keeping a step limit of its own.
        if (!boundedRepeats(p)) return fail(why, "repeat counts too large");
        // When items remain at the end, the format restarts at the last group directly inside the
        // outer brackets, or at its first operation if there is none. In "(I5,2(F8.2))" the
        // operations are Beg, I, Beg, F, End, End, so revert is 2 and later records use F8.2
        // alone, with the count 2 applied again.
        p.revert = lastTopGroup_ ? lastTopGroup_ : 1;
        // Notes whether a restart could use up an item. If the restarted part had no data
        // descriptor, execute would go round forever with the same items left.
        for (std::size_t k = p.revert; k < p.ops.size(); ++k)
            if (p.ops[k].k == FmtOp::Data) p.revertHasData = true;
        return true;
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
    // Zero means that no inner group was seen, which is unambiguous because index 0 belongs to the
    // outermost bracket.
    std::size_t lastTopGroup_ = 0;
    std::string err_;

    // Whether one pass through the format, its groups repeated as their
    // counts say, takes a bounded number of steps: nested repeat counts
    // multiply, and a nest of groups that hold nothing to read or write
    // would otherwise run for hours.
    static bool boundedRepeats(const FmtProgram& p) {
        constexpr double kMostSteps = 1.0e6;
        // A stack of how many times the current nesting level runs. For "(1000(1000(X)))" the
        // steps add up as 1, then 1000, then 1000000, which passes the limit, so the format is
        // refused. Doubles are used because the product of nested counts could overflow an
        // integer.
        std::vector<double> times{1.0};
        double steps = 0.0;
        for (std::size_t k = 1; k + 1 < p.ops.size(); ++k) {
            const FmtOp& op = p.ops[k];
            steps += times.back();
            if (op.k == FmtOp::Beg) times.push_back(times.back() * op.rep);
            if (op.k == FmtOp::End) times.pop_back();
            if (steps > kMostSteps) return false;
        }
        return true;
    }

    bool fail(std::string& why, const char* msg) {
        // The column counts from 1 and is the place where parsing stopped, which can lie a little
        // after the start of the faulty descriptor.
        why = msg;
        why += " at column ";
        why += std::to_string(i_ + 1);
        return false;
    }
    // Next significant character (blanks skipped), upper case; 0 at the end.
    char peek() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
        if (i_ >= s_.size()) return 0;
        char c = s_[i_];
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    bool number(int& v) {
        // Digits are fetched through peek, so blanks inside a number are skipped and "1 2" reads
        // as 12. The limit is tested after each digit, which keeps n small however long the digit
        // string is. On failure v is left unchanged.
        if (!digit(peek())) return false;
        long long n = 0;
        while (digit(peek())) {
            n = n * 10 + (s_[i_] - '0');
            if (n > kLargestFormatNumber) return false;
            ++i_;
        }
        v = static_cast<int>(n);
        return true;
    }

    bool list(FmtProgram& p, int depth, std::string& why) {
        // Nesting is handled by recursion, so this limit also bounds the depth of the call stack.
        // The outermost list counts as depth 1.
        if (depth > 64) return fail(why, "groups nested too deeply");
        for (;;) {
            char c = peek();
            if (c == ')') return true;
            if (c == 0) return fail(why, "missing ')'");
            // Commas are skipped wherever they stand between items. They are therefore optional,
            // and several in a row mean the same as one.
            if (c == ',') {
                ++i_;
                continue;
            }
            if (!item(p, depth, why)) return false;
        }
    }

    bool literal(FmtProgram& p, int rep, std::string& why) {
        // Inside a literal the characters are taken straight from the text and not through peek,
        // which would drop blanks and change lower case to upper case.
        char q = s_[i_++];
        std::string t;
        for (;;) {
            if (i_ >= s_.size()) return fail(why, "unterminated literal");
            char c = s_[i_++];
            if (c == q) {
                // A doubled delimiter stands for one such character, so 'it''s' gives it's. A
                // single one ends the literal.
                if (i_ < s_.size() && s_[i_] == q) {
                    t.push_back(q);
                    ++i_;
                    continue;
                }
                break;
            }
            t.push_back(c);
        }
        FmtOp op;
        op.k = FmtOp::Lit;
        // The repeat count is worked out here, so 3'-' becomes one literal of three dashes and
        // execute has no count to handle for Lit.
        for (int r = 0; r < rep; ++r) op.text += t;
        p.ops.push_back(std::move(op));
        return true;
    }

    bool group(FmtProgram& p, int rep, int depth, std::string& why) {
        ++i_;  // '('
        // The index is remembered because the operations vector grows while the inner list is
        // parsed. A reference to the Beg operation could be left dangling by that growth.
        std::size_t b = p.ops.size();
        FmtOp beg;
        beg.k = FmtOp::Beg;
        beg.rep = rep;
        p.ops.push_back(beg);
        if (!list(p, depth + 1, why)) return false;
        ++i_;  // ')'
        FmtOp end;
        end.k = FmtOp::End;
        end.jump = b;
        p.ops.push_back(end);
        p.ops[b].jump = p.ops.size() - 1;
        // Top-level groups are finished from left to right, so after parsing this holds the last
        // of them. Deeper groups don't change the restart point.
        if (depth == 1) lastTopGroup_ = b;
        return true;
    }

    bool data(FmtProgram& p, char code, int rep, std::string& why) {
        ++i_;  // the letter
        FmtOp op;
        op.k = FmtOp::Data;
        op.code = code;
        op.rep = rep;
        if (digit(peek()) && !number(op.w)) return fail(why, "width too large");
        // The number after the point means digits after the decimal point for reals and the
        // minimum number of digits for I, as in I6.4. Both are kept in d.
        if (peek() == '.') {
            ++i_;
            if (!number(op.d)) return fail(why, "digits expected after '.'");
        }
        // An E after w.d is ambiguous. In E10.3E2 it gives the exponent two digits, while in
        // E10.3E12.4 the following number is read as an exponent width as well, so a comma is
        // needed there. With no digit after it, the letter is put back to start the next
        // descriptor.
        if ((code == 'E' || code == 'D' || code == 'G') && op.d >= 0 && peek() == 'E') {
            std::size_t save = i_;
            ++i_;
            if (!digit(peek())) {
                i_ = save;  // an E descriptor follows without a comma
            } else if (!number(op.e) || op.e == 0) {
                return fail(why, "bad exponent width");
            }
        }
        switch (code) {
            case 'I':
                if (op.w < 0) return fail(why, "I needs a width");
                break;
            case 'F':
                if (op.w < 0 || op.d < 0) return fail(why, "F needs w.d");
                break;
            case 'E':
            case 'D':
                if (op.w <= 0 || op.d < 0) return fail(why, "E and D need w.d");
                break;
            case 'G':
                if (op.w <= 0) return fail(why, "G needs a width");
                break;
            case 'L':
                if (op.w <= 0) return fail(why, "L needs a width");
                break;
            case 'A':
                if (op.w == 0) return fail(why, "A width must be positive");
                break;
        }
        if (op.d >= 0 && (code == 'A' || code == 'L')) return fail(why, "A and L take no '.d'");
        p.ops.push_back(op);
        return true;
    }

    void simple(FmtProgram& p, FmtOp::K k, int n = 1) {
        FmtOp op;
        op.k = k;
        op.rep = n;
        p.ops.push_back(op);
    }

    bool item(FmtProgram& p, int depth, std::string& why) {
        char c = peek();
        bool haveNum = false, negative = false, signed_ = false;
        int n = 1;
        // A sign is read before the descriptor is known, because P comes after its number. It is
        // rejected further down if anything other than P follows.
        if (c == '+' || c == '-') {
            signed_ = true;
            negative = c == '-';
            ++i_;
            if (!number(n)) return fail(why, "number expected after sign");
            haveNum = true;
        } else if (digit(c)) {
            if (!number(n)) return fail(why, "number too large");
            haveNum = true;
        }
        c = peek();
        if (haveNum) {
            if (c == 'P') {
                ++i_;
                simple(p, FmtOp::Scale, negative ? -n : n);
                return true;
            }
            if (signed_) return fail(why, "a sign is allowed only before P");
            if (c == 'H') {
                ++i_;
                // The n characters after H are taken as they stand, including blanks, quotes and
                // brackets. The count has to be checked against the text first, since there is no
                // closing mark to look for.
                if (n <= 0 || i_ + static_cast<std::size_t>(n) > s_.size())
                    return fail(why, "Hollerith literal runs past the end");
                FmtOp op;
                op.k = FmtOp::Lit;
                op.text = std::string(s_.substr(i_, static_cast<std::size_t>(n)));
                i_ += static_cast<std::size_t>(n);
                p.ops.push_back(std::move(op));
                return true;
            }
            // This test comes after P and H, because 0P is valid and resets the scale factor,
            // whereas a repeat count of 0 is refused.
            if (n <= 0) return fail(why, "repeat count must be positive");
            if (c == 'X') {
                ++i_;
                simple(p, FmtOp::X, n);
                return true;
            }
            if (c == '(') return group(p, n, depth, why);
            if (c == '/') {
                ++i_;
                simple(p, FmtOp::Slash, n);
                return true;
            }
            if (c == '\'' || c == '"') return literal(p, n, why);
            if (isDataLetter(c)) return data(p, c, n, why);
            return fail(why, "descriptor expected after a number");
        }
        switch (c) {
            case '(':
                return group(p, 1, depth, why);
            case '\'':
            case '"':
                return literal(p, 1, why);
            case '/':
                ++i_;
                simple(p, FmtOp::Slash);
                return true;
            case ':':
                ++i_;
                simple(p, FmtOp::Colon);
                return true;
            case 'X':
                ++i_;
                simple(p, FmtOp::X, 1);
                return true;
            case 'T': {
                ++i_;
                char c2 = peek();
                FmtOp::K k = FmtOp::T;
                // After T the next letter decides between an absolute position and a relative
                // move. TL0 and TR0 are accepted and move nothing, but T counts columns from 1, so
                // T0 is an error.
                if (c2 == 'L' || c2 == 'R') {
                    k = c2 == 'L' ? FmtOp::TL : FmtOp::TR;
                    ++i_;
                }
                int m = 0;
                if (!number(m)) return fail(why, "T, TL and TR need a count");
                if (k == FmtOp::T && m < 1) return fail(why, "T needs a position from 1");
                simple(p, k, m);
                return true;
            }
            case 'B': {
                ++i_;
                char c2 = peek();
                if (c2 != 'N' && c2 != 'Z') return fail(why, "BN or BZ expected");
                ++i_;
                simple(p, c2 == 'N' ? FmtOp::BN : FmtOp::BZ);
                return true;
            }
            case 'S': {
                ++i_;
                char c2 = peek();
                if (c2 == 'P' || c2 == 'S') {
                    ++i_;
                    simple(p, c2 == 'P' ? FmtOp::SP : FmtOp::SS);
                } else {
                    simple(p, FmtOp::S);
                }
                return true;
            }
            default:
                if (isDataLetter(c)) return data(p, c, 1, why);
                return fail(why, "unknown edit descriptor");
        }
    }
};

std::shared_ptr<const FmtProgram> compile(std::string_view fmt, std::string* why) {
    {
        // The lock is held for the lookup and released before parsing, so a long format doesn't
        // hold up other threads. Two threads may then parse the same text at once; emplace keeps
        // the first entry, and each caller still gets an equal program.
        std::lock_guard<std::mutex> g(fmtcache.lock);
        auto it = fmtcache.byText.find(fmt);
        if (it != fmtcache.byText.end()) return it->second;
    }
    auto prog = std::make_shared<FmtProgram>();
    std::string reason;
    Parser ps(fmt);
    // A failed format is not stored, so each use of a bad text parses it again and produces its
    // reason anew.
    if (!ps.parse(*prog, reason)) {
        if (why) *why = reason;
        return nullptr;
    }
    std::lock_guard<std::mutex> g(fmtcache.lock);
    // Keep the cache bounded: formats built at run time must not make it grow
    // without end.
    if (fmtcache.byText.size() > 20000) fmtcache.byText.clear();
    // Emptying the map doesn't disturb a run in progress, because callers hold the program through
    // their own shared pointer.
    fmtcache.byText.emplace(std::string(fmt), prog);
    return prog;
}

// ---- number editing (output) ------------------------------------------------

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 1), '*'); }

std::string rightAligned(const std::string& s, int w) {
    // Width 0 or less returns the text as it is. A text wider than its field is replaced by w
    // stars and is not cut, so a shortened number can't be mistaken for a real one.
    if (w <= 0) return s;
    if (static_cast<int>(s.size()) > w) return stars(w);
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

std::string printfStr(const char* fmt, int prec, double a) {
    // The first call only measures the text and the second writes it. The string gets one extra
    // byte for the terminating zero, which is removed again afterwards. The format has to take a
    // precision and then a double, in that order.
    int len = std::snprintf(nullptr, 0, fmt, prec, a);
    std::string s(static_cast<std::size_t>(len) + 1, '\0');
    std::snprintf(s.data(), s.size(), fmt, prec, a);
    s.resize(static_cast<std::size_t>(len));
    return s;
}

// Splits "d.ddde+xx" into its digits and its exponent.
void splitE(const std::string& s, std::string& digits, int& ex) {
    // The text must contain an 'e', as the output of %e does for finite values. "1.250e+01" gives
    // the digits 1250 and the exponent 1.
    std::size_t epos = s.find('e');
    digits.clear();
    for (std::size_t k = 0; k < epos; ++k)
        if (s[k] != '.') digits.push_back(s[k]);
    ex = std::atoi(s.c_str() + epos + 1);
}

// round(a * 10^p) for finite a >= 0, as a decimal integer without leading zeros.
std::string scaledInt(double a, int p) {
    // Rounding is left to printf, which works on the exact binary value; multiplying by a power of
    // ten first would add an error of its own. With a = 0.046 and p = 2 the text is "0.05", and
    // removing the point and the leading zeros gives 5.
    if (a == 0.0) return "0";
    std::string s;
    if (p >= 0) {
        s = printfStr("%.*f", p, a);
        s.erase(std::remove(s.begin(), s.end(), '.'), s.end());
    } else {
        std::string digits;
        int e0 = 0;
        splitE(printfStr("%.*e", 30, a), digits, e0);
        // This is how many digits stay in front of the rounding place. For 1234 and p = -2 the
        // exponent is 3, so 3 + 1 - 2 = 2 digits are kept, giving 12. A negative count means the
        // value is below a tenth of one unit and rounds to 0.
        int ndig = e0 + 1 + p;
        if (ndig < 0) return "0";
        if (ndig == 0) {
            // No digit is kept, so the result is 0 or 1 depending on whether the value is above
            // one half of a unit. With p = -2, 60 gives 1 while exactly 50 gives 0.
            bool up = digits[0] > '5' ||
                      (digits[0] == '5' && digits.find_first_not_of('0', 1) != std::string::npos);
            return up ? "1" : "0";
        }
        int e1 = 0;
        splitE(printfStr("%.*e", ndig - 1, a), s, e1);
        // Rounding can carry into a new leading digit. For 996 and p = -1, two digits print as
        // 1.0e+03, so the digits are 10 while the exponent rose from 2 to 3; the added zero makes
        // the correct 100.
        if (e1 > e0) s.push_back('0');
    }
    std::size_t nz = s.find_first_not_of('0');
    return nz == std::string::npos ? "0" : s.substr(nz);
}

std::string infNan(double v, int w, bool plus) {
    // The name is chosen by width: the long form needs 8 columns, or 9 with a sign, and the short
    // form needs 3 or 4. Width 0 takes the long form, and a field too narrow for the short form is
    // filled with stars. NaN carries no sign.
    if (w > 0 && w < 3) return stars(w);
    if (std::isnan(v)) return rightAligned("NaN", w);
    bool neg = std::signbit(v);
    std::string s;
    if (neg || plus) {
        const char* sg = neg ? "-" : "+";
        s = (w == 0 || w >= 9) ? std::string(sg) + "Infinity" : (w >= 4 ? std::string(sg) + "Inf" : "");
    } else {
        s = (w == 0 || w >= 8) ? "Infinity" : "Inf";
    }
    if (s.empty()) return stars(w);
    return rightAligned(s, w);
}

std::string editI(long long v, int w, int m, bool plus) {
    // The absolute value is formed in unsigned arithmetic, because negating the smallest long long
    // would overflow.
    unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    std::string digits = std::to_string(u);
    if (m >= 0) {
        // With a minimum of 0 digits the value 0 has no digits at all, so I5.0 prints five blanks.
        // Otherwise zeros are added in front up to m digits: -42 under I6.4 becomes " -0042".
        if (m == 0 && v == 0) digits.clear();
        else if (static_cast<int>(digits.size()) < m)
            digits.insert(0, static_cast<std::size_t>(m) - digits.size(), '0');
    }
    std::string s = (v < 0 ? "-" : (plus ? "+" : "")) + digits;
    if (w == 0) return s.empty() ? std::string(" ") : s;
    return rightAligned(s, w);
}

std::string editF(double v, int w, int d, int k, bool plus) {
    if (!std::isfinite(v)) return infNan(v, w, plus);
    bool neg = std::signbit(v);
    // The scale factor multiplies the printed value by 10^k. With 2P and F6.1, the value 0.5 is
    // scaled by 10^3 to 500, and with one decimal that prints as 50.0.
    std::string n = scaledInt(std::fabs(v), d + k);
    // Zeros are added until there is at least one digit before the point, so that the two cuts
    // below stay inside the string. For 0.05 with d = 2 the text "5" becomes "005".
    if (static_cast<int>(n.size()) <= d) n.insert(0, static_cast<std::size_t>(d) + 1 - n.size(), '0');
    std::string ip = n.substr(0, n.size() - static_cast<std::size_t>(d));
    std::string fp = n.substr(n.size() - static_cast<std::size_t>(d));
    std::string sg = neg ? "-" : (plus ? "+" : "");
    std::string s = sg + ip + "." + fp;
    bool dropZero = ip == "0" && d > 0;
    if (w == 0) return dropZero ? sg + "." + fp : s;
    // The zero before the point is given up only when the field would otherwise overflow. In F4.2,
    // -0.50 needs five columns and is written as -.50. Width 0 asks for the shortest form and
    // leaves the zero out at once.
    if (static_cast<int>(s.size()) > w && dropZero) s = sg + "." + fp;
    return rightAligned(s, w);
}

// Ew.dEe / Dw.dEe with scale factor k; e <= 0 means the default exponent.
std::string editE(double v, int w, int d, int e, int k, bool plus, char letter) {
    if (!std::isfinite(v)) return infNan(v, w, plus);
    // Outside this range there would be no significant digits left or more places before the point
    // than there are digits. Holding to -d < k < d + 2 also keeps nsig at 1 or more and the substr
    // cuts below valid.
    if (k <= -d || k >= d + 2) return stars(w);
    // The scale factor moves the point and the exponent together, so the value is unchanged. For
    // 250 with d = 3, k = 0 gives 0.250E+03, k = 1 gives 2.500E+02 with one digit more, and k = -1
    // gives 0.025E+04 with one digit less.
    int nsig = k <= 0 ? d + k : d + 1;
    double a = std::fabs(v);
    std::string digits;
    int expo = 0;
    if (a == 0.0) {
        // Zero has no exponent to take apart, so its digits are filled in directly and the
        // exponent stays 0 whatever the scale factor is.
        digits.assign(static_cast<std::size_t>(nsig), '0');
    } else {
        int x = 0;
        splitE(printfStr("%.*e", nsig - 1, a), digits, x);
        expo = x + 1 - k;
    }
    std::string m;
    if (k <= 0) m = "0." + std::string(static_cast<std::size_t>(-k), '0') + digits;
    else m = digits.substr(0, static_cast<std::size_t>(k)) + "." + digits.substr(static_cast<std::size_t>(k));
    int ae = expo < 0 ? -expo : expo;
    std::string es = std::to_string(ae);
    std::string ex;
    char esg = expo < 0 ? '-' : '+';
    if (e <= 0) {
        // Without an explicit exponent width the exponent part takes four columns: a letter, a
        // sign and two digits. For three digits the letter is dropped, as in +100, so that the
        // width stays the same.
        if (ae <= 99) ex = std::string(1, letter) + esg + (ae < 10 ? "0" : "") + es;
        else if (ae <= 999) ex = std::string(1, esg) + es;
        else return stars(w);
    } else {
        if (static_cast<int>(es.size()) > e) return stars(w);
        ex = std::string(1, letter) + esg + std::string(static_cast<std::size_t>(e) - es.size(), '0') + es;
    }
    std::string sg = std::signbit(v) ? "-" : (plus ? "+" : "");
    std::string s = sg + m + ex;
    if (static_cast<int>(s.size()) > w && m.size() > 1 && m[0] == '0' && m[1] == '.') s = sg + m.substr(1) + ex;
    return rightAligned(s, w);
}

std::string editG(double v, int w, int d, int e, int k, bool plus) {
    if (!std::isfinite(v)) return infNan(v, w, plus);
    if (d <= 0) return editE(v, w, d < 0 ? 0 : d, e, k, plus, 'E');
    // The fixed form leaves as many blanks on the right as the exponent would have taken, so that
    // mantissas line up in a column of mixed forms.
    int n = e > 0 ? e + 2 : 4;
    double a = std::fabs(v);
    int decimals = -1;
    if (a == 0.0) {
        decimals = d - 1;
    } else {
        std::string digits;
        int x = 0;
        splitE(printfStr("%.*e", d - 1, a), digits, x);
        int nexp = x + 1;
        // The choice is made on the value after rounding to d digits. With d = 3, 12.5 has two
        // digits before the point and gets one decimal, while 999.7 rounds to 1.00e+03, needs four
        // and goes to the E form. Values that round to 0.1 or more, but below 1, get all d
        // decimals.
        if (nexp >= 0 && nexp <= d) decimals = d - nexp;
    }
    if (decimals < 0) return editE(v, w, d, e, k, plus, 'E');
    if (w - n <= 0) return stars(w);
    // The scale factor is passed as 0 because it would change the printed value in the fixed form.
    // It applies when the value goes to editE.
    std::string f = editF(v, w - n, decimals, 0, plus);
    // If the number overflowed its narrower part, the whole field is filled, not just the columns
    // left of the blanks.
    if (f[0] == '*') return stars(w);
    return f + std::string(static_cast<std::size_t>(n), ' ');
}

std::string editA(std::string_view t, int w) {
    if (w < 0) return std::string(t);
    // Text behaves differently from numbers: too long a text is cut to its leftmost w characters,
    // so "hello" under A3 gives "hel", and a short one is moved to the right edge.
    if (static_cast<int>(t.size()) >= w) return std::string(t.substr(0, static_cast<std::size_t>(w)));
    return std::string(static_cast<std::size_t>(w) - t.size(), ' ') + std::string(t);
}

std::string editL(bool b, int w) { return std::string(static_cast<std::size_t>(w - 1), ' ') + (b ? "T" : "F"); }

// ---- the walker ---------------------------------------------------------------

struct Modes {
    // These settings start afresh with each call of execute and last until another descriptor
    // changes them. A restart of the format for further items doesn't reset them. The scale factor
    // is used in both directions, bz when reading and plus when writing.
    int scale = 0;
    bool bz = false;
    bool plus = false;
};

template <class Sink>
int execute(const FmtProgram& p, Sink& sk) {
    struct Loop {
        std::size_t beg;
        int left;
    };
    // One entry for each open inner group, with the number of passes left including the current
    // one. The outermost bracket has no entry because pc starts after it.
    std::vector<Loop> loops;
    Modes md;
    std::size_t pc = 1;
    for (;;) {
        const FmtOp& op = p.ops[pc];
        switch (op.k) {
            case FmtOp::Lit:
                sk.literal(op.text);
                ++pc;
                break;
            case FmtOp::Data:
                for (int r = 0; r < op.rep; ++r) {
                    // The run ends at the first data descriptor that finds no item, after literals
                    // before it have been handled. With two items, "(3(I3,','))" therefore writes
                    // the second comma too, giving "  1,  2,".
                    if (!sk.more()) return sk.finish();
                    int st = sk.data(op, md);
                    if (st != 0) return st;
                }
                ++pc;
                break;
            case FmtOp::X:
            case FmtOp::TR:
                sk.move(static_cast<long>(op.rep), false);
                ++pc;
                break;
            case FmtOp::TL:
                sk.move(-static_cast<long>(op.rep), false);
                ++pc;
                break;
            case FmtOp::T:
                // T counts columns from 1 and the sinks count from 0.
                sk.move(static_cast<long>(op.rep) - 1, true);
                ++pc;
                break;
            case FmtOp::Slash:
                for (int r = 0; r < op.rep; ++r) {
                    int st = sk.newRecord();
                    if (st != 0) return st;
                }
                ++pc;
                break;
            case FmtOp::Colon:
                // A colon ends the run early when the items are used up, before the literals that
                // follow it. "(3(I3,:,','))" with two items gives "  1,  2" without the last
                // comma.
                if (!sk.more()) return sk.finish();
                ++pc;
                break;
            case FmtOp::Scale:
                md.scale = op.rep;
                ++pc;
                break;
            case FmtOp::BN:
            case FmtOp::BZ:
                md.bz = op.k == FmtOp::BZ;
                ++pc;
                break;
            case FmtOp::SP:
            case FmtOp::SS:
            case FmtOp::S:
                md.plus = op.k == FmtOp::SP;
                ++pc;
                break;
            case FmtOp::Beg:
                loops.push_back({pc, op.rep});
                ++pc;
                break;
            case FmtOp::End:
                if (op.jump == 0) {  // the closing parenthesis of the format
                    if (!sk.more()) return sk.finish();
                    if (!p.revertHasData) {  // nothing could ever take the items left
                        // Finishing first keeps the record built so far, so the caller gets the
                        // output together with the error status.
                        sk.finish();
                        return ioNoItem;
                    }
                    int st = sk.newRecord();
                    if (st != 0) return st;
                    // Restarting lands on the group's Beg operation, which pushes its loop entry
                    // and its full count again. Entries from the previous pass must not remain.
                    loops.clear();
                    pc = p.revert;
                } else if (--loops.back().left > 0) {
                    pc = loops.back().beg + 1;
                } else {
                    loops.pop_back();
                    ++pc;
                }
                break;
        }
    }
}

// Output: builds the records.
class OutSink {
public:
    OutSink(std::span<const FVal> items, std::vector<std::string>& recs) : items_(items), recs_(recs) {}

    bool more() {
        // Moves past finished items and past arrays of length zero, using a loop because several
        // empty ones may follow each other. data() takes items_[idx_] without a check and relies
        // on this having returned true.
        while (idx_ < items_.size() && el_ >= items_[idx_].count()) {
            ++idx_;
            el_ = 0;
        }
        return idx_ < items_.size();
    }
    void literal(const std::string& t) { put(t); }
    void move(long n, bool absolute) {
        long p = absolute ? n : static_cast<long>(pos_) + n;
        // Moving changes only the position and stops at the left edge. The record isn't extended
        // until something is written, so a trailing 5X adds no blanks to the line.
        pos_ = static_cast<std::size_t>(p < 0 ? 0 : p);
    }
    int newRecord() {
        recs_.push_back(std::move(rec_));
        // The string was moved from, so its content is unspecified until it is cleared.
        rec_.clear();
        pos_ = 0;
        return 0;
    }
    int finish() {
        // The last record is added even when it is empty, so a run that reaches finish gives at
        // least one record.
        newRecord();
        return err_;
    }
    int data(const FmtOp& op, const Modes& md) {
        const FVal& v = items_[idx_];
        std::size_t k = el_++;
        put(edit(op, md, v, k));
        return 0;
    }

private:
    std::span<const FVal> items_;
    std::vector<std::string>& recs_;
    std::size_t idx_ = 0, el_ = 0;
    std::string rec_;
    std::size_t pos_ = 0;
    int err_ = 0;

    void put(std::string_view t) {
        // Extends the record with blanks up to the end of the new text, which also fills a gap
        // left by X or T. The text then overwrites what is there: "('abcd',TL2,'X')" gives abXd.
        if (pos_ + t.size() > rec_.size()) rec_.resize(pos_ + t.size(), ' ');
        if (pos_ > rec_.size()) rec_.resize(pos_, ' ');
        rec_.replace(pos_, t.size(), t);
        pos_ += t.size();
    }
    std::string mismatch(int w) {
        // A value of the wrong kind doesn't stop the output. Its field is filled with stars, the
        // remaining items are still written, and finish reports the first error.
        if (err_ == 0) err_ = ioBadData;
        return stars(w > 0 ? w : 1);
    }
    std::string edit(const FmtOp& op, const Modes& md, const FVal& v, std::size_t k) {
        using K = FVal::Kind;
        K kind = v.kind();
        // A cell carries no type of its own, so it counts as numeric here and is also accepted by
        // I, A and L. Integers may go through F, E and D and are converted to double first.
        bool numeric = kind == K::Int || kind == K::Real || kind == K::Cell;
        switch (op.code) {
            case 'I':
                if (kind == K::Int || kind == K::Cell) return editI(v.intAt(k), op.w, op.d, md.plus);
                return mismatch(op.w);
            case 'F':
            case 'E':
            case 'D': {
                if (!numeric) return mismatch(op.w);
                double x = kind == K::Int ? static_cast<double>(v.intAt(k)) : v.realAt(k);
                if (op.code == 'F') return editF(x, op.w, op.d, md.scale, md.plus);
                return editE(x, op.w, op.d, op.e, md.scale, md.plus, op.code);
            }
            case 'G':
                // G follows the kind of the value: integers, texts and logicals use the I, A and L
                // rules with the width alone. A cell falls through to the real form.
                if (kind == K::Int) return editI(v.intAt(k), op.w, -1, md.plus);
                if (kind == K::Text) return editA(v.textAt(k), op.w);
                if (kind == K::Logical) return editL(v.intAt(k) != 0, op.w);
                return editG(v.realAt(k), op.w, op.d, op.e, md.scale, md.plus);
            case 'A':
                if (kind == K::Text) return editA(v.textAt(k), op.w);
                if (kind == K::Cell) return editA(v.cellAt(k).text(), op.w);
                return mismatch(op.w > 0 ? op.w : 1);
            case 'L':
                if (kind == K::Logical || kind == K::Int || kind == K::Cell) return editL(v.intAt(k) != 0, op.w);
                return mismatch(op.w);
        }
        return mismatch(op.w);
    }
};

// ---- number reading (input) -------------------------------------------------

// The field with its blanks treated as the BN/BZ mode says.
std::string squeeze(std::string_view f, bool bz) {
    std::string s;
    bool leading = true;
    for (char c : f) {
        // Blanks are dropped in BN mode. In BZ mode those after the first other character become
        // zeros, so "1 2 " reads as 12 or as 1020. Leading blanks count for nothing in both modes.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0') {
            if (bz && !leading) s.push_back('0');
            continue;
        }
        leading = false;
        s.push_back(c);
    }
    return s;
}

int readInt(std::string_view f, bool bz, long long& out) {
    std::string s = squeeze(f, bz);
    out = 0;
    // An empty or blank field is a valid zero, which is also what a field beyond the end of a
    // short record gives.
    if (s.empty()) return 0;
    std::size_t i = 0;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        ++i;
    }
    if (i >= s.size()) return 0;  // a lone sign reads as zero
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return ioBadData;
        // The test comes before the multiplication and leaves room for a further digit of 9, so
        // the next step can't overflow.
        if (v > (LLONG_MAX - 9) / 10) return ioBadData;
        v = v * 10 + (s[i] - '0');
    }
    out = neg ? -v : v;
    return 0;
}

// Reads a real field; text holds a normalized form for strtod/strtof.
int readReal(std::string_view f, int d, int scale, bool bz, std::string& text) {
    std::string s = squeeze(f, bz);
    // The value is handed back as text, so that the caller can convert it directly to the
    // precision of its target. Going through double for a float target could round twice.
    text = "0";
    if (s.empty()) return 0;
    std::size_t i = 0;
    std::string sign;
    if (s[i] == '+' || s[i] == '-') {
        if (s[i] == '-') sign = "-";
        ++i;
    }
    std::string mant;
    bool point = false;
    int fracDigits = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            mant.push_back(c);
            if (point) ++fracDigits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    long long ex = 0;
    bool hasExp = false;
    if (i < s.size()) {
        char c = s[i];
        // The exponent letter may be left out when a sign is present, so "1.5+3" reads as 1500.
        // Any other character after the mantissa makes the field invalid.
        if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
            ++i;
        } else if (c != '+' && c != '-') {
            return ioBadData;
        }
        bool eneg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            eneg = s[i] == '-';
            ++i;
        }
        if (i >= s.size()) return ioBadData;
        for (; i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9') return ioBadData;
            // The exponent stops growing once it reaches six digits. That is already far outside
            // the range of a double, and the cap prevents overflow on a long digit string.
            if (ex < 100000) ex = ex * 10 + (s[i] - '0');
        }
        if (eneg) ex = -ex;
        hasExp = true;
    }
    if (mant.empty()) {
        if (hasExp) return ioBadData;
        text = sign + "0";
        return 0;
    }
    long long e10 = ex - fracDigits;
    // Without a written point the last d digits are taken as decimals: "12345" under F8.2 becomes
    // 12345e-2, which is 123.45. A written point overrides d.
    if (!point) e10 -= d;
    // The scale factor divides the input by 10^scale, but not when the field has an exponent of
    // its own.
    if (!hasExp) e10 -= scale;
    text = sign + mant + "e" + std::to_string(e10);
    return 0;
}

// Input: reads the records and fills the targets.
class InSink {
public:
    InSink(std::span<const FRef> items, const RecordSource& next) : items_(items), next_(next) {}

    // Loads the first record and has to run before execute, since the data operations read from
    // rec_ without checking that it was filled.
    int start() { return next_(rec_); }
    bool more() {
        while (idx_ < items_.size() && el_ >= items_[idx_].count()) {
            ++idx_;
            el_ = 0;
        }
        return idx_ < items_.size();
    }
    // On input a literal only skips as many columns as it has characters. The record's content at
    // that place isn't compared with it.
    void literal(const std::string& t) { pos_ += t.size(); }
    void move(long n, bool absolute) {
        long p = absolute ? n : static_cast<long>(pos_) + n;
        pos_ = static_cast<std::size_t>(p < 0 ? 0 : p);
    }
    int newRecord() {
        pos_ = 0;
        return next_(rec_);
    }
    int finish() { return 0; }
    int data(const FmtOp& op, const Modes& md) {
        const FRef& r = items_[idx_];
        std::size_t k = el_++;
        return store(op, md, r, k);
    }

private:
    std::span<const FRef> items_;
    // Held by reference, so the source has to live for as long as the sink does. The sink exists
    // only within one read call.
    const RecordSource& next_;
    std::size_t idx_ = 0, el_ = 0;
    std::string rec_;
    std::size_t pos_ = 0;

    std::string field(std::size_t w) {
        std::string f;
        if (pos_ < rec_.size()) f = rec_.substr(pos_, w);
        // A short record reads as if it were filled with blanks on the right, and the position
        // still moves by the full width so that later fields keep their columns.
        if (f.size() < w) f.resize(w, ' ');
        pos_ += w;
        return f;
    }
    // The rest of the record, for a zero-length text target read by A.
    std::string rest() {
        std::string f = pos_ < rec_.size() ? rec_.substr(pos_) : std::string();
        pos_ = std::max(pos_, rec_.size());
        return f;
    }

    static int storeInt(const FRef& r, std::size_t k, long long v) {
        using T = FRef::T;
        switch (r.type()) {
            case T::Int:
                if (v < INT_MIN || v > INT_MAX) return ioBadData;
                r.at<int>(k) = static_cast<int>(v);
                return 0;
            case T::Long:
                r.at<long>(k) = static_cast<long>(v);
                return 0;
            case T::Cell:
                if (v < INT32_MIN || v > INT32_MAX) return ioBadData;
                r.at<Word>(k).seti(static_cast<int32_t>(v));
                return 0;
            case T::Float:
                r.at<float>(k) = static_cast<float>(v);
                return 0;
            case T::Double:
                r.at<double>(k) = static_cast<double>(v);
                return 0;
            default:
                return ioBadData;
        }
    }
    static int storeReal(const FRef& r, std::size_t k, const std::string& text) {
        using T = FRef::T;
        errno = 0;
        switch (r.type()) {
            case T::Float: {
                float x = std::strtof(text.c_str(), nullptr);
                // A value too large for the target becomes infinity in the conversion and is
                // refused. A Float or Cell target therefore rejects 1e99, which a Double accepts.
                if (std::isinf(x)) return ioBadData;
                r.at<float>(k) = x;
                return 0;
            }
            case T::Cell: {
                float x = std::strtof(text.c_str(), nullptr);
                if (std::isinf(x)) return ioBadData;
                r.at<Word>(k).setr(x);
                return 0;
            }
            case T::Double: {
                double x = std::strtod(text.c_str(), nullptr);
                if (std::isinf(x)) return ioBadData;
                r.at<double>(k) = x;
                return 0;
            }
            default:
                return ioBadData;
        }
    }
    int storeText(const FRef& r, std::size_t k, int w) {
        using T = FRef::T;
        // A string target has a fixed length, namely its size before the read, and a cell holds
        // four characters. An empty string read by A without a width takes the rest of the record
        // instead.
        std::size_t len = 0;
        if (r.type() == T::Str) len = r.at<std::string>(k).size();
        else if (r.type() == T::Cell) len = 4;
        else return ioBadData;
        std::string v;
        if (w < 0 && len == 0) {
            v = rest();
        } else {
            std::size_t fw = w < 0 ? len : static_cast<std::size_t>(w);
            std::string f = field(fw);
            // A field wider than the target keeps its rightmost characters: ABCDE read by A5 into
            // three characters gives CDE. A narrower field is filled with blanks on the right.
            if (fw >= len) v = f.substr(fw - len);
            else v = f + std::string(len - fw, ' ');
        }
        if (r.type() == T::Str) r.at<std::string>(k) = v;
        else r.at<Word>(k).sett(v);
        return 0;
    }
    int store(const FmtOp& op, const Modes& md, const FRef& r, std::size_t k) {
        using T = FRef::T;
        char code = op.code;
        if (code == 'G') {  // G reads as the target's own type
            if (r.type() == T::Int || r.type() == T::Long) code = 'I';
            else if (r.type() == T::Str) code = 'A';
            else if (r.type() == T::Bool) code = 'L';
            else code = 'F';
        }
        if (code == 'A') return storeText(r, k, op.w);
        // Width 0 is an output form, and a read needs a fixed number of columns. A was handled
        // just before because it may legitimately come without a width.
        if (op.w <= 0) return ioBadFormat;
        std::string f = field(static_cast<std::size_t>(op.w));
        switch (code) {
            case 'I': {
                long long v = 0;
                if (r.type() == T::Str || r.type() == T::Bool) return ioBadData;
                int st = readInt(f, md.bz, v);
                return st != 0 ? st : storeInt(r, k, v);
            }
            case 'F':
            case 'E':
            case 'D': {
                if (r.type() != T::Float && r.type() != T::Double && r.type() != T::Cell) return ioBadData;
                std::string text;
                int st = readReal(f, op.d < 0 ? 0 : op.d, md.scale, md.bz, text);
                return st != 0 ? st : storeReal(r, k, text);
            }
            case 'L': {
                if (r.type() != T::Bool) return ioBadData;
                std::size_t i = f.find_first_not_of(' ');
                bool val = false;
                // A blank field is false. Otherwise an optional point is skipped and the next
                // letter decides, so T, .TRUE. and true are read alike and what follows the letter
                // is ignored.
                if (i != std::string::npos) {
                    if (f[i] == '.') ++i;
                    char c = i < f.size() ? f[i] : ' ';
                    if (c == 'T' || c == 't') val = true;
                    else if (c == 'F' || c == 'f') val = false;
                    else return ioBadData;
                }
                r.at<bool>(k) = val;
                return 0;
            }
        }
        return ioBadData;
    }
};

}  // namespace

// ---- public entry points ----------------------------------------------------

int checkFormat(std::string_view fmt, std::string* why) {
    // A valid format is left in the cache, so checking it beforehand also saves the parse on its
    // first use.
    return compile(fmt, why) ? 0 : ioBadFormat;
}

int formatRecords(std::string_view fmt, std::span<const FVal> items, std::vector<std::string>& records) {
    // Earlier content is dropped even if the format proves to be bad. On a data error the records
    // are still filled, and the status has to be looked at separately.
    records.clear();
    auto prog = compile(fmt, nullptr);
    if (!prog) return ioBadFormat;
    OutSink out(items, records);
    return execute(*prog, out);
}

int formatRecords(std::string_view fmt, std::initializer_list<FVal> items, std::vector<std::string>& records) {
    return formatRecords(fmt, std::span<const FVal>(items.begin(), items.size()), records);
}

std::vector<std::string> formatRecords(std::string_view fmt, std::initializer_list<FVal> items) {
    std::vector<std::string> recs;
    // This form has no way to return a status. A bad format gives an empty list, while values of
    // the wrong kind can be seen only by their stars.
    if (formatRecords(fmt, items, recs) == ioBadFormat) recs.clear();
    return recs;
}

std::string formatText(std::string_view fmt, std::initializer_list<FVal> items) {
    std::vector<std::string> recs = formatRecords(fmt, items);
    std::string s;
    for (std::size_t k = 0; k < recs.size(); ++k) {
        // Line ends go between records and not after the last one.
        if (k) s.push_back('\n');
        s += recs[k];
    }
    return s;
}

int writeFormatted(int unit, std::string_view fmt, std::span<const FVal> items) {
    std::vector<std::string> recs;
    int st = formatRecords(fmt, items, recs);
    // Only a bad format stops the output here. With other errors the finished records are written
    // first, and the status from formatting is returned if the writing succeeds.
    if (st == ioBadFormat) return st;
    for (const std::string& r : recs) {
        int w = writeLine(unit, r);
        if (w != 0) return w;
    }
    return st;
}

int writeFormatted(int unit, std::string_view fmt, std::initializer_list<FVal> items) {
    return writeFormatted(unit, fmt, std::span<const FVal>(items.begin(), items.size()));
}

int readFormattedFrom(std::string_view fmt, const RecordSource& next, std::span<const FRef> items) {
    auto prog = compile(fmt, nullptr);
    if (!prog) return ioBadFormat;
    InSink in(items, next);
    int st = in.start();
    if (st != 0) return st;
    return execute(*prog, in);
}

int readFormattedFrom(std::string_view fmt, const RecordSource& next, std::initializer_list<FRef> items) {
    return readFormattedFrom(fmt, next, std::span<const FRef>(items.begin(), items.size()));
}

namespace {

// An internal file of one record: the text, then the end of file.
RecordSource oneRecord(std::string_view text) {
    // The flag lives in the closure, so the first call delivers the text and a second one reports
    // the end with -1. A format that needs another record therefore fails instead of reading the
    // same text again. The closure holds a view, so the text has to outlive it.
    return [text, given = false](std::string& rec) mutable {
        if (given) return -1;
        given = true;
        rec.assign(text);
        return 0;
    };
}

RecordSource unitRecords(int unit) {
    return [unit](std::string& rec) { return rdline(unit, rec); };
}

}  // namespace

int readFormattedFrom(std::string_view fmt, std::string_view text, std::initializer_list<FRef> items) {
    return readFormattedFrom(fmt, oneRecord(text), items);
}

int readFormatted(int unit, std::string_view fmt, std::span<const FRef> items) {
    return readFormattedFrom(fmt, unitRecords(unit), items);
}

int readFormatted(int unit, std::string_view fmt, std::initializer_list<FRef> items) {
    return readFormatted(unit, fmt, std::span<const FRef>(items.begin(), items.size()));
}

// ---- list-directed ------------------------------------------------------------

namespace {

// A real as the reference compiler writes it list-directed: 9 (single) or
// 17 (double) significant digits, fixed form for 0.1 <= |x| < 10^digits.
std::string listReal(double x, bool single) {
    int d = single ? 9 : 17, w = single ? 16 : 25, e = single ? 2 : 3;
    if (!std::isfinite(x)) return infNan(x, w, false);
    std::string g = editG(x, w, d, e, 0, false);
    // The fixed form contains no E, so finding one means that editG chose the exponent form.
    if (g.find('E') == std::string::npos) return g;
    // Written again with scale factor 1 to get one digit before the point. The d - 1 decimals keep
    // the number of significant digits the same: 1.5e10 in single precision gives 1.50000000E+10.
    return editE(x, w, d - 1, e, 1, false, 'E');
}

}  // namespace

std::string listDirectedLine(std::initializer_list<FVal> items) {
    std::string rec;
    bool prevText = false;
    bool any = false;
    for (const FVal& v : items) {
        for (std::size_t k = 0; k < v.count(); ++k) {
            any = true;
            switch (v.kind()) {
                case FVal::Kind::Text:
                    // Texts that follow each other are joined without a gap, while other values
                    // start with a blank. The continue keeps prevText set, because the line after
                    // the switch would clear it.
                    if (!prevText) rec.push_back(' ');
                    rec += v.textAt(k);
                    prevText = true;
                    continue;
                case FVal::Kind::Int:
                case FVal::Kind::Cell: {
                    long long i = v.intAt(k);
                    rec.push_back(' ');
                    // A value that fits 32 bits takes 11 columns, enough for its sign and ten
                    // digits, and a larger one takes 20. With the leading blank, 5 takes up 12
                    // columns.
                    rec += editI(i, (i >= INT32_MIN && i <= INT32_MAX) ? 11 : 20, -1, false);
                    break;
                }
                case FVal::Kind::Real:
                    rec.push_back(' ');
                    rec += listReal(v.realAt(k), v.single());
                    break;
                case FVal::Kind::Logical:
                    rec.push_back(' ');
                    rec += v.intAt(k) ? "T" : "F";
                    break;
            }
            prevText = false;
        }
    }
    if (!any) rec.clear();
    return rec;
}

int writeListDirected(int unit, std::initializer_list<FVal> items) { return writeLine(unit, listDirectedLine(items)); }

namespace {

// Splits list-directed input into values; a value of std::nullopt-like
// kind "null" leaves its target unchanged.
struct ListValue {
    std::string text;
    bool null = false;
    bool quoted = false;
};

// Reads values from one record into out; returns true when "/" ended the input.
bool splitList(std::string_view s, std::vector<ListValue>& out, int& err) {
    std::size_t i = 0, n = s.size();
    // Starts again as true for each record. In "1,,2" the first comma is the separator after 1 and
    // the second finds the flag set, so a null value stands between 1 and 2. A comma at the end of
    // a record adds nothing.
    bool lastWasComma = true;  // a comma at the start gives a null value
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < n) {
        while (i < n && blank(s[i])) ++i;
        if (i >= n) break;
        char c = s[i];
        if (c == '/') return true;
        if (c == ',') {
            if (lastWasComma) out.push_back({"", true, false});
            lastWasComma = true;
            ++i;
            continue;
        }
        ListValue v;
        std::size_t rep = 1;
        // r*value or r*
        std::size_t j = i;
        while (j < n && s[j] >= '0' && s[j] <= '9') ++j;
        // Digits count as a repeat only when a star follows directly; otherwise i hasn't moved and
        // they are read as the value itself. 3*7 gives three sevens and 2* gives two nulls.
        if (j > i && j < n && s[j] == '*') {
            rep = std::strtoul(std::string(s.substr(i, j - i)).c_str(), nullptr, 10);
            if (rep == 0) {
                err = ioBadData;
                return false;
            }
            i = j + 1;
            if (i >= n || blank(s[i]) || s[i] == ',' || s[i] == '/') v.null = true;
        }
        if (!v.null) {
            if (s[i] == '\'' || s[i] == '"') {
                char q = s[i++];
                // The mark is kept because '5' in quotes is text. Numeric targets refuse it
                // although its characters would convert.
                v.quoted = true;
                for (;;) {
                    if (i >= n) break;
                    if (s[i] == q) {
                        if (i + 1 < n && s[i + 1] == q) {
                            v.text.push_back(q);
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    v.text.push_back(s[i++]);
                }
            } else {
                while (i < n && !blank(s[i]) && s[i] != ',' && s[i] != '/') v.text.push_back(s[i++]);
            }
        }
        for (std::size_t r = 0; r < rep; ++r) out.push_back(v);
        lastWasComma = false;
        // one comma after a value is its separator
        while (i < n && blank(s[i])) ++i;
        // The separator is taken here together with the blanks before it, so "1 , 2" is two values
        // and not two with a null between them.
        if (i < n && s[i] == ',') {
            ++i;
            lastWasComma = true;
        }
    }
    return false;
}

int storeListValue(const FRef& r, std::size_t k, const ListValue& v) {
    using T = FRef::T;
    if (v.null) return 0;
    switch (r.type()) {
        case T::Int:
        case T::Long:
        case T::Cell: {
            if (v.quoted) return ioBadData;
            long long x = 0;
            // A cell is tried as an integer first and as a real only if that fails, so 2 is stored
            // as an integer and 2.5 as a real. Other integer targets refuse 2.5.
            if (readInt(v.text, false, x) != 0) {
                if (r.type() != T::Cell) return ioBadData;
                std::string t;
                if (readReal(v.text, 0, 0, false, t) != 0) return ioBadData;
                r.at<Word>(k).setr(std::strtof(t.c_str(), nullptr));
                return 0;
            }
            if (r.type() == T::Int) {
                if (x < INT_MIN || x > INT_MAX) return ioBadData;
                r.at<int>(k) = static_cast<int>(x);
            } else if (r.type() == T::Long) {
                r.at<long>(k) = static_cast<long>(x);
            } else {
                if (x < INT32_MIN || x > INT32_MAX) return ioBadData;
                r.at<Word>(k).seti(static_cast<int32_t>(x));
            }
            return 0;
        }
        case T::Float:
        case T::Double: {
            if (v.quoted) return ioBadData;
            std::string t;
            if (readReal(v.text, 0, 0, false, t) != 0) return ioBadData;
            if (r.type() == T::Float) r.at<float>(k) = std::strtof(t.c_str(), nullptr);
            else r.at<double>(k) = std::strtod(t.c_str(), nullptr);
            return 0;
        }
        case T::Bool: {
            std::string_view t = v.text;
            if (!t.empty() && t[0] == '.') t.remove_prefix(1);
            if (t.empty()) return ioBadData;
            if (t[0] == 'T' || t[0] == 't') r.at<bool>(k) = true;
            else if (t[0] == 'F' || t[0] == 'f') r.at<bool>(k) = false;
            else return ioBadData;
            return 0;
        }
        case T::Str: {
            std::string& s = r.at<std::string>(k);
            std::size_t len = s.size();
            // An empty string takes the whole value. Otherwise the string keeps its length, and
            // the value is cut on the right or filled up with blanks.
            if (len == 0) {
                s = v.text;
            } else {
                s = v.text.substr(0, std::min(len, v.text.size()));
                s.resize(len, ' ');
            }
            return 0;
        }
    }
    return ioBadData;
}

int listRead(const RecordSource& next, std::initializer_list<FRef> items) {
    std::size_t total = 0;
    for (const FRef& r : items) total += r.count();
    std::vector<ListValue> vals;
    bool slash = false;
    std::string rec;
    // Values are gathered over as many records as the targets need. Nothing is stored until this
    // is done, so a read error or end of input here leaves the targets as they were. Surplus
    // values on the last record are dropped.
    while (!slash && vals.size() < total) {
        int st = next(rec);
        if (st != 0) return st;
        int err = 0;
        slash = splitList(rec, vals, err);
        if (err != 0) return err;
        if (total == 0) break;
    }
    std::size_t vi = 0;
    for (const FRef& r : items) {
        for (std::size_t k = 0; k < r.count(); ++k) {
            // After a "/" the remaining targets keep their previous contents, and the read counts
            // as successful.
            if (vi >= vals.size()) return 0;  // ended by "/"
            int st = storeListValue(r, k, vals[vi++]);
            if (st != 0) return st;
        }
    }
    return 0;
}

}  // namespace

int readListDirected(std::string_view text, std::initializer_list<FRef> items) { return listRead(oneRecord(text), items); }

int readListDirected(int unit, std::initializer_list<FRef> items) { return listRead(unitRecords(unit), items); }

}  // namespace zix::platform
