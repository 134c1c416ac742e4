// One 4-byte cell of the structure file and of the in-core stores.
//
// A cell holds the raw 32 bits it was given. Whether they mean an integer,
// an IEEE single real or four characters of text is fixed by the layout of
// the list that owns the cell, so the cell never converts on its own:
// integers and text are stored bit for bit and never pass through a float.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace zix::platform {

struct Word {
    uint32_t bits = 0;

    static constexpr Word ofInt(int32_t v) { return Word{static_cast<uint32_t>(v)}; }
    static Word ofReal(double v) { return Word{std::bit_cast<uint32_t>(static_cast<float>(v))}; }
    // Four characters, first character in the lowest byte, blank padded.
    static Word ofText(std::string_view s) {
        uint32_t b = 0;
        for (int i = 0; i < 4; ++i) {
            unsigned char c = i < static_cast<int>(s.size()) ? static_cast<unsigned char>(s[i]) : ' ';
            b |= static_cast<uint32_t>(c) << (8 * i);
        }
        return Word{b};
    }

    int32_t i() const { return static_cast<int32_t>(bits); }
    float r() const { return std::bit_cast<float>(bits); }
    std::string text() const {
        std::string s(4, ' ');
        for (int k = 0; k < 4; ++k) s[k] = static_cast<char>((bits >> (8 * k)) & 0xFFu);
        return s;
    }

    void seti(int32_t v) { bits = static_cast<uint32_t>(v); }
    void setr(double v) { bits = std::bit_cast<uint32_t>(static_cast<float>(v)); }
    void sett(std::string_view s) { bits = ofText(s).bits; }

    friend bool operator==(Word a, Word b) { return a.bits == b.bits; }
};

static_assert(sizeof(Word) == 4);

// Little-endian byte image of a cell, as it stands in a file record.
inline void wordToBytes(Word w, unsigned char* p) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>((w.bits >> (8 * k)) & 0xFFu);
}
inline Word wordFromBytes(const unsigned char* p) {
    return Word{static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24)};
}

}  // namespace zix::platform
