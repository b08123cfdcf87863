// Build-time tool: compresses the interface's files with Brotli into a C++ table that is
// compiled into the executable, and makes the 32x32 window icon from the logo.
//
//   lumbra_assetpack OUTPUT.cpp LOGO.ico KEY=FILE...
//
// Every KEY=FILE pair becomes one entry of the table under KEY ("/..."). The window icon is
// the logo scaled to 32 pixels wide, centred on an opaque white square, as 8-bit RGBA.

#include <brotli/encode.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Reports the error on standard error and ends the tool with status 1, so the build step fails.
// The output file is opened only at the end of main, so any failure before that leaves a previous
// output untouched.
[[noreturn]] void fail(const std::string& text) {
    std::fprintf(stderr, "lumbra_assetpack: %s\n", text.c_str());
    std::exit(1);
}

// Reads the whole file in binary mode, with no newline translation. A missing or unreadable path
// ends the tool; an empty file gives an empty vector.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes compress(const Bytes& input, BrotliEncoderMode mode) {
    // The buffer is the encoder's worst-case bound plus spare room. `size` goes in as the capacity
    // and comes back as the compressed length, and the buffer is cut to that length.
    Bytes out(BrotliEncoderMaxCompressedSize(input.size()) + 1024);
    size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, mode, input.size(), input.data(),
                               &size, out.data()))
        fail("compression failed");
    out.resize(size);
    return out;
}

// Picks the encoder's hint from the file path's extension. The test is case-sensitive, so
// "LOGO.SVG" is compressed as generic data.
BrotliEncoderMode modeFor(std::string_view path) {
    if (path.ends_with(".ttf") || path.ends_with(".otf"))
        return BROTLI_MODE_FONT;
    if (path.ends_with(".qss") || path.ends_with(".css") || path.ends_with(".svg") || path.ends_with(".txt"))
        return BROTLI_MODE_TEXT;
    return BROTLI_MODE_GENERIC;
}

