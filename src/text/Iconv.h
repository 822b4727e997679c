// RAII owner of one iconv conversion descriptor.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace sorvane::text {

class Iconv
{
public:
    // Opens a converter from `from` to `to` (iconv names). valid() is false when the
    // pair is unknown to the system.
    Iconv(const char *to, const char *from);

    bool valid() const { return m_cd != nullptr; }

    // Tells how many input bytes to skip at a position where conversion failed: the
    // length of the source character there, or 1 for a byte that starts none.
    using UnitLength = std::size_t (*)(std::string_view in, std::size_t pos);

    // What stands in the output for input that cannot be converted at `pos`: `skip`
    // input bytes (at least 1 is skipped, at most what is left) become `replacement`,
    // already in the target encoding.
    struct Substitute
    {
        std::size_t skip = 1;
        std::string_view replacement;
    };
    using OnInvalid = std::function<Substitute(std::string_view in, std::size_t pos)>;

    // Converts `in`. Each input character that cannot be converted (invalid, cut off or
    // unmapped) is skipped as `unitLength` says and `replacement` (already in the
    // target encoding) is written instead.
    std::string convert(std::string_view in, std::string_view replacement, UnitLength unitLength = nullptr);
    // The same with the stand-in chosen by `onInvalid` at each failure.
    //
    // Time and memory are linear in the input whatever it holds: the output grows by
    // doubling and is never shrunk or refilled per failure.
    std::string convert(std::string_view in, const OnInvalid &onInvalid);

private:
    struct Closer
    {
        void operator()(void *cd) const { iconv_close(static_cast<iconv_t>(cd)); }
    };
    std::unique_ptr<void, Closer> m_owner;
    iconv_t m_cd = nullptr;
};

} // namespace sorvane::text
