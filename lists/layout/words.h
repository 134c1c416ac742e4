// Named, typed words of the stored lists.
//
// A structure-file word carries no tag: whether its 32 bits are an integer,
// a single real or four characters is fixed by the layout of the list that
// owns it. Each list type has one layout header in this folder that names
// its words (numbered from 1 at the list marker, records from 1 at their
// first word) together with their kind. Writers, readers and the dump tool
// all go through those names, so a word number of a list stands in one
// place only.
//
//   RealWord / IntWord / TextWord   one word of a known kind
//   RealRun / IntRun / TextRun      a run of words of one kind
//   WordView                        a list (or a record) in a store, word 1
//                                   at a given index, read and written
//                                   through the named words
//
// Where records, operators or a bond table begin hangs on counts and
// offsets kept in the list itself; a layout whose kinds depend on them
// answers "unknown" (an empty std::optional) for the words behind a count
// that is no count.
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/word.h"

namespace zix::lists {

enum class WordKind { Int, Real, Text };

// One word, numbered from 1.
template <WordKind K>
struct Field {
    int word = 0;
    static constexpr WordKind kind = K;
    constexpr bool holds(int w) const { return w == word; }
    // The field k words further on (k from 0), e.g. the next record's word.
    constexpr Field after(int k) const { return Field{word + k}; }
};

// A run of `count` words of one kind from `word` on.
template <WordKind K>
struct Run {
    int word = 0;
    int count = 0;
    static constexpr WordKind kind = K;
    constexpr bool holds(int w) const { return w >= word && w < word + count; }
    constexpr int last() const { return word + count - 1; }
    // Element k of the run, from 0.
    constexpr Field<K> operator[](int k) const { return Field<K>{word + k}; }
};

using RealWord = Field<WordKind::Real>;
using IntWord = Field<WordKind::Int>;
using TextWord = Field<WordKind::Text>;
using RealRun = Run<WordKind::Real>;
using IntRun = Run<WordKind::Int>;
using TextRun = Run<WordKind::Text>;

// Store index of word w of a list or record whose word 1 stands at index
// first.
constexpr int storeIndex(int first, int w) { return first + w - 1; }

// Kind of word w among the named fields and runs given; `otherwise` when no
// field holds it.
template <class... F>
constexpr WordKind kindAmong(int w, WordKind otherwise, const F&... fields) {
    WordKind k = otherwise;
    bool found = false;
    ((!found && fields.holds(w) ? (k = F::kind, found = true) : false), ...);
    return k;
}

// Words of a list or record in a store: word 1 at the view's first cell.
// Each access is checked against the end of the store.
template <class W>
class BasicWordView {
public:
    BasicWordView() = default;
    explicit BasicWordView(std::span<W> words) : w_(words) {}

    // Cell of word w (from 1).
    W& word(int w) const {
        if (w < 1 || static_cast<size_t>(w) > w_.size()) throw std::out_of_range("list word outside the store");
        return w_[static_cast<size_t>(w - 1)];
    }
    // The view whose word 1 is word w of this one (a record, a table).
    BasicWordView at(int w) const {
        if (w < 1 || static_cast<size_t>(w - 1) > w_.size()) throw std::out_of_range("list word outside the store");
        return BasicWordView(w_.subspan(static_cast<size_t>(w - 1)));
    }
    // Number of words from word 1 to the end of the store.
    int size() const { return static_cast<int>(w_.size()); }
    std::span<W> words() const { return w_; }

    float get(RealWord f) const { return word(f.word).r(); }
    int32_t get(IntWord f) const { return word(f.word).i(); }
    std::string get(TextWord f) const { return word(f.word).text(); }
    // A count or code kept as a real, truncated to an integer; a damaged
    // word beyond the integers (or not a number) is held at their limits.
    int count(RealWord f) const {
        const float v = get(f);
        if (!(v == v)) return 0;
        if (v >= 2147483647.0f) return 2147483647;
        if (v <= -2147483648.0f) return -2147483647 - 1;
        return static_cast<int>(v);
    }

    void set(RealWord f, double v) const
        requires(!std::is_const_v<W>)
    {
        word(f.word).setr(v);
    }
    void set(IntWord f, int32_t v) const
        requires(!std::is_const_v<W>)
    {
        word(f.word).seti(v);
    }
    void set(TextWord f, std::string_view v) const
        requires(!std::is_const_v<W>)
    {
        word(f.word).sett(v);
    }
    // Words 1..n cleared to zero bits.
    void clear(int from, int to) const
        requires(!std::is_const_v<W>)
    {
        for (int w = from; w <= to; ++w) word(w) = platform::Word{};
    }

private:
    std::span<W> w_;
};

using WordView = BasicWordView<platform::Word>;
using ConstWordView = BasicWordView<const platform::Word>;

}  // namespace zix::lists
