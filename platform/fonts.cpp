/*
 * Turns a font request into a FreeType face at a given pixel size, measures text with it and plots
 * it on a canvas from one-bit glyphs. select() parses the request, takes a file from the sorted
 * font list or from a fontconfig match, loads it and sets size and metrics. textWidth() and draw()
 * then use that current face through one glyph cache. Requests by number need an earlier
 * successful listFonts(). Without the font libraries, select() and listFonts() fail and draw()
 * does nothing.
 */
#include "platform/fonts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/canvas.h"

#ifdef ZIX_HAVE_FONTS
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#endif

namespace zix::platform {

namespace {

struct Request {
    std::string face;
    int height = 0;
    int width = 0;
    int number = 0;  // n<number>: font of the installed list
};

// Reads digits from position i and leaves i behind the last one; no digits give 0.
int readInt(std::string_view s, size_t& i) {
    int v = 0;
    bool any = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        // Stops adding digits once the value has six, which rules out overflow, yet still consumes
        // the rest: "1234567" gives 123456.
        if (v < 100000) v = v * 10 + (s[i] - '0');
        ++i;
        any = true;
    }
    return any ? v : 0;
}

// Letters are accepted in either case and unknown characters are skipped, so t'Courier New'h20w8
// gives that face, height 20 and width 8. When a field is repeated, the last one wins.
Request parseRequest(std::string_view s) {
    Request r;
    size_t i = 0;
    while (i < s.size()) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
        ++i;
        if (c == 't' && i < s.size() && s[i] == '\'') {
            size_t e = s.find('\'', i + 1);
            // A missing closing quote makes the face run to the end of the request.
            if (e == std::string_view::npos) e = s.size();
            r.face = std::string(s.substr(i + 1, e - i - 1));
            i = e + 1;
        } else if (c == 'h') {
            r.height = readInt(s, i);
        } else if (c == 'w') {
            r.width = readInt(s, i);
        } else if (c == 'n') {
            r.number = readInt(s, i);
        }
    }
    return r;
}

}  // namespace

// Trailing blanks and NULs are cut first, so padded names match too. A name outside the table
// comes back trimmed, with its case kept.
std::string FontSystem::resolveFace(std::string_view face) {
    std::string f(face);
    while (!f.empty() && (f.back() == ' ' || f.back() == '\0')) f.pop_back();
    std::string low;
    for (char c : f) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The Liberation families share the advance widths of Arial, Courier New and Times New Roman,
    // so text laid out for those keeps its width.
    if (low == "arial" || low == "helvetica" || low == "ms sans serif") return "Liberation Sans";
    if (low == "courier" || low == "courier new") return "Liberation Mono";
    if (low == "times new roman" || low == "times") return "Liberation Serif";
    return f;
}

#ifdef ZIX_HAVE_FONTS

struct FontSystem::Impl {
    struct Entry {
        std::string family, style, file;
        int index = 0;
    };
    struct Glyph {
        int left = 0, top = 0, w = 0, h = 0, pitch = 0, advance = 0;
        std::vector<uint8_t> bits;
    };
    FT_Library lib = nullptr;
    std::vector<Entry> list;
    // Faces stay open until the destructor. The glyph cache uses their addresses as keys, so
    // closing one earlier could let a new face at the same address pick up old bitmaps.
    std::map<std::pair<std::string, int>, FT_Face> faces;  // loaded faces by file and index
    FT_Face face = nullptr;
    std::string faceName;
    long emx = 0, emy = 0;  // char size in 26.6 pixels
    FontMetrics met;
    std::map<std::tuple<FT_Face, long, long, unsigned>, Glyph> glyphs;

    Impl() { FT_Init_FreeType(&lib); }
    ~Impl() {
        // Faces belong to the library object and have to go before it.
        for (auto& [k, f] : faces) FT_Done_Face(f);
        if (lib) FT_Done_FreeType(lib);
    }

    FT_Face load(const std::string& file, int index) {
        auto key = std::make_pair(file, index);
        auto it = faces.find(key);
        if (it != faces.end()) return it->second;
        FT_Face f = nullptr;
        if (!lib || FT_New_Face(lib, file.c_str(), index, &f) != 0) return nullptr;
        faces[key] = f;
        return f;
    }

