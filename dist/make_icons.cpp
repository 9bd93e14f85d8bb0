// Build step: the application icon at the sizes of the hicolor theme, from a screenshot.
//
//   make_icons SOURCE.png X Y SIDE OUTDIR SIZE...
//
// Takes the SIDE x SIDE square at (X, Y) of SOURCE.png and writes OUTDIR/NxN/velomi.png for every
// SIZE N, each pixel the area-weighted mean of the source pixels it covers.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Rows are packed top to bottom with no padding, so pixel (x, y) starts at byte (y * width + x) *
// 3.
struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

bool ReadRgb(const std::string& path, Image& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Setting the format between the two read calls makes libpng convert grey, indexed or 16-bit
  // sources to 8-bit RGB, the layout Scale indexes. It must come before the resize, because
  // PNG_IMAGE_SIZE depends on it.
  image.format = PNG_FORMAT_RGB;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb.resize(PNG_IMAGE_SIZE(image));
  // With no background given, libpng composites transparent pixels onto what the buffer holds,
  // here the zeros from resize, so they darken towards black. The stride of 0 means tightly packed
  // rows.
  const bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool WriteRgb(const std::string& path, const Image& in) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(in.width);
  image.height = static_cast<png_uint_32>(in.height);
  image.format = PNG_FORMAT_RGB;
  const bool ok = png_image_write_to_file(&image, path.c_str(), 0, in.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// Length of the overlap of [a0, a1) and [b0, b1).
double Overlap(double a0, double a1, double b0, double b1) {
  const double lo = a0 > b0 ? a0 : b0, hi = a1 < b1 ? a1 : b1;
  // Without this test, disjoint intervals would give a negative length and so a negative weight.
  return hi > lo ? hi - lo : 0.0;
}

// Maps each output pixel back to a box of f x f source pixels and averages what lies under it.
// With side 3 and size 2, f is 1.5: output column 0 covers [0, 1.5) and takes source column 0 with
// weight 1 and column 1 with 0.5; output column 1 takes column 1 with 0.5 and column 2 with 1.
Image Scale(const Image& src, int x0, int y0, int side, int size) {
  Image out;
  out.width = out.height = size;
  out.rgb.resize(static_cast<std::size_t>(size) * size * 3);
  const double f = static_cast<double>(side) / size;
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      const double sx0 = ox * f, sx1 = (ox + 1) * f, sy0 = oy * f, sy1 = (oy + 1) * f;
      double sum[3] = {0, 0, 0}, weight = 0;
      // The box edge can round to slightly above side, so the second test keeps the loop from
      // reading a row outside the square.
      for (int y = static_cast<int>(sy0); y < sy1 && y < side; ++y) {
        const double wy = Overlap(sy0, sy1, y, y + 1);
        for (int x = static_cast<int>(sx0); x < sx1 && x < side; ++x) {
          const double w = wy * Overlap(sx0, sx1, x, x + 1);
          const unsigned char* p = &src.rgb[(static_cast<std::size_t>(y0 + y) * src.width + (x0 + x)) * 3];
          for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
          weight += w;
        }
      }
      // Dividing by the weight actually summed, not by f * f, absorbs rounding in the overlaps.
      // Adding 0.5 turns the cast's truncation into rounding to nearest.
      for (int c = 0; c < 3; ++c)
        out.rgb[(static_cast<std::size_t>(oy) * size + ox) * 3 + c] = static_cast<unsigned char>(sum[c] / weight + 0.5);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: make_icons SOURCE.png X Y SIDE OUTDIR SIZE...\n");
    return 2;
  }
  Image src;
  if (!ReadRgb(argv[1], src)) {
    std::fprintf(stderr, "make_icons: cannot read \"%s\"\n", argv[1]);
    return 1;
  }
  const int x0 = std::atoi(argv[2]), y0 = std::atoi(argv[3]), side = std::atoi(argv[4]);
  // Scale does no bounds checks of its own and relies on this one. A SIDE that is not a number
  // becomes 0 in atoi and is refused here.
  if (x0 < 0 || y0 < 0 || side <= 0 || x0 + side > src.width || y0 + side > src.height) {
    std::fprintf(stderr, "make_icons: the square %d,%d of side %d is not inside the %dx%d picture \"%s\"\n", x0, y0,
                 side, src.width, src.height, argv[1]);
    return 1;
  }
  const std::filesystem::path outDir = argv[5];
  for (int i = 6; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    // Icons are only ever reduced, so f is at least 1. Sizes are handled in order, and those
    // before a bad one are already written.
    if (size <= 0 || size > side) {
      std::fprintf(stderr, "make_icons: bad size \"%s\"\n", argv[i]);
      return 2;
    }
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    std::filesystem::create_directories(outDir / name);
    const std::string path = (outDir / name / "velomi.png").string();
    if (!WriteRgb(path, Scale(src, x0, y0, side, size))) {
      std::fprintf(stderr, "make_icons: cannot write \"%s\"\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
