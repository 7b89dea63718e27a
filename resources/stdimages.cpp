#include "resources/stdimages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace res {

namespace {

struct Colour {
  float r, g, b;
};

// A shape answers the signed distance of a point from its edge, in units of the 64-unit square: negative
// inside.
struct Vec {
  float x, y;
};

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

float Disc(Vec p, Vec c, float radius) { return Length(p.x - c.x, p.y - c.y) - radius; }

// A line from a to b with round ends, radius wide on each side.
float Capsule(Vec p, Vec a, Vec b, float radius) {
  float px = p.x - a.x, py = p.y - a.y, bx = b.x - a.x, by = b.y - a.y;
  float h = std::clamp((px * bx + py * by) / (bx * bx + by * by), 0.0f, 1.0f);
  return Length(px - bx * h, py - by * h) - radius;
}

// A ring of that thickness around the circle, from angle `from` clockwise to `to` (degrees, 0 at the top).
float Arc(Vec p, Vec c, float radius, float thickness, float from, float to) {
  float dx = p.x - c.x, dy = p.y - c.y;
  float angle = std::atan2(dx, -dy) * 180.0f / float(M_PI);
  if (angle < 0) angle += 360.0f;
  auto inside = [&](float a) {
    float span = std::fmod(to - from + 360.0f, 360.0f);
    return std::fmod(a - from + 360.0f, 360.0f) <= span;
  };
  if (inside(angle)) return std::fabs(Length(dx, dy) - radius) - thickness;
  auto end = [&](float a) {
    float rad = a * float(M_PI) / 180.0f;
    return Disc(p, {c.x + radius * std::sin(rad), c.y - radius * std::cos(rad)}, thickness);
  };
  return std::min(end(from), end(to));
}

// The triangle's distance (exact outside, the nearest edge inside).
float Triangle(Vec p, Vec a, Vec b, Vec c) {
  const Vec v[3] = {a, b, c};
  float inside = 1e9f, outside = 1e9f;
  bool out = false;
  for (int i = 0; i < 3; ++i) {
    Vec e0 = v[i], e1 = v[(i + 1) % 3];
    float ex = e1.x - e0.x, ey = e1.y - e0.y, len = Length(ex, ey);
    // The vertices run clockwise on screen, so the inside is on the right of each edge.
    float side = ((p.x - e0.x) * ey - (p.y - e0.y) * ex) / len;
    if (side > 0) out = true;
    inside = std::min(inside, -side);
    outside = std::min(outside, Capsule(p, e0, e1, 0));
  }
  return out ? outside : -inside;
}

// Paints straight-alpha colour over the pixel with the coverage of a distance (one pixel of soft edge).
struct Canvas {
  int size;
  float scale;  // pixels per unit
  std::vector<float> rgba;

  explicit Canvas(int s) : size(s), scale(float(s) / 64.0f), rgba(size_t(s) * size_t(s) * 4, 0.0f) {}

  template <class Shape, class Fill>
  void Paint(Shape shape, Fill fill) {
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        Vec p{(float(x) + 0.5f) / scale, (float(y) + 0.5f) / scale};
        float coverage = std::clamp(0.5f - shape(p) * scale, 0.0f, 1.0f);
        if (coverage <= 0) continue;
        Colour c = fill(p);
        float* d = &rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
        float a = coverage, keep = 1.0f - a;
        float outA = a + d[3] * keep;
        if (outA <= 0) continue;
        d[0] = (c.r * a + d[0] * d[3] * keep) / outA;
        d[1] = (c.g * a + d[1] * d[3] * keep) / outA;
        d[2] = (c.b * a + d[2] * d[3] * keep) / outA;
        d[3] = outA;
      }
  }
  template <class Shape>
  void Paint(Shape shape, Colour c) {
    Paint(shape, [c](Vec) { return c; });
  }

  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> out(rgba.size());
    for (size_t i = 0; i < rgba.size(); ++i)
      out[i] = static_cast<uint8_t>(std::lround(std::clamp(rgba[i], 0.0f, 1.0f) * 255.0f));
    return out;
  }
};

