// Feeds arbitrary bytes to every text conversion, as GB18030, as UTF-8, as UTF-16 and
// under a charset name taken from the input, and checks what holds for any input.
#include "text/Encoding.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace sorvane::text;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string charset = in.ConsumeRandomLengthString(12);
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    // From GB18030: every byte becomes at most one replacement (3 bytes of UTF-8), the
    // result is valid UTF-8, and both routes back agree.
    const std::string utf8 = gbToUtf8(bytes);
    check(utf8.size() <= 3 * bytes.size());
    check(isUtf8(utf8));
    const std::u16string utf16 = gbToUtf16(bytes);
    check(utf16.size() <= bytes.size());
    const GbString viaUtf8 = utf8ToGb(utf8);
    check(viaUtf8 == utf16ToGb(utf16));
    // Once converted, a text goes round unchanged.
    check(isWellFormedGb(viaUtf8));
    check(gbToUtf8(viaUtf8) == utf8);
    check(utf8ToGb(gbToUtf8(viaUtf8)) == viaUtf8);

    // To GB18030: at most one 4-byte replacement per input byte, and the result reads back
    // to the same text.
    const GbString gb = utf8ToGb(bytes);
    check(gb.size() <= 4 * bytes.size());
    check(isWellFormedGb(gb));
    check(utf8ToGb(gbToUtf8(gb)) == gb);
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(
            static_cast<unsigned char>(bytes[2 * i]) | static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    const GbString fromUnits = utf16ToGb(units);
    check(fromUnits.size() <= 4 * units.size());
    check(utf16ToGb(gbToUtf16(fromUnits)) == fromUnits);

    const GbString declared = toGb(bytes, charset);
    check(isWellFormedGb(declared));

    // Cutting never splits a character and never grows.
    const GbString cut = cutToLength(bytes, size % 64);
    check(cut.size() <= size % 64 && bytes.compare(0, cut.size(), cut) == 0);
    check(cut.size() == bytes.size() || cut.size() + charLength(bytes, cut.size()) > size % 64);
    return 0;
}
