/*
 * Holds the profile-file document: parsing, lookup, editing and writing back. parseOwned picks
 * GB18030 or UTF-8 input, and fromText splits the text into lines. addLine files each line under
 * the preamble or the current section and records hashed section and key names. After parsing
 * those hash lists are sorted, so findSection and findKey can binary-search them and then confirm
 * a match by comparing folded text. set either rewrites a line into m_owned or inserts a new owned
 * line while keeping the lists sorted. serialize rebuilds the file from the lines plus any unread
 * tail.
 */
#include "storage/IniFile.h"

#include "storage/AtomicFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace sorvane::storage {

namespace {

// LF is not listed because fromText has already split on it; a CR inside a line counts as a blank,
// but trim only drops blanks at the ends.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Blanks are below 0x30 and so never part of a multi-byte character: trimming by byte is
// safe for GB18030.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The profile functions compare names without regard to case. Folding only single-byte
// characters keeps the trail bytes of double-byte characters, which may be ASCII
// letters, from matching other characters.
std::string fold(std::string_view name)
{
    name = trim(name);
    std::string out(name);
    for (std::size_t i = 0; i < out.size();) {
        // charLength gives 1 for ASCII and for a lone or invalid byte, so only those can be
        // folded; for example "KeyA" becomes "keya", while the second byte of a two-byte character
        // is stepped over unchanged.
        const std::size_t len = text::charLength(out, i);
        if (len == 1 && out[i] >= 'A' && out[i] <= 'Z')
            out[i] = static_cast<char>(out[i] - 'A' + 'a');
        i += len;
    }
    return out;
}

// Offset of the single-byte character `c` at or after `from`, stepping by character.
std::size_t findChar(std::string_view s, char c, std::size_t from)
{
    // Stepping by charLength means a byte equal to `c` that is the second byte of a two-byte
    // character is never returned.
    for (std::size_t i = from; i < s.size();) {
        const std::size_t len = text::charLength(s, i);
        if (len == 1 && s[i] == c)
            return i;
        i += len;
    }
    return std::string_view::npos;
}

// Returns `s` itself when it holds no line break, else a copy in `buffer` with blanks
// in their place.
std::string_view withoutLineBreaks(std::string_view s, std::string &buffer)
{
    // The returned view may point into `buffer`, so the caller must keep `buffer` alive as long as
    // it uses the result; set declares its three buffers first for this reason.
    if (s.find_first_of("\r\n") == std::string_view::npos)
        return s;
    buffer.assign(s);
    for (char &c : buffer)
        if (c == '\r' || c == '\n')
            c = ' ';
    return buffer;
}

// Worked example: 10 238 single bytes followed by a two-byte character. At end = 10 238, len = 2
// and 10 240 > 10 239, so the loop stops and the value comes back as 10 238 bytes instead of
// splitting the character.
std::string_view capValue(std::string_view value)
{
    if (value.size() <= IniFile::kMaxValueBytes)
        return value;
    std::size_t end = 0;
    while (end < value.size()) {
        const std::size_t len = text::charLength(value, end);
        if (end + len > IniFile::kMaxValueBytes)
            break;
        end += len;
    }
    return value.substr(0, end);
}

bool isBlankLine(std::string_view line)
{
    return trim(line).empty();
}

// FNV-1a of a folded name.
std::uint32_t hashName(std::string_view folded)
{
    // These are the standard 32-bit FNV-1a offset basis and prime, and hashOfFolded repeats them.
    std::uint32_t h = 2166136261u;
    for (const char c : folded) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

// hashName(fold(name)) without building the folded text: parsing hashes every key.
std::uint32_t hashOfFolded(std::string_view name)
{
    // Must stay byte-for-byte equal to hashName(fold(name)): the index is built with this function
    // and searched with hashName, so if the two drift apart every lookup silently misses.
    name = trim(name);
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t len = text::charLength(name, i);
        for (std::size_t k = 0; k < len; ++k) {
            char c = name[i + k];
            if (len == 1 && c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            h ^= static_cast<unsigned char>(c);
            h *= 16777619u;
        }
        i += len;
    }
    return h;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Offsets at or beyond this are not indexed (a line's offsets are 32-bit).
constexpr std::size_t kMaxIndexedOffset = std::size_t { 1 } << 31;

} // namespace

// Copies the bytes once; load passes its buffer to parseOwned directly to avoid that copy.
IniFile IniFile::parse(std::string_view bytes)
{
    return parseOwned(std::string(bytes));
}

IniFile IniFile::parseOwned(std::string bytes)
{
    const std::string_view view = bytes;
    // The BOM test compares only the first three bytes; a shorter input simply gives a shorter
    // substring that does not match.
    const bool bom = view.substr(0, kUtf8Bom.size()) == kUtf8Bom;
    // Pure ASCII is well-formed GB18030, so it stays on the byte path and is never converted. If a
    // file starts with a BOM but is not valid UTF-8, it is kept raw and the BOM is not remembered.
    if ((bom || !text::isWellFormedGb(view)) && text::isUtf8(view))
        return fromText(text::utf8ToGb(bom ? view.substr(kUtf8Bom.size()) : view), true, bom);
    return fromText(std::move(bytes), false, false);
}

IniFile IniFile::fromText(std::string text, bool utf8, bool bom)
{
    IniFile doc;
    doc.m_text = std::move(text);
    doc.m_utf8 = utf8;
    doc.m_bom = bom;
    const std::string_view all = doc.m_text;
    std::size_t pos = 0;
    // Empty text produces no lines, and a final LF adds no empty line, because pos then equals the
    // size and the loop ends.
    while (pos < all.size()) {
        // LF never occurs inside a GB18030 character, so a byte search finds line ends.
        const std::size_t lf = all.find('\n', pos);
        const std::size_t end = lf == std::string_view::npos ? all.size() : lf;
        std::size_t length = end - pos;
        if (length > 0 && all[end - 1] == '\r')
            --length;
        // Checking `end` against 2^31 guarantees that start and length fit the 32-bit Line fields.
        // If either cap is hit, or addLine refuses a header, m_tail marks the line where unread
        // text begins, and that line is included in the tail.
        if (doc.m_lineCount >= kMaxLines || end >= kMaxIndexedOffset
            || !doc.addLine(static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(length))) {
            doc.m_tail = pos;
            break;
        }
        pos = lf == std::string_view::npos ? all.size() : lf + 1;
    }
    // Names are pushed in index order, so sorting by (hash, index) keeps the first spelling of a
    // name ahead of later duplicates. The lower_bound calls in findSection and findKey depend on
    // this sort.
    std::sort(doc.m_sectionIndex.begin(), doc.m_sectionIndex.end());
    for (Section &section : doc.m_sections)
        std::sort(section.keys.begin(), section.keys.end());
    return doc;
}

std::string_view IniFile::textOf(const Line &line) const
{
    if (line.owned != kNone)
        return m_owned[line.owned];
    return std::string_view(m_text).substr(line.start, line.length);
}

std::string_view IniFile::nameOf(const Section &section) const
{
    // nameStart is measured within the header's own text; for a header made by set it is 1, just
    // after the '['.
    return textOf(section.header).substr(section.nameStart, section.nameLength);
}

std::string_view IniFile::keyOf(const Line &line) const
{
    // Only valid on a key line: equals must not be kNone.
    return trim(textOf(line).substr(0, line.equals));
}

// A line over kMaxLineBytes is still stored, but only as a plain line. Anything after the ']' of a
// header is ignored. A '[' with no ']' falls through to the key test, so "[abc=1" becomes key
// "[abc".
bool IniFile::addLine(std::uint32_t start, std::uint32_t length)
{
    const std::string_view text = std::string_view(m_text).substr(start, length);
    Line line { start, length };
    if (text.size() <= kMaxLineBytes) {
        std::size_t first = 0;
        while (first < text.size() && isBlank(text[first]))
            ++first;
        if (first < text.size() && text[first] == '[') {
            const std::size_t close = findChar(text, ']', first + 1);
            if (close != std::string_view::npos) {
                // Refusing here leaves this header uncounted, so fromText starts the kept-unread
                // tail at this very line.
                if (m_sections.size() >= kMaxSections)
                    return false;
                std::size_t nameStart = first + 1;
                std::size_t nameEnd = close;
                while (nameStart < nameEnd && isBlank(text[nameStart]))
                    ++nameStart;
                while (nameEnd > nameStart && isBlank(text[nameEnd - 1]))
                    --nameEnd;
                Section section;
                section.header = line;
                section.nameStart = static_cast<std::uint32_t>(nameStart);
                section.nameLength = static_cast<std::uint32_t>(nameEnd - nameStart);
                m_sectionIndex.push_back({ hashOfFolded(text.substr(nameStart, nameEnd - nameStart)),
                    static_cast<std::uint32_t>(m_sections.size()) });
                m_sections.push_back(std::move(section));
                ++m_lineCount;
                return true;
            }
        }
        // The search starts at the first non-blank byte, so "=x" is a key line with an empty key
        // name.
        const std::size_t equals = findChar(text, '=', first);
        if (equals != std::string_view::npos)
            line.equals = static_cast<std::uint32_t>(equals);
    }
    ++m_lineCount;
    // Lines before any header are never indexed, which is why lookups cannot find them.
    if (m_sections.empty()) {
        m_preamble.push_back(line);
        return true;
    }
    Section &section = m_sections.back();
    // A key's NameRef index is its position in section.lines, so inserting lines before an indexed
    // key would invalidate it.
    if (line.equals != kNone)
        section.keys.push_back(
            { hashOfFolded(text.substr(0, line.equals)), static_cast<std::uint32_t>(section.lines.size()) });
    section.lines.push_back(line);
    return true;
}

Result<IniFile> IniFile::load(const std::filesystem::path &path)
{
    Result<std::string> bytes = readFile(path, kMaxFileBytes);
    if (!bytes)
        return bytes.error();
    return parseOwned(std::move(bytes.value()));
}

Result<IniFile> IniFile::loadForUpdate(const std::filesystem::path &path)
{
    Result<IniFile> existing = load(path);
    if (!existing
        && (existing.error().code == ErrorCode::NotFound || existing.error().code == ErrorCode::TooLarge))
        return IniFile();
    return existing;
}

std::string IniFile::serialize() const
{
    const std::string_view tail
        = m_tail == std::string::npos ? std::string_view() : std::string_view(m_text).substr(m_tail);
    // This is only a reservation: 2 bytes per line for CRLF, plus one eighth of the tail as a
    // guess at how much LF-to-CRLF growth it needs.
    std::size_t size = tail.size() + tail.size() / 8 + 2;
    for (const Line &line : m_preamble)
        size += line.length + 2;
    for (const Section &section : m_sections) {
        size += section.header.length + 2;
        for (const Line &line : section.lines)
            size += line.length + 2;
    }
    std::string out;
    out.reserve(size);
    const auto put = [&out](std::string_view text) {
        out += text;
        out += "\r\n";
    };
    for (const Line &line : m_preamble)
        put(textOf(line));
    for (const Section &section : m_sections) {
        put(textOf(section.header));
        for (const Line &line : section.lines)
            put(textOf(line));
    }
    // The unread rest, line by line as parse() would have split it.
    for (std::size_t pos = 0; pos < tail.size();) {
        const std::size_t lf = tail.find('\n', pos);
        const std::size_t end = lf == std::string_view::npos ? tail.size() : lf;
        std::string_view line = tail.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        put(line);
        pos = lf == std::string_view::npos ? tail.size() : lf + 1;
    }
    // A UTF-8 document is assembled as GB18030 and converted back in one step, with the BOM
    // restored only if the file had one.
    if (!m_utf8)
        return out;
    std::string utf8 = m_bom ? std::string(kUtf8Bom) : std::string();
    utf8 += text::gbToUtf8(out);
    return utf8;
}

Result<void> IniFile::save(const std::filesystem::path &path) const
{
    return writeFileAtomically(path, serialize());
}

const IniFile::Section *IniFile::findSection(std::string_view section) const
{
    const std::string folded = fold(section);
    const std::uint32_t hash = hashName(folded);
    // lower_bound with index 0 lands on the first entry carrying this hash. Hash collisions are
    // settled by the folded-text comparison, and the first match in index order is the section
    // that comes first in the file.
    for (auto it = std::lower_bound(m_sectionIndex.begin(), m_sectionIndex.end(), NameRef { hash, 0 });
         it != m_sectionIndex.end() && it->hash == hash; ++it) {
        const Section &candidate = m_sections[it->index];
        if (fold(nameOf(candidate)) == folded)
            return &candidate;
    }
    return nullptr;
}

IniFile::Section *IniFile::findSection(std::string_view section)
{
    // The const_cast is sound because this overload is only reached through a non-const object.
    return const_cast<Section *>(std::as_const(*this).findSection(section));
}

std::uint32_t IniFile::findKey(const Section &section, std::string_view foldedKey) const
{
    const std::uint32_t hash = hashName(foldedKey);
    for (auto it = std::lower_bound(section.keys.begin(), section.keys.end(), NameRef { hash, 0 });
         it != section.keys.end() && it->hash == hash; ++it) {
        if (fold(keyOf(section.lines[it->index])) == foldedKey)
            return it->index;
    }
    return kNone;
}

std::optional<GbString> IniFile::value(std::string_view section, std::string_view key) const
{
    const Section *s = findSection(section);
    if (!s)
        return std::nullopt;
    const std::uint32_t index = findKey(*s, fold(key));
    if (index == kNone)
        return std::nullopt;
    const Line &line = s->lines[index];
    // The value is everything after the first '=', trimmed and then capped, so " k = v " gives
    // "v".
    return GbString(capValue(trim(textOf(line).substr(line.equals + 1))));
}

GbString IniFile::get(std::string_view section, std::string_view key, std::string_view fallback) const
{
    std::optional<GbString> v = value(section, key);
    return v ? std::move(*v) : GbString(fallback);
}

bool IniFile::hasSection(std::string_view section) const
{
    return findSection(section) != nullptr;
}

std::vector<GbString> IniFile::sectionNames() const
{
    std::vector<GbString> names;
    names.reserve(m_sections.size());
    for (const Section &section : m_sections)
        names.emplace_back(nameOf(section));
    return names;
}

// start is left at 0 because textOf reads owned lines from m_owned. Entries are never removed, so
// every stored owned index remains valid.
IniFile::Line IniFile::ownedLine(std::string text, std::uint32_t equals)
{
    Line line;
    line.length = static_cast<std::uint32_t>(text.size());
    line.equals = equals;
    line.owned = static_cast<std::uint32_t>(m_owned.size());
    m_owned.push_back(std::move(text));
    return line;
}

void IniFile::set(std::string_view sectionName, std::string_view keyName, std::string_view value)
{
    std::string sectionBuffer, keyBuffer, valueBuffer;
    const std::string_view cleanSection = withoutLineBreaks(trim(sectionName), sectionBuffer);
    const std::string_view cleanKey = withoutLineBreaks(trim(keyName), keyBuffer);
    const std::string_view cleanValue = withoutLineBreaks(value, valueBuffer);

    Section *section = findSection(cleanSection);
    if (!section) {
        Section created;
        created.header = ownedLine("[" + std::string(cleanSection) + "]", kNone);
        created.nameStart = 1;
        created.nameLength = static_cast<std::uint32_t>(cleanSection.size());
        // The new section has the highest index, so it goes after its equal hashes.
        const NameRef ref { hashName(fold(cleanSection)), static_cast<std::uint32_t>(m_sections.size()) };
        m_sectionIndex.insert(std::upper_bound(m_sectionIndex.begin(), m_sectionIndex.end(), ref), ref);
        m_sections.push_back(std::move(created));
        section = &m_sections.back();
    }

    const std::string foldedKey = fold(cleanKey);
    const std::uint32_t index = findKey(*section, foldedKey);
    if (index != kNone) {
        // The key keeps the spelling it has in the file.
        Line &line = section->lines[index];
        const std::string_view text = textOf(line);
        const std::string_view key = trim(text.substr(0, line.equals));
        // key.size() == line.equals holds only when there are no blanks before the key or before
        // the '='. The value is compared untrimmed, so "k = v" is rewritten as "k=v".
        if (key.size() == line.equals && text.substr(line.equals + 1) == cleanValue)
            return; // already "key=value": saving over the loaded file mostly lands here
        std::string replaced;
        replaced.reserve(key.size() + 1 + cleanValue.size());
        replaced.append(key).append("=").append(cleanValue);
        const auto equals = static_cast<std::uint32_t>(key.size());
        // An owned line is rewritten in place, so setting the same key again does not grow
        // m_owned; a line still pointing into m_text becomes owned only once.
        if (line.owned != kNone) {
            m_owned[line.owned] = std::move(replaced);
            line.length = static_cast<std::uint32_t>(m_owned[line.owned].size());
            line.equals = equals;
        } else {
            line = ownedLine(std::move(replaced), equals);
        }
        return;
    }

    // After the section's last non-blank line, so blank lines that separate it from the
    // next section stay where they are. Only blank lines move, so no key index changes.
    std::size_t at = section->lines.size();
    // Example: for lines ["a=1", "", ""], at ends at 1, the new key goes to index 1, and the two
    // blanks shift to indices 2 and 3.
    while (at > 0 && isBlankLine(textOf(section->lines[at - 1])))
        --at;
    std::string text(cleanKey);
    text.append("=").append(cleanValue);
    const Line line = ownedLine(std::move(text), static_cast<std::uint32_t>(cleanKey.size()));
    section->lines.insert(section->lines.begin() + static_cast<std::ptrdiff_t>(at), line);
    const NameRef ref { hashName(foldedKey), static_cast<std::uint32_t>(at) };
    // Inserting at upper_bound keeps keys sorted by (hash, index), which findKey's lower_bound
    // requires.
    section->keys.insert(std::upper_bound(section->keys.begin(), section->keys.end(), ref), ref);
}

std::int64_t parseWholeNumber(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulates toward the negative bound, which holds one more value.
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // This test is equivalent to n*10 − digit < kMin. For "9223372036854775808", the last step
        // has n equal to the bound, passes, and lands exactly on kMin.
        if (n < (kMin + digit) / 10) {
            n = kMin;
            break;
        }
        n = n * 10 - digit;
    }
    if (negative)
        return n;
    // Negating kMin is impossible, so kMin maps to the maximum. That covers both positive overflow
    // and a positive 9223372036854775808, while "-0" gives 0.
    return n == kMin ? std::numeric_limits<std::int64_t>::max() : -n;
}

} // namespace sorvane::storage