Colour Mix(Colour a, Colour b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

const Colour kWhite = Rgb(255, 255, 255);

// A round badge: a darker rim, then a face lit from the top.
void Badge(Canvas& cv, Colour rim, Colour top, Colour bottom) {
  const Vec c{32, 32};
  cv.Paint([&](Vec p) { return Disc(p, c, 30); }, rim);
  cv.Paint([&](Vec p) { return Disc(p, c, 27.5f); }, [&](Vec p) { return Mix(top, bottom, (p.y - 6) / 52); });
}

void DrawInfo(Canvas& cv) {
  Badge(cv, Rgb(22, 74, 160), Rgb(96, 164, 236), Rgb(30, 100, 200));
  cv.Paint([](Vec p) { return Disc(p, {32, 17.5f}, 4.5f); }, kWhite);
  cv.Paint([](Vec p) { return Capsule(p, {32, 28}, {32, 47}, 4); }, kWhite);
}

void DrawQuestion(Canvas& cv) {
  Badge(cv, Rgb(20, 96, 120), Rgb(90, 190, 210), Rgb(24, 128, 160));
  cv.Paint(
      [](Vec p) {
        return std::min(Arc(p, {32, 25}, 9, 4, 270, 150), Capsule(p, {32, 34}, {32, 37}, 4));
      },
      kWhite);
  cv.Paint([](Vec p) { return Disc(p, {32, 47.5f}, 4.3f); }, kWhite);
}

void DrawError(Canvas& cv) {
  Badge(cv, Rgb(150, 20, 20), Rgb(240, 96, 80), Rgb(196, 30, 30));
  cv.Paint(
      [](Vec p) {
        return std::min(Capsule(p, {22, 22}, {42, 42}, 4.5f), Capsule(p, {42, 22}, {22, 42}, 4.5f));
      },
      kWhite);
}

void DrawWarning(Canvas& cv) {
  const Vec a{32, 9}, b{57, 53}, c{7, 53};
  // Rounded corners: the triangle shrunk and its distance widened again.
  cv.Paint([&](Vec p) { return Triangle(p, a, b, c) - 3.5f; }, Rgb(176, 120, 0));
  cv.Paint([&](Vec p) { return Triangle(p, a, b, c) - 1.0f; },
           [](Vec p) { return Mix(Rgb(255, 226, 92), Rgb(246, 176, 0), (p.y - 8) / 48); });
  const Colour ink = Rgb(40, 32, 16);
  cv.Paint([](Vec p) { return Capsule(p, {32, 24}, {32, 39}, 3.6f); }, ink);
  cv.Paint([](Vec p) { return Disc(p, {32, 47}, 3.8f); }, ink);
}

void DrawMainIcon(Canvas& cv) {
  const Vec c{32, 32};
  cv.Paint([&](Vec p) { return Disc(p, c, 30.5f); },
           [](Vec p) { return Mix(Rgb(70, 90, 130), Rgb(26, 36, 64), (p.y - 2) / 60); });
  cv.Paint([&](Vec p) { return Disc(p, c, 25.5f); },
           [](Vec p) { return Mix(kWhite, Rgb(222, 230, 242), (p.y - 6) / 52); });
  const Colour ink = Rgb(30, 40, 64);
  for (int hour = 0; hour < 12; ++hour) {
    float rad = float(hour) * float(M_PI) / 6.0f, s = std::sin(rad), k = -std::cos(rad);
    float inner = hour % 3 == 0 ? 17.5f : 20.0f;
    cv.Paint(
        [&](Vec p) {
          return Capsule(p, {c.x + s * inner, c.y + k * inner}, {c.x + s * 22, c.y + k * 22}, 1.6f);
        },
        ink);
  }
  // Ten past ten, as clocks are shown.
  cv.Paint([&](Vec p) { return Capsule(p, c, {c.x - 10.4f, c.y - 6.0f}, 2.6f); }, ink);
  cv.Paint([&](Vec p) { return Capsule(p, c, {c.x + 10.3f, c.y - 14.2f}, 1.9f); }, ink);
  cv.Paint([&](Vec p) { return Disc(p, c, 3.0f); }, Rgb(200, 40, 40));
}

struct Entry {
  const char* name;
  void (*draw)(Canvas&);
};

// clang-format off
const Entry kImages[] = {
    {"Info", DrawInfo},
    {"Question", DrawQuestion},
    {"Error", DrawError},
    {"Warning", DrawWarning},
    {"MainIcon", DrawMainIcon},
};
// clang-format on

const Entry* Find(const char* name) {
  if (!name) return nullptr;
  for (const Entry& e : kImages)
    if (std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

}  // namespace

bool HasStandardImage(const char* name) { return Find(name) != nullptr; }

std::vector<uint8_t> RenderStandardImage(const char* name, int size) {
  const Entry* e = Find(name);
  if (!e || size < 1 || size > 256) return {};
  Canvas cv(size);
  e->draw(cv);
  return cv.Bytes();
}

}  // namespace res
