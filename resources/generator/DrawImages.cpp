// Draws the module's pictures and writes them as the files the resource
// script embeds: icon.ico (16x16 and 32x32, 16 and 256 colours) and logo.bmp
// (93x302, 16 colours, run-length coded, a third of its plain size). Both
// show an open box with an arrow going into it, in the grey, white and blue
// of a classic dialog. The output is a pure
// function of this file, so a test can regenerate the committed files and
// compare them byte for byte.
//
//   DrawImages <output folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
  int r, g, b;
};

// The 16 colours of the system palette, in its own order.
const Rgb kSystemColours[16] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

enum SystemColour {
  kBlack = 0,
  kGreen = 2,
  kNavy = 4,
  kSilver = 7,
  kGray = 8,
  kLime = 10,
  kBlue = 12,
  kWhite = 15
};

// 16 system colours, a 6x6x6 colour cube and 24 greys.
std::vector<Rgb> Palette256() {
  std::vector<Rgb> palette(kSystemColours, kSystemColours + 16);
  for (int r = 0; r < 6; r++)
    for (int g = 0; g < 6; g++)
      for (int b = 0; b < 6; b++)
        palette.push_back({r * 51, g * 51, b * 51});
  for (int i = 0; i < 24; i++)
    palette.push_back({8 + i * 10, 8 + i * 10, 8 + i * 10});
  return palette;
}

int Nearest(const std::vector<Rgb>& palette, Rgb c) {
  int best = 0;
  long bestDistance = -1;
  for (size_t i = 0; i < palette.size(); i++) {
    long dr = palette[i].r - c.r, dg = palette[i].g - c.g, db = palette[i].b - c.b;
    long d = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || d < bestDistance)
      bestDistance = d, best = static_cast<int>(i);
  }
  return best;
}

