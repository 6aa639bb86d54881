// Writes small card catalogues (".cat", ".dat", ".nam") of each version for
// the reader tests, following the catalogue's byte layout. The index is
// written sorted by card number, as the reader's binary search needs.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace cardbuilder {

struct Line {
  int16_t code;
  uint8_t intensity;
  std::string hkl;  // version 3: the line's hkl label
};

struct Card {
  int32_t number;
  uint8_t quality = 3, subfile = 0;
  char lattice = 'C';
  std::string formula{};
  std::vector<Line> lines{};
  bool withIIc = false;  // versions 1 and 2: the count byte then says 256 - count
  float iic = 0;
  std::string name{};                   // versions 1 and 2
  double cell[6] = {0, 0, 0, 0, 0, 0};  // version 3
  std::string spaceGroup{};             // version 3
  bool empty = false;                   // an empty index entry (no record)
};

struct Bytes {
  std::vector<unsigned char> b;
  void Put(const void* p, size_t n) {
    const auto* c = static_cast<const unsigned char*>(p);
    b.insert(b.end(), c, c + n);
  }
  void I32(int32_t v) { Put(&v, 4); }
  void Text(const std::string& s) { Put(s.data(), s.size()); }
  void Byte(uint8_t v) { b.push_back(v); }
  void Save(const std::string& path) const {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
};

// Writes <base>.cat/.dat/.nam of the given version; returns the .cat path.
inline std::string Build(const std::string& base, int version, std::vector<Card> cards) {
  std::stable_sort(cards.begin(), cards.end(), [](const Card& a, const Card& b) { return a.number < b.number; });
  Bytes cat, dat, nam;
  dat.Text("DAT");  // offset 0 is never a record
  nam.Text("NAM");
  if (version == 2) {
    cat.Text("SOCABIM");
    cat.Byte(0);
    cat.Text("CATA");
    cat.b.resize(3648, 0);
  } else {
    cat.Text(version == 3 ? "PDFQQ03" : "Catalogue of test cards");
    cat.b.resize(76, 0);
  }
  for (const Card& c : cards) {
    if (c.empty) {
      if (version == 2) {
        cat.I32(0);
        cat.I32(0);
        cat.I32(0);
        cat.I32(0);
      } else {
        cat.I32(c.number);
        cat.I32(-1);
        cat.I32(-1);
      }
      continue;
    }
    int32_t datOffset = static_cast<int32_t>(dat.b.size());
    int32_t namOffset = static_cast<int32_t>(nam.b.size());
    if (version == 2) {
      dat.Byte(static_cast<uint8_t>(c.number % 10000 % 256));
      dat.Byte(static_cast<uint8_t>(c.number % 10000 / 256));
      dat.Byte(0);
      dat.Byte(static_cast<uint8_t>(c.number / 10000));
    }
    dat.Byte(static_cast<uint8_t>(c.subfile << 4 | c.quality));
    dat.Byte(static_cast<uint8_t>(c.lattice));
    int count = static_cast<int>(c.lines.size());
    dat.Byte(static_cast<uint8_t>(version != 3 && c.withIIc ? 256 - count : count));
    dat.Byte(static_cast<uint8_t>(c.formula.size()));
    dat.Text(c.formula);
    for (const Line& l : c.lines) {
      dat.Put(&l.code, 2);
      dat.Byte(l.intensity);
    }
    if (version == 3 || c.withIIc) dat.Put(&c.iic, 4);
    if (version == 3) {
      std::string text = c.spaceGroup;
      text.resize(20, ' ');
      for (const Line& l : c.lines) text += l.hkl + " ";
      uint16_t n = static_cast<uint16_t>(text.size());
      nam.Put(&n, 2);
      nam.Byte(0);
      nam.Byte(0);
      nam.Put(c.cell, 48);
      nam.Text(text);
    } else {
      nam.Byte(static_cast<uint8_t>(c.name.size()));
      nam.Text(c.name);
    }
    if (version == 2) {
      cat.I32(datOffset);
      cat.I32(namOffset);
      cat.I32(0);
      cat.I32(0);
    } else {
      cat.I32(c.number);
      cat.I32(datOffset);
      cat.I32(namOffset);
    }
  }
  cat.Save(base + ".cat");
  dat.Save(base + ".dat");
  nam.Save(base + ".nam");
  return base + ".cat";
}

}  // namespace cardbuilder
