// Listing of a superspace group, the average space group of a superspace
// group, the matrix print of one operator and the rotation probe sums.
#include <algorithm>

#include "crystlib/superspace/zorl_superspacegroups.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace zorl {

namespace {

std::string i3(int32_t v) { return rt::write_string("(I3)", v); }

}  // namespace

// Which blocks appear depends on the group. The two transformation lines need a non-standard
// setting, the centre line needs Centred == 0, and the modulation block needs both kinfo and d >=
// 1, so a null kinfo just leaves it out. With full set, the centring vectors and the operators up
// to Multiplicity follow; otherwise the operator list stops at NumOps.
void Write_SuperSpaceGroup_Info(const SUPERSPACEGROUP_TYPE& g, int32_t unit, bool full, bool indexed,
                                const KVECT_INFO_TYPE* kinfo) {
  auto out = [unit](const std::string& s) { rt::write_line(unit, s); };
  out("");
  out("        Information on SuperSpace Group: ");
  out("        ------------------------------- ");
  out("");
  out(" =>   Number of Space group: " + rt::trim(g.SSG_Number_Text));
  out(" => SuperSpace Group Symbol: " + rt::trim(g.SSG_Symbol));
  out(" =>    Bravais Class Symbol: " + rt::trim(g.Bravais_Symbol));
  out(" =>      Parent Space Group: " + rt::trim(g.Parent_Group));
  out(" =>             Point group: " + rt::trim(g.Point_Group));
  out("                 Laue class: " + rt::trim(g.Laue_Class));
  if (!g.Standard_Setting) {
    out(" =>     Transf. from Parent: " + rt::trim(g.Transf_From_Parent));
    out(" =>     Transf. to Standard: " + rt::trim(g.Transf_To_Standard));
  }
  out(" =>           Magnetic Type: " + i3(g.MagType));
  out(" =>          Centrosymmetry: " + rt::trim(g.Centrosymmetry));
  out(" =>         Bravais Lattice: " + std::string("  ") + rt::trim(g.Lattice_Letter));
  out(" => Number of  Parent Group: " + i3(g.Parent_Number));
  out(" => Number of Bravais Class: " + i3(g.Bravais_Number));
  out(" => Number of q-vectors (d): " + i3(g.d));
  out(" =>   # of Centring Vectors: " + i3(std::max(g.Num_Lat, 0)));
  out(" => # Anti-Centring Vectors: " + i3(g.Num_aLat));
  out(" =>  Reduced Number of S.O.: " + i3(g.NumOps));
  out(" =>    General multiplicity: " + i3(g.Multiplicity));
  // The last column of an operator matrix holds the translation, so a (3+1) group with
  // Op_Dimension 5 has n = 4 coordinates to print.
  const int32_t n = g.Op_Dimension - 1;
  if (g.Centred == 0) {
    std::string text;
    // Pieces are padded on the left to five columns or cut to five. The padding is stripped again
    // below, so a centre at 1/4 along z prints as (0,0,1/4,0).
    auto segment = [&text](const std::string& p) {
      text += p.size() >= 5 ? p.substr(0, 5) : std::string(5 - p.size(), ' ') + p;
    };
    segment("(");
    for (int32_t k = 1; k <= n && k <= g.Centre_coord.size(); ++k)
      segment(rt::trim(Rational_To_Text(g.Centre_coord(k))) + (k < n ? "," : ")"));
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    out(" =>               Centre at: " + text);
  }
  if (kinfo && g.d >= 1) {
    out(" => List Modulation vectors: " + i3(kinfo->N_Kv));
    out("    n      kx        ky        kz     nharm   sintl-max");
    for (int32_t v = 1; v <= kinfo->N_Kv; ++v)
      out(rt::write_string("(I5,3F10.5,I8,F12.5)", v, kinfo->Kv(1, v), kinfo->Kv(2, v), kinfo->Kv(3, v),
                           kinfo->Nharm(v), kinfo->Sintl_Max(v)));
    if (kinfo->N_Qc >= 1) {
      out(" => List of q_coefficients (Harmonics): " + i3(kinfo->N_Qc));
      for (int32_t j = 1; j <= kinfo->N_Qc; ++j) {
        std::string line = "    q_" + rt::write_string("(I2.2)", j) + "  [";
        for (int32_t i = 1; i <= kinfo->N_Kv; ++i) line += rt::write_string("(I2)", kinfo->Q_Coeff(i, j));
        out(line + " ]");
      }
    }
    out(" ");
  }
  if (full && g.Num_Lat >= 1) {
    out(" =>        Centring vectors: " + i3(g.Num_Lat));
    std::string line;
    for (int32_t k = 1; k <= g.Num_Lat; ++k) {
      std::string v = " => Latt(" + rt::write_string("(I2)", k) + "): ";
      for (int32_t r = 1; r <= n; ++r) v += rt::trim(Rational_To_Text(g.Centring_Translations(r, k))) + " ";
      // Vectors are printed two to a line. An odd one waits in line, padded to 50 columns, until
      // the even one joins it; if it is the last, it goes out alone. Three vectors therefore give
      // one line with 1 and 2 and another with 3.
      if (k % 2 == 1) {
        line = rt::fit(v, 50);
        if (k == g.Num_Lat) out(rt::trim(line));
      } else {
        out(rt::trim(line + rt::fit(v, 50)));
      }
    }
    if (g.Num_Lat % 2 == 0) out("");
  }
  const int32_t nops = full ? g.Multiplicity : g.NumOps;
  for (int32_t i = 1; i <= nops && i <= g.Op.size(); ++i) {
    // The indexed form is built afresh from the matrix, with the time inversion appended; the
    // other form is the symbol already stored in the group.
    const std::string symbol = indexed ? Get_Symb_Op_From_Mat(g.Op(i).Mat, "x1x2x3", &g.Op(i).Time_Inv)
                                       : g.Symb_Op(i);
    out("  Operator # " + i3(i) + "  " + rt::trim(symbol));
  }
}

