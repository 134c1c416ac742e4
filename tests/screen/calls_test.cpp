// The screen routines that other layers call keep the one argument order of
// screen/calls.h: each name is one function of exactly this type (a second
// declaration in another order would make the name ambiguous here and the
// test would not compile); the owners' headers are included beside it.
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "screen/calls.h"
#include "screen/menus.h"
#include "screen/screen.h"

namespace zix::screen {
namespace {

static_assert(std::is_same_v<decltype(&scrsave), void (*)(int, int, int, int, int)>);
static_assert(std::is_same_v<decltype(&fillrect), void (*)(int, int, int, int, int, int)>);
static_assert(std::is_same_v<decltype(&panopen), bool (*)(int&, int&, int&, int&, std::string_view, int, int)>);
static_assert(std::is_same_v<decltype(&panscal), void (*)(double, double, double, double, double, double)>);
static_assert(
    std::is_same_v<decltype(&formdlg),
                   void (*)(int, int, int, std::string_view, int, std::string_view, int, int, int, int,
                            std::span<const int>, std::span<const std::string>, int, std::span<std::string>, int,
                            std::span<const int>, int, int&)>);
static_assert(std::is_same_v<decltype(&btntext), void (*)(int, int, int, int, std::string_view, int)>);

}  // namespace
}  // namespace zix::screen
