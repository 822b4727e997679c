#pragma once
// Texts read from music files and their names, turned into the UTF-8 the station's
// replies carry.
//
// Chinese music files often hold GBK bytes in places labelled Latin-1 (ID3v1, ID3v2
// frames of encoding 0), sometimes in only some frames of one file. The rule here:
// bytes labelled Latin-1 that are valid GB18030 and decode to at least one CJK
// character (Han, kana, Hangul or CJK punctuation) are read as GB18030; anything else
// labelled Latin-1 is Latin-1.

#include <string>
#include <string_view>

namespace sorvane::station::library {

// Bytes labelled Latin-1, by the rule above, as UTF-8.
std::string latin1OrGb18030(std::string_view bytes);

// An ID3v1 field of `width` bytes (NULs and trailing spaces already cut off): as
// latin1OrGb18030, except that a field filling its whole width may end in the first
// byte of a GB character cut off by the width, which is then dropped.
std::string id3v1Field(std::string_view bytes, size_t width);

// Bytes of unknown encoding (file names, lyric files without a BOM): UTF-8 when they
// are valid UTF-8, else by the rule above.
std::string anyBytesToUtf8(std::string_view bytes);

// Installs the rule as TagLib's reader of ID3v1 and ID3v2 Latin-1 texts (and of the
// unlabelled texts of WAV files' RIFF INFO, after UTF-8), and silences
// TagLib's debug messages. TagLib keeps these in globals: call once, before any thread
// reads tags.
void installTagLibLatin1Rule();

} // namespace sorvane::station::library