Rgb Mix(Rgb a, Rgb b, double t) {
  auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

// A picture as palette indices; -1 is transparent.
struct Picture {
  int width, height;
  std::vector<int> pixels;
  Picture(int w, int h, int fill) : width(w), height(h), pixels(w * h, fill) {}
  int& At(int x, int y) { return pixels[y * width + x]; }
  int At(int x, int y) const { return pixels[y * width + x]; }
};

struct Point {
  double x, y;
};

bool Inside(const std::vector<Point>& polygon, double x, double y) {
  bool inside = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Point& a = polygon[i];
    const Point& b = polygon[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

// Where the motif lands in a picture: unit coordinates scaled and moved.
struct Frame {
  double left, top, size;
};

// The parts of the motif, back to front; colours are given per pixel by the
// caller as a function of the part and of the unit coordinates.
enum Part { kNone = 0, kInterior, kArrow, kFront, kSide, kFlap };

const std::vector<std::vector<Point>>& MotifPolygons() {
  static const std::vector<std::vector<Point>> polygons = {
      {},
      // The open top, seen from above: the inside of the box.
      {{0.06, 0.50}, {0.62, 0.50}, {0.94, 0.34}, {0.38, 0.34}},
      // The arrow, pointing down into the box.
      {{0.36, 0.02},
       {0.64, 0.02},
       {0.64, 0.28},
       {0.82, 0.28},
       {0.50, 0.62},
       {0.18, 0.28},
       {0.36, 0.28}},
      // Front and right side of the box.
      {{0.06, 0.50}, {0.62, 0.50}, {0.62, 0.96}, {0.06, 0.96}},
      {{0.62, 0.50}, {0.94, 0.34}, {0.94, 0.80}, {0.62, 0.96}},
      // The front flap, folded open towards the viewer.
      {{0.06, 0.50}, {0.62, 0.50}, {0.54, 0.60}, {-0.02, 0.60}},
  };
  return polygons;
}

// Which part covers the unit point, the front-most one winning.
Part PartAt(double u, double v) {
  const auto& polygons = MotifPolygons();
  for (int part = kFlap; part > kNone; part--)
    if (Inside(polygons[part], u, v))
      return static_cast<Part>(part);
  return kNone;
}

using Shader = int (*)(Part part, double u, double v);

// Draws the motif into the frame, sampling each pixel at its centre, with a
// black line wherever a part meets the background or another part.
void DrawMotif(Picture& picture, Frame frame, Shader shade) {
  auto partOf = [&](int x, int y) {
    return PartAt((x + 0.5 - frame.left) / frame.size, (y + 0.5 - frame.top) / frame.size);
  };
  for (int y = 0; y < picture.height; y++) {
    for (int x = 0; x < picture.width; x++) {
      Part part = partOf(x, y);
      if (part == kNone)
        continue;
      bool edge = false;
      const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
      for (int k = 0; k < 4; k++) {
        Part next = partOf(x + dx[k], y + dy[k]);
        // A line between two parts is drawn once, on the part behind.
        if (next == kNone || (next != part && next > part))
          edge = true;
      }
      // The inside of the box needs no line against the flap or the arrow.
      if (part == kInterior)
        edge = partOf(x, y - 1) == kNone || partOf(x - 1, y) == kNone || partOf(x + 1, y) == kNone;
      double u = (x + 0.5 - frame.left) / frame.size, v = (y + 0.5 - frame.top) / frame.size;
      picture.At(x, y) = edge ? kBlack : shade(part, u, v);
    }
  }
}

int ShadeSystem(Part part, double u, double /*v*/) {
  switch (part) {
    case kInterior:
      return kGray;
    case kArrow:
      return u < 0.50 ? kLime : kGreen;
    case kFront:
      return kSilver;
    case kSide:
      return kGray;
    case kFlap:
      return kWhite;
    default:
      return kBlack;
  }
}

int Shade256(Part part, double u, double v) {
  static const std::vector<Rgb> palette = Palette256();
  const Rgb dark = {64, 64, 64}, gray = {128, 128, 128}, silver = {192, 192, 192},
            light = {232, 232, 232}, white = {255, 255, 255};
  switch (part) {
    case kInterior:
      return Nearest(palette, Mix(dark, gray, (v - 0.34) / 0.16));
    case kArrow:
      return Nearest(palette, Mix({40, 220, 40}, {0, 110, 0}, std::fabs(u - 0.42) / 0.40));
    case kFront:
      return Nearest(palette, Mix(light, silver, (v - 0.50) / 0.46));
    case kSide:
      return Nearest(palette, Mix(silver, gray, (u - 0.62) / 0.32));
    case kFlap:
      return Nearest(palette, Mix(white, light, (v - 0.50) / 0.12));
    default:
      return 0;
  }
}

void PutU16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void PutU32(std::string& out, uint32_t value) {
  PutU16(out, value & 0xFFFF);
  PutU16(out, value >> 16);
}

int RowBytes(int width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }

// Run-length coding of 16-colour rows (BI_RLE4): a run is a count and a
// byte of two pixels that alternate, so it holds a plain colour as well as
// a two-colour dither; a literal stretch is a zero, its count and the pixels
// packed two to a byte, padded to a 16-bit boundary.
constexpr uint32_t kCompressionRle4 = 2;
constexpr int kMaxCount = 255;
// A shorter run costs more than its pixels inside a literal stretch.
constexpr int kMinRun = 4;
// Counts below this after a zero are the format's line and bitmap ends.
constexpr int kMinLiteral = 3;

// How far the two pixels at x repeat, alternating.
int RunLength(const Picture& picture, int x, int y) {
  int length = 1;
  while (x + length < picture.width && length < kMaxCount &&
         picture.At(x + length, y) == picture.At(x + length % 2, y))
    length++;
  return length;
}

std::string RunLengthRow(const Picture& picture, int y) {
  std::string out;
  for (int x = 0; x < picture.width;) {
    int run = RunLength(picture, x, y), literal = 0;
    while (run < kMinRun && x + literal < picture.width && literal < kMaxCount &&
           RunLength(picture, x + literal, y) < kMinRun)
      literal++;
    if (run >= kMinRun || literal < kMinLiteral) {
      // Too few pixels for a literal stretch: a run of one or two holds any.
      int length = run >= kMinRun ? run : std::min(run, literal);
      int second = length > 1 ? picture.At(x + 1, y) : 0;
      out += static_cast<char>(length);
      out += static_cast<char>(picture.At(x, y) << 4 | second);
      x += length;
      continue;
    }
    out += '\0';
    out += static_cast<char>(literal);
    int bytes = (literal + 1) / 2;
    for (int i = 0; i < literal; i += 2) {
      int second = i + 1 < literal ? picture.At(x + i + 1, y) : 0;
      out += static_cast<char>(picture.At(x + i, y) << 4 | second);
    }
    if (bytes % 2 != 0)
      out += '\0';
    x += literal;
  }
  return out;
}

// Bottom-up like the plain rows; each row ends with a line end, the last
// one with the bitmap end.
std::string RunLengthRows(const Picture& picture) {
  std::string out;
  for (int y = picture.height - 1; y >= 0; y--) {
    out += RunLengthRow(picture, y);
    out += '\0';
    out += y > 0 ? '\0' : '\1';
  }
  return out;
}

// BITMAPINFOHEADER, palette and pixel rows (bottom-up) of a picture; a
// compressed one (16 colours, no mask) has its rows run-length coded.
// The colour table of an image and, for each palette entry, its index in
// the table. A 256-colour image keeps only the entries it uses, in palette
// order, so its table is short; black (entry 0) stays first, as the colour
// under transparent pixels. A 16-colour image has the whole system palette.
struct ColourTable {
  std::vector<Rgb> colours;
  std::vector<int> indexOf;
};

ColourTable ColoursOf(const Picture& picture, int bitsPerPixel) {
  std::vector<Rgb> palette =
      bitsPerPixel == 4 ? std::vector<Rgb>(kSystemColours, kSystemColours + 16) : Palette256();
  std::vector<bool> used(palette.size(), bitsPerPixel == 4);
  used[0] = true;
  for (int pixel : picture.pixels)
    if (pixel >= 0)
      used[pixel] = true;
  ColourTable table;
  table.indexOf.assign(palette.size(), 0);
  for (size_t i = 0; i < palette.size(); i++) {
    if (used[i]) {
      table.indexOf[i] = static_cast<int>(table.colours.size());
      table.colours.push_back(palette[i]);
    }
  }
  return table;
}

std::string DeviceIndependentBitmap(const Picture& picture, int bitsPerPixel, int headerHeight,
                                    bool withMask, bool compressed) {
  ColourTable table = ColoursOf(picture, bitsPerPixel);
  int colours = static_cast<int>(table.colours.size());
  int colourRow = RowBytes(picture.width, bitsPerPixel), maskRow = RowBytes(picture.width, 1);
  std::string codedRows = compressed ? RunLengthRows(picture) : std::string();
  uint32_t imageSize = compressed
                           ? static_cast<uint32_t>(codedRows.size())
                           : colourRow * picture.height + (withMask ? maskRow * picture.height : 0);
  std::string out;
  PutU32(out, 40);
  PutU32(out, picture.width);
  PutU32(out, headerHeight);
  PutU16(out, 1);
  PutU16(out, bitsPerPixel);
  PutU32(out, compressed ? kCompressionRle4 : 0);
  PutU32(out, imageSize);
  PutU32(out, 0);
  PutU32(out, 0);
  // The count of table entries; 0 means all 1 << bitsPerPixel of them.
  PutU32(out, withMask && colours == 1 << bitsPerPixel ? 0 : colours);
  PutU32(out, 0);
  for (const Rgb& c : table.colours) {
    out += static_cast<char>(c.b);
    out += static_cast<char>(c.g);
    out += static_cast<char>(c.r);
    out += '\0';
  }
  if (compressed)
    return out + codedRows;
  for (int y = picture.height - 1; y >= 0; y--) {
    std::string row(colourRow, '\0');
    for (int x = 0; x < picture.width; x++) {
      int index = picture.At(x, y) < 0 ? 0 : table.indexOf[picture.At(x, y)];
      if (bitsPerPixel == 8)
        row[x] = static_cast<char>(index);
      else
        row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 ? index : index << 4));
    }
    out += row;
  }
  for (int y = picture.height - 1; withMask && y >= 0; y--) {
    std::string row(maskRow, '\0');
    for (int x = 0; x < picture.width; x++)
      if (picture.At(x, y) < 0)
        row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    out += row;
  }
  return out;
}

// At 16x16 a sampled drawing loses the arrow in its own outline, so the
// small icon is drawn pixel by pixel: k black, l and g the lit and shaded
// arrow, w and s the box front, d its side and inside, '.' transparent.
const char* const kSmallIcon[16] = {
    "......kkkkk.....", "......kllgk.....", "......kllgk.....", "......kllgk.....",
    "...kkkkllgkkkk..", "....kllllgggk...", ".....klllggkkkk.", "...kddkllgkdkdk.",
    ".kkkkkkkkkkdddk.", ".kwwwwwwwwkdddk.", ".ksssssssskdddk.", ".ksssssssskdddk.",
    ".ksssssssskdddk.", ".ksssssssskdddk.", ".ksssssssskdkk..", ".kkkkkkkkkkk....",
};

int SmallIconPixel(char c, int x, int y, int bitsPerPixel) {
  if (bitsPerPixel == 4) {
    switch (c) {
      case 'l':
        return kLime;
      case 'g':
        return kGreen;
      case 'w':
        return kWhite;
      case 's':
        return kSilver;
      case 'd':
        return kGray;
      default:
        return kBlack;
    }
  }
  static const std::vector<Rgb> palette = Palette256();
  switch (c) {
    case 'l':
      return Nearest(palette, {40, 220, 40});
    case 'g':
      return Nearest(palette, {0, 128, 0});
    case 'w':
      return Nearest(palette, {248, 248, 248});
    case 's':
      return Nearest(palette, Mix({224, 224, 224}, {184, 184, 184}, (y - 10) / 4.0));
    case 'd':
      return Nearest(palette, Mix({160, 160, 160}, {112, 112, 112}, (x - 11) / 2.0));
    default:
      return 0;
  }
}

Picture DrawIcon(int size, int bitsPerPixel) {
  Picture picture(size, size, -1);
  if (size == 16) {
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++)
        if (kSmallIcon[y][x] != '.')
          picture.At(x, y) = SmallIconPixel(kSmallIcon[y][x], x, y, bitsPerPixel);
    return picture;
  }
  // The motif spans unit x from -0.02 to 0.94; centre it.
  DrawMotif(picture, {0.04 * size, 0.0, static_cast<double>(size)},
            bitsPerPixel == 4 ? ShadeSystem : Shade256);
  return picture;
}

