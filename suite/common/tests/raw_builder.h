// Bruker binary RAW files built byte by byte at the offsets of their fields,
// for the reader's tests and for the programs that open such files.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace rawbuilder {

struct Bytes {
  std::vector<unsigned char> b;
  void At(size_t o, const void* p, size_t n) {
    if (b.size() < o + n) b.resize(o + n, 0);
    std::memcpy(&b[o], p, n);
  }
  void I32(size_t o, int32_t v) { At(o, &v, 4); }
  void F32(size_t o, float v) { At(o, &v, 4); }
  void F64(size_t o, double v) { At(o, &v, 8); }
  void Text(size_t o, const std::string& s) { At(o, s.data(), s.size()); }
  std::string Str() const { return std::string(b.begin(), b.end()); }
};

struct RangeSpec {
  double twoTheta, step;
  float stepTime;
  int32_t kv = 40, ma = 30, drive = 0, extra = 0;
  std::vector<float> y;
};

// A version 3 ("RAW1.01") file declaring `declared` ranges and holding these.
inline Bytes Version3(int32_t declared, const std::vector<RangeSpec>& ranges) {
  Bytes r;
  r.Text(0, "RAW1.01");
  r.I32(12, declared);
  r.Text(16, "03/15/98");
  r.Text(26, "14:22:31");
  r.Text(108, "Lab");
  r.Text(326, "Quartz");
  r.Text(386, "second line");
  r.F32(568, 0.6f);
  r.I32(600, 1);
  r.Text(608, "Cu");
  r.F64(624, 1.5406);
  r.F64(632, 1.54439);
  r.F64(648, 0.5);
  r.b.resize(712, 0);
  size_t o = 712;
  for (const auto& g : ranges) {
    r.I32(o + 4, static_cast<int32_t>(g.y.size()));
    r.F64(o + 8, g.twoTheta / 2);
    r.F64(o + 16, g.twoTheta);
    r.I32(o + 168, 1);
    r.F64(o + 176, g.step);
    r.F32(o + 192, g.stepTime);
    r.I32(o + 196, g.drive);
    r.I32(o + 224, g.kv);
    r.I32(o + 228, g.ma);
    r.I32(o + 256, g.extra);
    r.b.resize(o + 304 + g.extra, 0);
    o += 304 + g.extra;
    for (float v : g.y) {
      r.F32(o, v);
      o += 4;
    }
  }
  return r;
}

}  // namespace rawbuilder