    // Fontconfig answers with the nearest font it has, so an unknown family normally still
    // succeeds with a substitute. On failure, file and index are left untouched.
    bool match(const std::string& family, std::string& file, int& index) {
        FcPattern* pat = FcPatternCreate();
        if (!family.empty())
            FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res;
        FcPattern* m = FcFontMatch(nullptr, pat, &res);
        FcPatternDestroy(pat);
        if (!m) return false;
        FcChar8* f = nullptr;
        int idx = 0;
        bool ok = FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch;
        if (ok) {
            // The string belongs to the pattern m, so it is copied before m is destroyed.
            file = reinterpret_cast<const char*>(f);
            if (FcPatternGetInteger(m, FC_INDEX, 0, &idx) != FcResultMatch) idx = 0;
            index = idx;
        }
        FcPatternDestroy(m);
        return ok;
    }

    // Here h is the whole cell, ascent plus descent, not the em size. With 2048 units per em,
    // ascender 1854 and descender -434, h = 16 gives an em of 16 * 2048 / 2288 = 14.32 pixels,
    // stored as 917, and an ascent of 13 in a height of 16. The face and faceName must be set
    // beforehand.
    void setSize(int h, int w) {
        FT_Face f = face;
        double upem = f->units_per_EM > 0 ? f->units_per_EM : 2048;
        double asc = f->ascender, desc = -f->descender;
        if (asc + desc <= 0) {
            asc = 0.8 * upem;
            desc = 0.2 * upem;
        }
        double avg = 0.5 * upem;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)); os2 && os2->xAvgCharWidth > 0)
            avg = os2->xAvgCharWidth;
        if (h <= 0) h = 16;
        double ey = h * upem / (asc + desc);
        // A given w is the wanted average character width and stretches the font sideways; without
        // it both directions use the same scale.
        double ex = w > 0 ? w * upem / avg : ey;
        emx = std::lround(ex * 64.0);
        emy = std::lround(ey * 64.0);
        // At 72 dpi a point is one pixel, so the sizes count in 1/64 pixel. This has to come
        // before advanceOf() below, which renders at the face's current size.
        FT_Set_Char_Size(f, emx, emy, 72, 72);
        met.ascent = static_cast<int>(std::lround(asc * ey / upem));
        met.height = met.ascent + static_cast<int>(std::lround(desc * ey / upem));
        met.avgw = static_cast<int>(std::lround(avg * ex / upem));
        if (FT_IS_FIXED_WIDTH(f)) {
            met.type = 0;
            met.fixedw = advanceOf('M');
        } else {
            met.type = 1;
            met.fixedw = 0;
        }
        met.face = faceName;
    }

    // Renders a character once per face and size. The returned pointer stays valid as the cache
    // grows, because map nodes do not move. A character that fails to load is cached as well, as
    // an empty glyph with no advance.
    const Glyph* glyph(unsigned code) {
        auto key = std::make_tuple(face, emx, emy, code);
        auto it = glyphs.find(key);
        if (it != glyphs.end()) return &it->second;
        Glyph g;
        if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
            FT_GlyphSlot s = face->glyph;
            g.left = s->bitmap_left;
            g.top = s->bitmap_top;
            g.w = static_cast<int>(s->bitmap.width);
            g.h = static_cast<int>(s->bitmap.rows);
            g.pitch = std::abs(s->bitmap.pitch);
            // Rounds 1/64 pixels to whole ones: 480 (7.5 pixels) becomes 8, 461 becomes 7.
            g.advance = static_cast<int>((s->advance.x + 32) >> 6);
            if (s->bitmap.pixel_mode == FT_PIXEL_MODE_MONO && s->bitmap.buffer)
                g.bits.assign(s->bitmap.buffer, s->bitmap.buffer + static_cast<size_t>(g.pitch) * g.h);
            else
                g.w = g.h = 0;
        }
        return &glyphs.emplace(key, std::move(g)).first->second;
    }

    int advanceOf(unsigned code) { return glyph(code)->advance; }
};

FontSystem::FontSystem() : impl_(std::make_unique<Impl>()) {}
FontSystem::~FontSystem() = default;