std::string IconFile() {
  struct Image {
    int size, bitsPerPixel;
  };
  const Image images[] = {{32, 8}, {16, 8}, {32, 4}, {16, 4}};
  std::vector<std::string> bodies;
  for (const Image& image : images)
    bodies.push_back(DeviceIndependentBitmap(DrawIcon(image.size, image.bitsPerPixel),
                                             image.bitsPerPixel, image.size * 2, true, false));
  std::string out;
  PutU16(out, 0);
  PutU16(out, 1);  // icon
  PutU16(out, 4);
  uint32_t offset = 6 + 16 * 4;
  for (size_t i = 0; i < 4; i++) {
    out += static_cast<char>(images[i].size);
    out += static_cast<char>(images[i].size);
    out += static_cast<char>(images[i].bitsPerPixel == 4 ? 16 : 0);
    out += '\0';
    PutU16(out, 1);
    PutU16(out, images[i].bitsPerPixel);
    PutU32(out, static_cast<uint32_t>(bodies[i].size()));
    PutU32(out, offset);
    offset += static_cast<uint32_t>(bodies[i].size());
  }
  for (const std::string& body : bodies)
    out += body;
  return out;
}

// The logo: a blue sky darkening downwards (ordered dither between blue and
// navy), with the motif standing on a soft shadow in the lower part.
Picture DrawLogo() {
  const int width = 93, height = 302;
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  Picture picture(width, height, kNavy);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      // Darker downwards, lighter again in a glow around the motif.
      double t = 1.0 - static_cast<double>(y) / (height - 1);
      double gx = (x + 0.5 - 46.0) / 70.0, gy = (y + 0.5 - 224.0) / 70.0;
      double glow = 1.0 - std::sqrt(gx * gx + gy * gy);
      if (glow > t)
        t = glow;
      picture.At(x, y) = t * 16 > kBayer[y % 4][x % 4] + 0.5 ? kBlue : kNavy;
    }
  // Shadow below the box: a flat ellipse of dithered black.
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      double ex = (x + 0.5 - 48.0) / 40.0, ey = (y + 0.5 - 268.0) / 7.0;
      if (ex * ex + ey * ey <= 1.0 && (x + y) % 2 == 0)
        picture.At(x, y) = kBlack;
    }
  DrawMotif(picture, {9.0, 196.0, 76.0}, ShadeSystem);
  return picture;
}

std::string BitmapFile() {
  Picture logo = DrawLogo();
  std::string body = DeviceIndependentBitmap(logo, 4, logo.height, false, true);
  std::string out = "BM";
  PutU32(out, static_cast<uint32_t>(14 + body.size()));
  PutU32(out, 0);
  PutU32(out, 14 + 40 + 16 * 4);
  return out + body;
}

bool WriteFile(const std::string& path, const std::string& data) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: DrawImages <output folder>\n");
    return 2;
  }
  std::string folder = argv[1];
  if (!WriteFile(folder + "/icon.ico", IconFile()) ||
      !WriteFile(folder + "/logo.bmp", BitmapFile())) {
    std::fprintf(stderr, "DrawImages: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
