// sorvane-qr: the program's QR encoder on the command line.
//
//   sorvane-qr [--level L|M|Q|H] [--size W[xH]] [--out FILE] [--matrix] TEXT
//   sorvane-qr --help | --version
//
// TEXT (UTF-8) is encoded as the program encodes a share link. Without --matrix the BMP
// picture goes to FILE or stdout; with --matrix stdout gets "version V level X mask M"
// and one line per module row ('#' dark, '.' light, no quiet zone).
// Exit codes: 0 done, 1 bad arguments or output failure, 2 encoder error.
#include "qr/Encoder.h"
#include "qr/ModuleError.h"
#include "share/QrPicture.h"
#include "text/Encoding.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The one-line usage text printed to stderr whenever parsing fails, in place of the full help.
constexpr std::string_view kUsage
    = "usage: sorvane-qr [--level L|M|Q|H] [--size W[xH]] [--out FILE] [--matrix] TEXT\n";

// Every option, for --help and the manual page made from it.
constexpr std::string_view kHelp
    = "Usage: sorvane-qr [OPTION]... TEXT\n"
      "Write the QR code of TEXT as Sorvane makes it for a share link: a 24-bit BMP picture\n"
      "on standard output or in FILE, or with --matrix the symbol's modules as text.\n"
      "TEXT is UTF-8 and is encoded in GB18030 bytes, as the program encodes a link.\n"
      "\n"
      "Options:\n"
      "  --level L|M|Q|H  error correction level (default L)\n"
      "  --size W[xH]     picture width and height in pixels, each 1 to 4096; W alone\n"
      "                   makes a square (default 100x100)\n"
      "  --out FILE       write the picture to FILE instead of standard output\n"
      "  --matrix         print \"version V level X mask M\", then one line per module row\n"
      "                   ('#' dark, '.' light, no quiet zone) instead of a picture\n"
      "  --               end of options: the next argument is TEXT even if it starts\n"
      "                   with '-'\n"
      "  -h, --help       print this help and exit\n"
      "  --version        print the version and exit\n";

// Parsed command line. An option that is absent keeps its default here: level L, 100x100, no file
// so stdout, picture mode.
struct Options
{
    bool help = false;
    bool version = false;
    std::string level = "L";
    int width = 100;
    int height = 100;
    std::optional<std::string> out;
    bool matrix = false;
    std::string text;
};

// Accepts only a decimal number that fills the whole string and lies in 1..kMaxPictureSide. An
// empty string, a leading '+', trailing text, a negative or overflowing number all give nullopt.
std::optional<int> parseSide(std::string_view s)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || value < 1
        || value > sorvane::share::kMaxPictureSide)
        return std::nullopt;
    return value;
}

// Splits at the first x or X: "300x200" gives 300 by 200 and "300" alone gives 300 by 300. "300x"
// and "x200" fail because one side is empty. Options changes only when both sides are valid.
bool parseSize(std::string_view s, Options &options)
{
    const std::size_t x = s.find_first_of("xX");
    const auto w = parseSide(s.substr(0, x));
    const auto h = x == std::string_view::npos ? w : parseSide(s.substr(x + 1));
    if (!w || !h)
        return false;
    options.width = *w;
    options.height = *h;
    return true;
}

// Exactly one character from LMQH in either case. The letter is stored as typed and handed on to
// share::levelFromText.
bool validLevel(std::string_view level)
{
    return level.size() == 1 && std::string_view("LMQHlmqh").find(level[0]) != std::string_view::npos;
}

