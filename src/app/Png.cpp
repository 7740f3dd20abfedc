/*
 * Writes an RgbImage as a small PNG file and reads such a file back. The writer puts a filter byte
 * before each row, deflates the rows as one zlib stream and frames header, data and end mark as
 * chunks. The reader walks the chunks, joins the compressed parts, inflates them and strips the
 * filter bytes again. Both sides depend on the same big-endian numbers and the same row layout, so
 * a change to one needs the matching change in the other.
 */
#include "app/Png.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

namespace hilo::app {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Most significant byte first, as PNG stores its numbers: 0x0102 goes out as 00 00 01 02.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

std::uint32_t get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Appends length, type, data and CRC. The type must hold at least four characters, as exactly four
// are copied.
void chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, because the CRC covers the type and data but not the
  // length.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const auto crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  put32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

bool writePng(const std::string& path, const RgbImage& image) {
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  // A 2 by 2 picture must bring exactly 12 bytes; the row copies below rely on this.
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != stride * image.height)
    return false;
  // Each row gets filter type 0 (none); zlib does the rest.
  std::vector<std::uint8_t> raw;
  raw.reserve((stride + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);
    const auto* row = image.pixels.data() + stride * y;
    raw.insert(raw.end(), row, row + stride);
  }
  // The bound is the worst case, so compress2 has room enough; it then replaces packedSize with
  // the real size.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
    return false;
  packed.resize(packedSize);

  std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
  std::vector<std::uint8_t> header;
  put32(header, static_cast<std::uint32_t>(image.width));
  put32(header, static_cast<std::uint32_t>(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter set, no interlace
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // A failed open leaves the stream failed too, so this one test covers both opening and writing.
  return static_cast<bool>(file);
}

bool readPng(const std::string& path, RgbImage& image) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<std::uint8_t> in((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
  // A file that cannot be opened gives an empty vector, which the size test turns away before
  // memcmp reads it.
  if (in.size() < 8 || std::memcmp(in.data(), kSignature.data(), 8) != 0) return false;
  std::vector<std::uint8_t> packed;
  bool header = false;
  // Twelve bytes is the smallest chunk: length, type and CRC around no data.
  for (std::size_t at = 8; at + 12 <= in.size();) {
    const std::uint32_t length = get32(&in[at]);
    if (at + 12 + length > in.size()) return false;
    const std::string type(reinterpret_cast<const char*>(&in[at + 4]), 4);
    const std::uint8_t* data = &in[at + 8];
    if (type == "IHDR") {
      // The length is tested first, so the reads up to data[12] stay inside the chunk.
      if (length != 13 || data[8] != 8 || data[9] != 2 || data[12] != 0) return false;
      image.width = static_cast<int>(get32(data));
      image.height = static_cast<int>(get32(data + 4));
      header = true;
    } else if (type == "IDAT") {
      // The data may be split over several IDAT chunks, which together form one zlib stream.
      packed.insert(packed.end(), data, data + length);
    }
    at += 12 + length;
  }
  if (!header || image.width <= 0 || image.height <= 0) return false;
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  std::vector<std::uint8_t> raw((stride + 1) * image.height);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  // A stream that inflates to fewer bytes than the header promises also returns Z_OK, hence the
  // size comparison.
  if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
      rawSize != raw.size())
    return false;
  image.pixels.clear();
  image.pixels.reserve(stride * image.height);
  for (int y = 0; y < image.height; ++y) {
    const auto* row = raw.data() + (stride + 1) * y;
    if (row[0] != 0) return false;  // only what writePng writes
    image.pixels.insert(image.pixels.end(), row + 1, row + 1 + stride);
  }
  return true;
}

}  // namespace hilo::app
