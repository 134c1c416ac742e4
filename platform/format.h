// Fortran-style FORMAT engine.
//
// Every listing line is written through a format text such as
//     "(' ',I4,')',3X,A6,I6,2X,3F8.3)"
// and user formats (the reflection file's "(3i4,2f8.2)") are read through
// the same engine, so the layout of the listing and the meaning of a
// reflection line are exactly those of the format texts.
//
// Edit descriptors: Iw, Iw.m, Fw.d, Ew.d, Ew.dEe, Dw.d, Gw.d, Gw.dEe, Aw, A,
// Lw, nX, Tn, TLn, TRn, "/", ":", kP, BN, BZ, S, SP, SS, quoted literals
// ('..' with '' for a quote, ".." with "" for a double quote), nH
// Hollerith literals, repeat counts, nested groups. Letters may be in
// either case; blanks outside literals are ignored. I0 and F0.d give the
// shortest field on output.
//
// Records: the first character of a record is ordinary text (carriage
// control is not interpreted). A "/" ends a record. When the format ends
// and items remain, a new record begins and the format restarts at the
// last top-level group (with its repeat count), or at its start when it
// has no group. Output stops at the first data descriptor (or ":") met
// with no item left; literals before it are written. A field too narrow
// for its value is filled with "*". F, E, D and G output is rounded from
// the exact binary value (ties to even, as the reference compiler prints).
//
// Input: a short record reads as if padded with blanks; blanks inside a
// numeric field are ignored (BN, the default) or read as zeros (BZ); an
// all-blank numeric field is 0; a real field without a decimal point has d
// implied decimals ("  1234" read by F8.2 gives 12.34); exponents
// ("1.5E3", "1.5D3", "1.5+3") are accepted and then the scale factor is not
// applied. A field that does not hold a value of its type gives ioBadData.
//
// Status values as for the units (units.h): 0 ok, -1 end of file, > 0 an
// error (ioBadFormat for a format text that cannot be parsed, ioBadData,
// ioNoItem for a format that has no data descriptor for the items).
// Parsed formats are cached by their text.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/units.h"
#include "platform/word.h"

namespace zix::platform {

// One output item, or an array of them written element by element. Text is
// referred to, not copied: an FVal lives for one call.
class FVal {
public:
    enum class Kind : unsigned char { Int, Real, Logical, Text, Cell };

    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    FVal(T v) : kind_(Kind::Int), i_(static_cast<long long>(v)) {}
    FVal(bool v) : kind_(Kind::Logical), i_(v ? 1 : 0) {}
    FVal(char c) : kind_(Kind::Text), charText_(true), c_(c) {}
    FVal(float v) : kind_(Kind::Real), single_(true), d_(v) {}
    FVal(double v) : kind_(Kind::Real), d_(v) {}
    FVal(const char* s) : kind_(Kind::Text), s_(s) {}
    FVal(const std::string& s) : kind_(Kind::Text), s_(s) {}
    FVal(std::string_view s) : kind_(Kind::Text), s_(s) {}
    // A structure-file cell adapts to its descriptor: I reads it as an
    // integer, F/E/D/G as a real, A as four characters, L as an integer.
    FVal(Word w) : kind_(Kind::Cell), i_(w.bits) {}

    static FVal ints(std::span<const int> v);
    static FVal reals(std::span<const float> v);
    static FVal doubles(std::span<const double> v);
    static FVal texts(std::span<const std::string> v);
    static FVal words(std::span<const Word> v);