// Walks argv once. --help or --version return at once, so the arguments after them and even a
// missing TEXT are ignored. After "--" every argument is text. A lone "-" is also text. An unknown
// dash option, a second text, a missing option value or no text gives nullopt.
std::optional<Options> parseArguments(int argc, char **argv)
{
    Options options;
    bool haveText = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the following argument as the option's value by advancing i, so "--out -x" writes
        // to a file named "-x". Returns nullopt when the option is the last argument.
        const auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string_view(argv[++i]);
        };
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            options.help = true;
            return options;
        } else if (!optionsEnded && arg == "--version") {
            options.version = true;
            return options;
        } else if (!optionsEnded && arg == "--level") {
            const auto v = value();
            if (!v || !validLevel(*v))
                return std::nullopt;
            options.level = *v;
        } else if (!optionsEnded && arg == "--size") {
            const auto v = value();
            if (!v || !parseSize(*v, options))
                return std::nullopt;
        } else if (!optionsEnded && arg == "--out") {
            const auto v = value();
            if (!v || v->empty())
                return std::nullopt;
            options.out = std::string(*v);
        } else if (!optionsEnded && arg == "--matrix") {
            options.matrix = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return std::nullopt;
        } else if (!haveText) {
            options.text = arg;
            haveText = true;
        } else {
            return std::nullopt;
        }
    }
    if (!haveText)
        return std::nullopt;
    return options;
}

// True only when every byte was written and the flush succeeded, so a short write or failed flush
// becomes exit code 1.
bool writeAll(std::FILE *file, const void *data, std::size_t size)
{
    return std::fwrite(data, 1, size, file) == size && std::fflush(file) == 0;
}

// Encodes at the given level into the record from qr::moduleQrCode. It then prints that record's
// version, level and mask, followed by one text row per module row.
int printMatrix(const sorvane::text::GbString &content, const std::string &level)
{
    using namespace sorvane;
    share::requireContent(content);
    const qr::EcLevel ecLevel = share::levelFromText(level);
    qr::二维码类 &record = qr::moduleQrCode();
    qr::编码类().编码(content, ecLevel, record);
    const qr::字节矩阵类 &m = record.matrix();
    std::string out = "version " + std::to_string(record.version()) + " level " + record.ecLevel().name()
        + " mask " + std::to_string(record.maskPattern()) + "\n";
    // Rows go top to bottom and each row left to right through record.矩阵取值(x, y), so the first
    // text line is the symbol's top row.
    for (int y = 0; y < m.height(); ++y) {
        for (int x = 0; x < m.width(); ++x)
            out += record.矩阵取值(x, y) ? '#' : '.';
        out += '\n';
    }
    // The whole text is built first and written in one call, so one check covers every row.
    return writeAll(stdout, out.data(), out.size()) ? 0 : 1;
}

// share::创建二维码 gets the chosen level and size and the colours 0xFFFFFF and 0x000000. The resulting
// bytes go to stdout or to the --out file.
int writePicture(const sorvane::text::GbString &content, const Options &options)
{
    using namespace sorvane;
    const share::Picture picture
        = share::创建二维码(content, options.level, options.width, options.height, 0xFFFFFF, 0x000000);
    if (!options.out)
        return writeAll(stdout, picture.data(), picture.size()) ? 0 : 1;
    std::FILE *file = std::fopen(options.out->c_str(), "wb");
    // The file is closed even when writing failed. A failed close returns 1 with no message. A
    // failed open or write is reported on stderr.
    const bool written = file && writeAll(file, picture.data(), picture.size());
    if (file && std::fclose(file) != 0)
        return 1;
    if (!written) {
        std::fprintf(stderr, "sorvane-qr: cannot write %s\n", options.out->c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const std::optional<Options> options = parseArguments(argc, argv);
    if (!options) {
        std::fputs(kUsage.data(), stderr);
        return 1;
    }
    if (options->help)
        return writeAll(stdout, kHelp.data(), kHelp.size()) ? 0 : 1;
    if (options->version)
        return std::printf("sorvane-qr %s\n", SORVANE_VERSION) > 0 && std::fflush(stdout) == 0 ? 0 : 1;
    try {
        const sorvane::text::GbString content = sorvane::text::utf8ToGb(options->text);
        return options->matrix ? printMatrix(content, options->level) : writePicture(content, *options);
    } catch (const sorvane::qr::ModuleError &e) {
        std::string message = e.boxTextUtf8();
        // Each CR of a CRLF pair is erased and the search resumes at the kept LF, so "a\r\nb"
        // becomes "a\nb".
        for (std::size_t at = message.find("\r\n"); at != std::string::npos; at = message.find("\r\n", at))
            message.erase(at, 1);
        std::fprintf(stderr, "%s\n", message.c_str());
        return 2;
    }
}
