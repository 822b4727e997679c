#include "text/Iconv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sorvane::text {

Iconv::Iconv(const char *to, const char *from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        m_cd = cd;
        m_owner.reset(cd);
    }
}

std::string Iconv::convert(std::string_view in, std::string_view replacement, UnitLength unitLength)
{
    return convert(in, [replacement, unitLength](std::string_view text, std::size_t pos) {
        return Substitute { unitLength ? unitLength(text, pos) : 1, replacement };
    });
}

std::string Iconv::convert(std::string_view in, const OnInvalid &onInvalid)
{
    std::string out;
    if (!m_cd)
        return out;
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr); // reset shift state
    // Room for `need` more bytes after `used`, growing geometrically so that the total
    // work of all growth stays linear in the output.
    std::size_t used = 0;
    const auto reserveMore = [&out, &used](std::size_t need) {
        if (out.size() - used < need)
            out.resize(std::max(out.size() * 2, used + need));
    };
    out.resize(in.size() + in.size() / 2 + 16);

    char *src = const_cast<char *>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char *dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        const size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
        const int err = errno;
        used = out.size() - dstLeft;
        if (r != static_cast<size_t>(-1))
            break;
        if (err == E2BIG) {
            reserveMore(out.size() - used + 16);
            continue;
        }
        // EILSEQ (invalid or unmapped) or EINVAL (cut off at the end): replace one source
        // character, go on after it.
        const std::size_t pos = in.size() - srcLeft;
        const Substitute sub = onInvalid ? onInvalid(in, pos) : Substitute {};
        const std::size_t skip = std::min(std::max<std::size_t>(sub.skip, 1), srcLeft);
        reserveMore(sub.replacement.size());
        if (!sub.replacement.empty())
            std::memcpy(out.data() + used, sub.replacement.data(), sub.replacement.size());
        used += sub.replacement.size();
        src += skip;
        srcLeft -= skip;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state.
    for (;;) {
        char *dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        const size_t r = iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        const int err = errno;
        used = out.size() - dstLeft;
        if (r != static_cast<size_t>(-1) || err != E2BIG)
            break;
        reserveMore(out.size() - used + 16);
    }
    out.resize(used);
    return out;
}

} // namespace sorvane::text