// Little-endian reads that stay inside the buffer: a read past the end ends the tool. The top byte
// is widened to uint32_t before its shift because 255 << 24 would overflow int.
uint32_t le32(const Bytes& b, size_t at) {
    if (at + 4 > b.size())
        fail("truncated icon file");
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t le16(const Bytes& b, size_t at) {
    if (at + 2 > b.size())
        fail("truncated icon file");
    return uint16_t(b[at] | b[at + 1] << 8);
}

struct Image {
    int width = 0, height = 0;
    std::vector<float> rgba; // straight alpha, 0..1, top row first
};

// Reads the first image of an icon file: a 32-bit BMP image with alpha.
Image readIcon(const Bytes& ico) {
    // Icon header: reserved 0, type 1 and at least one image. Byte 18 is the image-offset field of
    // the first 16-byte directory entry, which follows the 6-byte header.
    if (le16(ico, 0) != 0 || le16(ico, 2) != 1 || le16(ico, 4) < 1)
        fail("the logo is not an icon file");
    const size_t offset = le32(ico, 6 + 12);
    // The image must begin with a 40-byte bitmap info header, so an icon whose first image is
    // stored in another format is refused.
    if (le32(ico, offset) != 40)
        fail("the logo's image is not a BMP image");
    Image img;
    img.width = int(le32(ico, offset + 4));
    img.height = int(le32(ico, offset + 8)) / 2; // the height counts the mask too
    // Bytes 14 and 16 of that header hold the bits per pixel and the compression, where 0 means
    // uncompressed.
    if (le16(ico, offset + 14) != 32 || le32(ico, offset + 16) != 0)
        fail("the logo's image must hold 32 uncompressed bits a pixel");
    const size_t pixels = offset + 40;
    // Only the colour pixels are checked against the file size; the mask that follows them is
    // never read.
    if (img.width <= 0 || img.height <= 0 || pixels + size_t(img.width) * img.height * 4 > ico.size())
        fail("the logo's image is truncated");
    img.rgba.resize(size_t(img.width) * img.height * 4);
    for (int y = 0; y < img.height; ++y) {
        // For example, with a height of 48, output row 0 reads stored row 47.
        const size_t row = pixels + size_t(img.height - 1 - y) * img.width * 4; // stored bottom-up
        for (int x = 0; x < img.width; ++x) {
            const unsigned char* p = &ico[row + size_t(x) * 4];
            float* q = &img.rgba[(size_t(y) * img.width + x) * 4];
            // Each pixel is stored as B, G, R, A and is reordered here to R, G, B, A.
            q[0] = p[2] / 255.f;
            q[1] = p[1] / 255.f;
            q[2] = p[0] / 255.f;
            q[3] = p[3] / 255.f;
        }
    }
    return img;
}

// The logo scaled to fit a 32x32 square (area-weighted), composed over white; fully opaque.
Bytes windowIcon(const Image& logo) {
    constexpr int side = 32;
    // Example: a 64x48 logo gives scale 0.5, w 32, h 24, ox 0 and oy 4. The logo then fills target
    // rows 4 to 27, with white bands of 4 rows above and below it.
    const double scale = double(side) / std::max(logo.width, logo.height); // target px per source px
    const double w = logo.width * scale, h = logo.height * scale;
    const double ox = (side - w) / 2, oy = (side - h) / 2;
    Bytes out(side * side * 4);
    for (int ty = 0; ty < side; ++ty) {
        for (int tx = 0; tx < side; ++tx) {
            // The target pixel's square in source coordinates.
            const double x0 = (tx - ox) / scale, x1 = (tx + 1 - ox) / scale;
            const double y0 = (ty - oy) / scale, y1 = (ty + 1 - oy) / scale;
            // The square's area in source pixels, 1/scale²: 4 at scale 0.5, or 0.25 for a 16-pixel
            // logo scaled by 2.
            const double area = (x1 - x0) * (y1 - y0);
            double sum[3] = {0, 0, 0}, covered = 0;
            // Only source pixels that overlap the square are visited, clamped to the image. For a
            // target pixel in a white band the range is empty.
            for (int sy = std::max(0, int(std::floor(y0))); sy < std::min(logo.height, int(std::ceil(y1)));
                 ++sy) {
                // wy and wx are the lengths by which this source row and column overlap the
                // square, so `weight` is the shared area.
                const double wy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
                for (int sx = std::max(0, int(std::floor(x0))); sx < std::min(logo.width, int(std::ceil(x1)));
                     ++sx) {
                    const double wx = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
                    const float* p = &logo.rgba[(size_t(sy) * logo.width + sx) * 4];
                    const double weight = wx * wy;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += weight * (p[3] * p[c] + (1 - p[3])); // over white
                    covered += weight;
                }
            }
            unsigned char* q = &out[(size_t(ty) * side + tx) * 4];
            for (int c = 0; c < 3; ++c)
                q[c] = (unsigned char)std::lround(255 * (sum[c] + (area - covered)) / area);
            q[3] = 255;
        }
    }
    return out;
}

// Writes a C++ array definition with 24 values to a line. The comma after the last value is
// allowed in an initializer.
void writeArray(std::ostream& out, const std::string& name, const Bytes& data) {
    out << "const unsigned char " << name << "[] = {";
    for (size_t i = 0; i < data.size(); ++i) {
        if (i % 24 == 0)
            out << "\n";
        out << unsigned(data[i]) << ',';
    }
    out << "\n};\n";
}

// Makes a C++ string literal from the key. Every byte outside printable ASCII becomes a
// three-digit octal escape, so a following digit cannot join the escape: byte 1 followed by '7'
// gives \0017.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c < 0x20 || c >= 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 3)
        fail("usage: lumbra_assetpack OUTPUT.cpp LOGO.ico KEY=FILE...");
    std::ostringstream out;
    out << "// Generated at build time by lumbra_assetpack: the interface's files, Brotli-compressed.\n"
           "#include \"host/Assets.h\"\n\n"
           "namespace host::detail {\nnamespace {\n";
    // Holds each key and its compressed length in argument order. Index i is also the suffix of
    // the array "asset<i>" that holds the entry's data.
    std::vector<std::pair<std::string, size_t>> entries;
    for (int i = 3; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const size_t eq = arg.find('=');
        // The first '=' splits the argument, so a file path may contain '=' but a key cannot. A
        // key without the leading '/' ends the tool.
        if (eq == std::string_view::npos || !arg.starts_with('/'))
            fail("an entry is KEY=FILE with KEY beginning with \"/\": " + std::string(arg));
        const std::string key(arg.substr(0, eq)), file(arg.substr(eq + 1));
        // The compression mode comes from the file path, not from the key.
        const Bytes packed = compress(readFile(file), modeFor(file));
        writeArray(out, "asset" + std::to_string(entries.size()), packed);
        entries.emplace_back(key, packed.size());
    }
    // Each table entry pairs the quoted key with its array and compressed length. The count is
    // written beside the table.
    out << "} // namespace\n\nextern const AssetEntry compiledAssets[] = {\n";
    for (size_t i = 0; i < entries.size(); ++i)
        out << "    {" << quoted(entries[i].first) << ", {asset" << i << ", " << entries[i].second << "}},\n";
    out << "};\nextern const std::size_t compiledAssetCount = " << entries.size() << ";\n\n";
    // 4096 = 32 × 32 × 4 bytes of RGBA, top row first, written 32 values (8 pixels) to a line.
    out << "extern const unsigned char compiledWindowIcon[4096] = {";
    const Bytes icon = windowIcon(readIcon(readFile(argv[2])));
    for (size_t i = 0; i < icon.size(); ++i)
        out << (i % 32 == 0 ? "\n" : "") << unsigned(icon[i]) << ',';
    out << "\n};\n\n} // namespace host::detail\n";

    const std::string text = out.str();
    // Opened only once the whole text is built, and truncated so that the previous output is
    // replaced. The flush result is checked, so a failed write ends the tool with status 1.
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush())
        fail(std::string("cannot write ") + argv[1]);
    return 0;
}