void Write_SSG_Operator(const SYMM_OPER_TYPE& op, int32_t unit) {
  const int32_t c = static_cast<int32_t>(op.Mat.size(1));
  if (c < 2 || c > 9) return;  // the row layout has a one-digit field count
  auto row = [&](int32_t i) {
    std::string line;
    for (int32_t j = 1; j <= c; ++j) {
      // An element is right-aligned in eight columns, the last one blank for short texts: -1
      // becomes five blanks, "-1" and a blank.
      std::string t = rt::trim(Rational_To_Text(op.Mat(i, j))).substr(0, 8) + " ";
      line += t.size() >= 8 ? t.substr(0, 8) : std::string(8 - t.size(), ' ') + t;
    }
    return line;
  };
  for (int32_t i = 1; i <= c / 2; ++i) rt::write_line(unit, row(i));
  // The time inversion goes on the middle row. For a 5 x 5 matrix c / 2 + 1 is 3, with two rows
  // above and two below.
  rt::write_line(unit, row(c / 2 + 1) + "  time_inv=" + rt::write_string("(I2)", op.Time_Inv));
  for (int32_t i = c / 2 + 2; i <= c; ++i) rt::write_line(unit, row(i));
}

void Symmetry_Probe_Sums(const SPG_TYPE& group, rt::Array<float, 2>& sums) {
  static const float probes[6][3] = {{0.1234f, 0.4532f, 0.7512f}, {0.0f, 0.4532f, 0.7512f},
                                     {0.1234f, 0.0f, 0.7512f},    {0.1234f, 0.4532f, 0.5f},
                                     {0.5f, 0.4532f, 0.5f},       {0.3333f, 0.5f, 0.6666f}};
  // The loops below only add to sums, so they count on zeros here. A probe is multiplied from the
  // left, p R, and the products are summed over the reduced set; the identity alone gives the
  // probe back, and adding an inversion cancels it.
  sums.allocate(3, 6);
  for (int32_t n = 1; n <= group.NumOps && n <= group.Op.size(); ++n)
    for (int32_t t = 1; t <= 6; ++t)
      for (int32_t j = 1; j <= 3; ++j)
        for (int32_t l = 1; l <= 3; ++l) sums(j, t) += probes[t - 1][l - 1] * Rational_To_Real(group.Op(n).Mat(l, j));
}

void Allocate_Item_List(int32_t n, ITEM_LIST_TYPE& list) {
  // N keeps the requested count even when it is negative, while Items is then empty. The assign
  // replaces old items instead of keeping them.
  list.N = n;
  list.Items.assign(static_cast<size_t>(std::max(n, 0)), ITEM_TYPE{});
}

}  // namespace zorl