    std::size_t count() const { return array_ ? n_ : 1; }
    Kind kind() const { return kind_; }
    bool single() const { return single_; }
    // Element k as each kind (only the one matching kind() is meaningful).
    long long intAt(std::size_t k) const;
    double realAt(std::size_t k) const;
    std::string_view textAt(std::size_t k) const;
    Word cellAt(std::size_t k) const;

private:
    FVal() = default;
    static FVal array(Kind kind, bool single, const void* data, std::size_t n, unsigned char elem);
    Kind kind_ = Kind::Int;
    bool single_ = false;
    bool array_ = false;
    bool charText_ = false;  // one character held in c_
    char c_ = ' ';
    long long i_ = 0;
    double d_ = 0.0;
    std::string_view s_;
    const void* p_ = nullptr;  // array data
    std::size_t n_ = 0;
    unsigned char elem_ = 0;   // array element type: 0 int, 1 float, 2 double, 3 string, 4 Word
};

// One input target, or an array of them filled element by element.
// A std::string target keeps its length (A with no width reads that many
// characters; a string of length 0 receives the rest of the record).
class FRef {
public:
    FRef(int& v) : t_(T::Int), p_(&v) {}
    FRef(long& v) : t_(T::Long), p_(&v) {}
    FRef(float& v) : t_(T::Float), p_(&v) {}
    FRef(double& v) : t_(T::Double), p_(&v) {}
    FRef(bool& v) : t_(T::Bool), p_(&v) {}
    FRef(std::string& v) : t_(T::Str), p_(&v) {}
    FRef(Word& v) : t_(T::Cell), p_(&v) {}
    FRef(std::span<int> v) : t_(T::Int), p_(v.data()), n_(v.size()), array_(true) {}
    FRef(std::span<float> v) : t_(T::Float), p_(v.data()), n_(v.size()), array_(true) {}
    FRef(std::span<double> v) : t_(T::Double), p_(v.data()), n_(v.size()), array_(true) {}
    FRef(std::span<std::string> v) : t_(T::Str), p_(v.data()), n_(v.size()), array_(true) {}
    FRef(std::span<Word> v) : t_(T::Cell), p_(v.data()), n_(v.size()), array_(true) {}

    enum class T : unsigned char { Int, Long, Float, Double, Bool, Str, Cell };
    std::size_t count() const { return array_ ? n_ : 1; }
    T type() const { return t_; }
    template <class X>
    X& at(std::size_t k) const {
        return static_cast<X*>(p_)[k];
    }

private:
    T t_;
    void* p_;
    std::size_t n_ = 1;
    bool array_ = false;
};

// The parsed form of a format text (opaque; see format.cpp).
struct FmtProgram;

// Cache of parsed format texts, shared by all threads that format. Looked up
// by the text itself, without copying it.
struct FmtTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct FormatCache {
    std::mutex lock;
    std::unordered_map<std::string, std::shared_ptr<const FmtProgram>, FmtTextHash, std::equal_to<>> byText;
};
extern FormatCache fmtcache;

// Checks a format text: 0, or ioBadFormat with the reason in *why.
int checkFormat(std::string_view fmt, std::string* why = nullptr);

// Formatted output to records (one string per record).
int formatRecords(std::string_view fmt, std::span<const FVal> items, std::vector<std::string>& records);
int formatRecords(std::string_view fmt, std::initializer_list<FVal> items, std::vector<std::string>& records);
// The same, giving only the records (none for a format text that cannot be
// parsed).
std::vector<std::string> formatRecords(std::string_view fmt, std::initializer_list<FVal> items);
// All records joined by "\n": for writing into a text (an internal write).
std::string formatText(std::string_view fmt, std::initializer_list<FVal> items);
// Formatted output to a unit, one line per record.
int writeFormatted(int unit, std::string_view fmt, std::span<const FVal> items);
int writeFormatted(int unit, std::string_view fmt, std::initializer_list<FVal> items);

// Formatted input. The source gives the next record: 0, -1 at the end, > 0
// on an error (as rdline does). Items read before an error keep their values.
using RecordSource = std::function<int(std::string&)>;
int readFormattedFrom(std::string_view fmt, const RecordSource& next, std::span<const FRef> items);
int readFormattedFrom(std::string_view fmt, const RecordSource& next, std::initializer_list<FRef> items);
// Reads from one text (an internal read): a second record is an end of file.
int readFormattedFrom(std::string_view fmt, std::string_view text, std::initializer_list<FRef> items);
int readFormatted(int unit, std::string_view fmt, std::span<const FRef> items);
int readFormatted(int unit, std::string_view fmt, std::initializer_list<FRef> items);

// List-directed output: one record, starting with a blank; numbers in the
// widths of the reference compiler (integers I12 with the separator, single
// reals 17 and double reals 26 characters), text as it stands.
std::string listDirectedLine(std::initializer_list<FVal> items);
int writeListDirected(int unit, std::initializer_list<FVal> items);

// List-directed input of values separated by blanks or commas; "r*v"
// repeats a value, "r*" and empty fields leave targets unchanged, "/" ends
// the input. Text values may be quoted. readListDirected reads as many records of the
// unit as the items need.
int readListDirected(std::string_view text, std::initializer_list<FRef> items);
int readListDirected(int unit, std::initializer_list<FRef> items);

}  // namespace zix::platform