int FontSystem::listFonts() {
    if (!impl_->lib || !FcInit()) return -1;
    impl_->list.clear();
    FcPattern* pat = FcPatternCreate();
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, nullptr);
    FcFontSet* fs = FcFontList(nullptr, pat, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    if (!fs) return -1;
    for (int i = 0; i < fs->nfont; ++i) {
        FcChar8 *fam = nullptr, *sty = nullptr, *file = nullptr;
        int idx = 0;
        if (FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch) continue;
        // An entry without a family or file is left out, while a missing style or index gets a
        // default.
        if (FcPatternGetString(fs->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        if (FcPatternGetString(fs->fonts[i], FC_STYLE, 0, &sty) != FcResultMatch) sty = nullptr;
        if (FcPatternGetInteger(fs->fonts[i], FC_INDEX, 0, &idx) != FcResultMatch) idx = 0;
        impl_->list.push_back({reinterpret_cast<const char*>(fam),
                               sty ? reinterpret_cast<const char*>(sty) : "",
                               reinterpret_cast<const char*>(file), idx});
    }
    FcFontSetDestroy(fs);
    // fontconfig returns fonts in no fixed order; sort so that font numbers
    // are the same on every run.
    std::sort(impl_->list.begin(), impl_->list.end(), [](const Impl::Entry& a, const Impl::Entry& b) {
        return std::tie(a.family, a.style, a.file, a.index) < std::tie(b.family, b.style, b.file, b.index);
    });
    if (impl_->list.empty()) return -1;
    return static_cast<int>(impl_->list.size());
}

int FontSystem::count() const { return static_cast<int>(impl_->list.size()); }

// Font numbers start at 1; a number outside the list gives an empty name.
std::string FontSystem::faceOf(int i) const {
    if (i < 1 || i > count()) return {};
    return impl_->list[static_cast<size_t>(i - 1)].family;
}

// A number above 0 takes precedence over a face name. Every failure returns before the current
// face changes, so the previous font stays usable.
bool FontSystem::select(std::string_view request) {
    Request r = parseRequest(request);
    std::string file, family;
    int index = 0;
    if (r.number > 0) {
        if (r.number > count()) return false;
        const auto& e = impl_->list[static_cast<size_t>(r.number - 1)];
        file = e.file;
        index = e.index;
        family = e.family;
    } else {
        family = resolveFace(r.face);
        if (!impl_->match(family, file, index)) return false;
    }
    FT_Face f = impl_->load(file, index);
    if (!f) return false;
    impl_->face = f;
    // This is the name in the font file itself, so metrics() can report a different face from the
    // one requested.
    impl_->faceName = f->family_name ? f->family_name : family;
    int h = r.height, w = r.width;
    if (r.number > 0 && h <= 0) h = 16;
    impl_->setSize(h, w);
    return true;
}

FontMetrics FontSystem::metrics() const { return impl_->met; }

// Adds up the same rounded advances that draw() moves its pen by, so the two agree. Each byte
// counts as one character code.
int FontSystem::textWidth(std::string_view text) const {
    if (!impl_->face) return static_cast<int>(text.size()) * impl_->met.avgw;
    int w = 0;
    for (char c : text) w += impl_->advanceOf(static_cast<unsigned char>(c));
    return w;
}

void FontSystem::draw(Canvas& canvas, int x, int y, std::string_view text) const {
    if (!impl_->face) return;
    int pen = x;
    // The y passed in is the top of the text cell; glyph tops are measured upwards from the
    // baseline.
    int base = y + impl_->met.ascent;
    for (char c : text) {
        const Impl::Glyph* g = impl_->glyph(static_cast<unsigned char>(c));
        for (int row = 0; row < g->h; ++row) {
            // Rows are packed eight pixels to a byte, leftmost in the high bit: column 10 is mask
            // 0x20 of byte 1. Clear bits plot nothing, so the background shows through.
            const uint8_t* p = g->bits.data() + static_cast<size_t>(row) * g->pitch;
            for (int col = 0; col < g->w; ++col)
                if (p[col >> 3] & (0x80 >> (col & 7))) canvas.plot(pen + g->left + col, base - g->top + row);
        }
        pen += g->advance;
    }
}

#else  // no font libraries in this build: the list of fonts cannot be built

struct FontSystem::Impl {
    FontMetrics met;
};
FontSystem::FontSystem() : impl_(std::make_unique<Impl>()) {}
FontSystem::~FontSystem() = default;
int FontSystem::listFonts() { return -1; }
int FontSystem::count() const { return 0; }
std::string FontSystem::faceOf(int) const { return {}; }
bool FontSystem::select(std::string_view) { return false; }
FontMetrics FontSystem::metrics() const { return impl_->met; }
int FontSystem::textWidth(std::string_view text) const {
    // With no face to measure, the width is an estimate from the average character width.
    return static_cast<int>(text.size()) * impl_->met.avgw;
}
void FontSystem::draw(Canvas&, int, int, std::string_view) const {}

#endif

}  // namespace zix::platform
