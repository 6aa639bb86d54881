// Fill, release and look-up routines of the scattering and chemical tables;
// the constant rows are in the *_table.cpp files of this folder.
#include <cctype>
#include <initializer_list>
#include <utility>
#include <vector>

#include "crystlib/scattering/scattering_table_rows.h"
#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "runtime/text.h"

namespace zorl {

namespace {

// Copies constant rows into shared 1-based tables and answers look-ups on them by symbol, number
// or row. Element look-ups go through chemical_row, which fills the chemical table when needed;
// the X-ray, anomalous and magnetic look-ups fill nothing, so the matching fill routine has to run
// first. The magnetic tables have two layouts, told apart afterwards by the <j0> row count alone.
// Constants that are not known stay empty optionals, which the look-ups turn into a default value
// or a message.
template <class Record>
void allocate_if_needed(rt::Array<Record, 1>& table, int rows) {
  // A table left with the other build's row count is allocated anew.
  if (!table.allocated() || table.size() != rows) table.allocate(rows);
}

template <class Record>
void release(rt::Array<Record, 1>& table) {
  // The test lets a Remove routine run before any fill, or twice in a row, without effect.
  if (table.allocated()) table.deallocate();
}

// Fills the table with the given rows of the constant table (1-based row
// numbers); without a list, rows 1..n in order.
void copy_magnetic(rt::Array<MAGNETIC_FORM_TYPE, 1>& table, const table_rows::Magnetic_Form_Row* rows, int n,
                   const std::vector<int>& order = {}) {
  allocate_if_needed(table, n);
  // A non-empty order must hold at least n entries, as it is indexed up to n - 1.
  for (int i = 1; i <= n; ++i) {
    // Both numberings start at 1, hence the two subtractions: in the older <j0> layout i = 23
    // reads order[22] = 24 and so takes rows[23].
    const auto& row = rows[(order.empty() ? i : order[i - 1]) - 1];
    auto& rec = table(i);
    rec.Ion_Code = row.Ion_Code;
    // A table of the right size is reused, so coefficients of an earlier fill must be dropped here
    // or a row without known values would keep them.
    rec.Coeff.reset();
    if (row.Known) {
      rec.Coeff.emplace();
      for (int k = 1; k <= 7; ++k) (*rec.Coeff)(k) = row.Coeff[k - 1];
    }
  }
}

// The flag, not the number, decides: a known 0 stays distinct from a missing value.
std::optional<float> known_value(float value, bool known) {
  return known ? std::optional<float>(value) : std::nullopt;
}

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Two upper-case characters naming an element: the first two of the text,
// a second character that is not a letter counting as a blank.
std::string element_key(std::string_view text) {
  std::string key = rt::upper(rt::sub(text, 1, 2));
  // "O2-" becomes "O " and "fe3+" becomes "FE". Leading blanks are not removed, so the symbol must
  // begin at the first character.
  if (!is_letter(key[1])) key[1] = ' ';
  return key;
}

// Row 1..108 of the chemical table with the given upper-case symbol; 0 when
// none. Fills the table on first use.
int chemical_row(const std::string& key) {
  // After Remove_Chemical_Table the next look-up fills the table again, so callers may index it
  // with any non-zero row returned.
  if (!Chemical_Table.allocated()) Fill_Chemical_Table();
  for (int i = 1; i <= Num_Chem_Elements; ++i)
    if (Chemical_Table(i).Symb == key) return i;
  return 0;
}

}  // namespace

void Fill_Chemical_Table() {
  allocate_if_needed(Chemical_Table, Num_Chem_Elements);
  for (int i = 1; i <= Num_Chem_Elements; ++i) {
    const auto& row = table_rows::Chem_Element_Rows[i - 1];
    auto& rec = Chemical_Table(i);
    rec.Symb = row.Symb;
    rec.Z = row.Z;
    rec.AtWe = known_value(row.AtWe, row.AtWe_Known);
    rec.RCov = known_value(row.RCov, row.RCov_Known);
    // Slot k of both arrays belongs together: Ionic_Radius_Of finds the charge in one and reads
    // the radius from the other.
    for (int k = 1; k <= 5; ++k) {
      rec.Oxid_Stat(k) = row.Oxid_Stat[k - 1];
      rec.Ionic_Radii(k) = row.Ionic_Radii[k - 1];
    }
    rec.SctF = known_value(row.SctF, row.SctF_Known);
  }
}

void Fill_Xray_Form_Table() {
  allocate_if_needed(Xray_Form_Table, Num_Xray_Form);
  for (int i = 1; i <= Num_Xray_Form; ++i) {
    const auto& row = table_rows::Xray_Form_Rows[i - 1];
    auto& rec = Xray_Form_Table(i);
    rec.Symbol = row.Symbol;
    rec.Z = row.Z;
    for (int k = 1; k <= 4; ++k) {
      rec.a(k) = row.a[k - 1];
      rec.b(k) = row.b[k - 1];
    }
    rec.c = row.c;
  }
}

void Fill_Anomalous_Table() {
  allocate_if_needed(Anomalous_Table, Num_Anomalous);
  for (int i = 1; i <= Num_Anomalous; ++i) {
    const auto& row = table_rows::Anomalous_Rows[i - 1];
    auto& rec = Anomalous_Table(i);
    rec.Symbol = row.Symbol;
    rec.Real_Correction.reset();
    rec.Imag_Correction.reset();
    // One flag covers both corrections, so they are either both present or both empty.
    if (row.Known) {
      rec.Real_Correction.emplace();
      rec.Imag_Correction.emplace();
      for (int k = 1; k <= 5; ++k) {
        (*rec.Real_Correction)(k) = row.Real_Correction[k - 1];
        (*rec.Imag_Correction)(k) = row.Imag_Correction[k - 1];
      }
    }
  }
}

// The four tables must be filled as a set, because Magnetic_Form_Available infers the layout of
// the other three from the size of <j0>.
void Fill_Magnetic_Form_Tables() {
  copy_magnetic(Magnetic_J0_Table, table_rows::Magnetic_J0_Rows, Num_Magnetic_J0);
  copy_magnetic(Magnetic_J2_Table, table_rows::Magnetic_J2_Rows, Num_Magnetic_J2);
  copy_magnetic(Magnetic_J4_Table, table_rows::Magnetic_J4_Rows, Num_Magnetic_J4);
  copy_magnetic(Magnetic_J6_Table, table_rows::Magnetic_J6_Rows, Num_Magnetic_J6);
}

void Fill_Magnetic_Form_Tables_Older_Build() {
  // <j0>: rows 1-22, then 24-98, the nineteen "J" rows 101-119 and MMN5 (23)
  // last; no MXX1/MXX2. <j2>, <j4>: rows 1-22, 24-96, then MN5. <j6>: 1-38.
  auto rows = [](std::initializer_list<std::pair<int, int>> ranges) {
    std::vector<int> order;
    for (auto [first, last] : ranges)
      for (int r = first; r <= last; ++r) order.push_back(r);
    return order;
  };
  // 22 + 75 + 19 + 1 = 117 rows: source row 24 moves up to 23, and source row 23 ends at 117.
  copy_magnetic(Magnetic_J0_Table, table_rows::Magnetic_J0_Rows, Num_Magnetic_J0_Older,
                rows({{1, 22}, {24, 98}, {101, 119}, {23, 23}}));
  // This gives 22 + 73 + 1 = 96 rows with the same shift as <j0>, so rows 1 to 95 pair up. Row 96
  // does not: it is source row 97 in <j0> but 23 here.
  const std::vector<int> j24 = rows({{1, 22}, {24, 96}, {23, 23}});
  copy_magnetic(Magnetic_J2_Table, table_rows::Magnetic_J2_Rows, Num_Magnetic_J2_Older, j24);
  copy_magnetic(Magnetic_J4_Table, table_rows::Magnetic_J4_Rows, Num_Magnetic_J4_Older, j24);
  copy_magnetic(Magnetic_J6_Table, table_rows::Magnetic_J6_Rows, Num_Magnetic_J6_Older, rows({{1, 38}}));
}

void Remove_Chemical_Table() { release(Chemical_Table); }
void Remove_Anomalous_Table() { release(Anomalous_Table); }
void Remove_Xray_Form_Table() { release(Xray_Form_Table); }
void Remove_Magnetic_Form_Tables() {
  release(Magnetic_J0_Table);
  release(Magnetic_J2_Table);
  release(Magnetic_J4_Table);
  release(Magnetic_J6_Table);
}

void Atomic_Number_Of(std::string_view species, std::string& symbol, int32_t* z) {
  // Written before species is read, so species must not be a view of the string passed as symbol.
  symbol = "**";
  std::string text = rt::adjustl(species);
  std::string sym = rt::sub(text, 1, 2);
  sym[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sym[0])));
  // "FE3+" gives "Fe" and "o2-" gives "O "; the blank keeps one-letter symbols two characters wide
  // for the table comparison.
  if (is_digit(sym[1]) || sym[1] == '+' || sym[1] == '-' || sym[1] == '.')
    sym[1] = ' ';
  else
    sym[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(sym[1])));
  symbol = sym;
  // Without z only the symbol is wanted, and the chemical table is neither searched nor filled.
  if (z == nullptr) return;
  int row = chemical_row(rt::upper(sym));
  // An unknown symbol leaves *z as the caller set it; the overload below presets 0 and therefore
  // returns 0.
  if (row > 0) *z = Chemical_Table(row).Z;
}

int32_t Atomic_Number_Of(std::string_view species) {
  std::string symbol;
  int32_t z = 0;
  Atomic_Number_Of(species, symbol, &z);
  return z;
}

float Covalent_Radius_Of(std::string_view symbol) {
  int row = chemical_row(element_key(symbol));
  // The same 1.4 stands for an unknown element and for an element without a known radius, so the
  // caller cannot tell them apart.
  if (row == 0) return 1.4f;
  return Chemical_Table(row).RCov.value_or(1.4f);
}

float Ionic_Radius_Of(std::string_view symbol, int32_t charge) {
  int row = chemical_row(element_key(symbol));
  // Charge 0 is answered before the scan, so it can never match a slot whose oxidation state is 0.
  if (row == 0 || charge == 0) return 0.0f;
  const auto& rec = Chemical_Table(row);
  for (int k = 1; k <= 5; ++k)
    if (rec.Oxid_Stat(k) == charge) return rec.Ionic_Radii(k);
  return 0.0f;
}

float Atomic_Weight_Of(std::string_view symbol) {
  // Unlike element_key this keeps a second character that is not a letter, so "O" is found while
  // "O2" gives 0.
  int row = chemical_row(rt::upper(rt::fit(symbol, 2)));
  if (row == 0) return 0.0f;
  return Chemical_Table(row).AtWe.value_or(0.0f);
}

bool Neutron_Scattering_Length_Of(std::string_view symbol, float& length, std::string& message) {
  std::string key = element_key(symbol);
  int row = chemical_row(key);
  if (row == 0) {
    message = "Unknown chemical element \"" + rt::trim(key) + "\": no neutron scattering length";
    return false;
  }
  if (!Chemical_Table(row).SctF) {
    message = "The neutron coherent scattering length of " + rt::trim(key) +
              " is not known: give it in the input";
    return false;
  }
  // length is written only on success; both failures leave it untouched and explain themselves in
  // message.
  length = *Chemical_Table(row).SctF;
  message.clear();
  return true;
}

int32_t Xray_Form_Index(std::string_view symbol) {
  std::string key = rt::fit(rt::lower(symbol), 4);
  // The bound is the constant row count, not the table's size, so the table must already be
  // filled.
  for (int i = 1; i <= Num_Xray_Form; ++i)
    if (Xray_Form_Table(i).Symbol == key) return i;
  return 0;
}

int32_t Anomalous_Column(float lambda) {
  // The 0.1 is a tolerance: a column at 1.5 accepts lambda = 1.45 (1.5 < 1.55) but not 1.35. The
  // first match wins, and column 5 takes whatever is left.
  const float limit = lambda + 0.1f;
  for (int k = 0; k < 4; ++k)
    if (Anomalous_Column_Wavelength[k] < limit) return k + 1;
  return 5;
}

bool Anomalous_Correction_Of(int32_t z, int32_t column, float& fp, float& fpp, std::string& message) {
  // z doubles as the row number, so this check has to come before the table is indexed.
  if (z < 1 || z > Num_Anomalous || column < 1 || column > 5) {
    message = "Anomalous-dispersion table: atomic number " + std::to_string(z) + " or column " +
              std::to_string(column) + " out of range";
    return false;
  }
  const auto& rec = Anomalous_Table(z);
  if (!rec.Real_Correction || !rec.Imag_Correction) {
    message = "The anomalous-dispersion corrections of " + rt::trim(rec.Symbol) +
              " (Z = " + std::to_string(z) + ") are not available: give f' and f'' in the input";
    return false;
  }
  fp = (*rec.Real_Correction)(column);
  fpp = (*rec.Imag_Correction)(column);
  message.clear();
  return true;
}

int32_t Magnetic_J0_Index(std::string_view code) {
  if (code.size() != 4) return 0;  // a code is compared as exactly four characters
  const int rows = static_cast<int>(Magnetic_J0_Table.size());  // 119, or 117 in the older layout
  // Codes are compared without changing case, and the first match is returned.
  for (int i = 1; i <= rows; ++i)
    if (Magnetic_J0_Table(i).Ion_Code == code) return i;
  return 0;
}

bool Magnetic_Form_Available(int32_t j0_row, bool all_terms, std::string& message) {
  if (j0_row < 1 || j0_row > Magnetic_J0_Table.size()) {
    message = "Magnetic form factor: row " + std::to_string(j0_row) + " is not in the <j0> table";
    return false;
  }
  const std::string ion = rt::trim(Magnetic_J0_Table(j0_row).Ion_Code);
  auto missing = [&](const char* term) {
    message = std::string("The magnetic form-factor coefficients ") + term + " of " + ion +
              " are not available in this build: give them in the input";
    return false;
  };
  if (!Magnetic_J0_Table(j0_row).Coeff) return missing("<j0>");
  // Row pairing of the layout in use: <j2>/<j4> row m for m up to 97 and
  // <j6> row m - 58 from 59 (older layout: up to 95, and m - 57 from 58).
  const bool older = Magnetic_J0_Table.size() == Num_Magnetic_J0_Older;
  const int last_paired = older ? 95 : 97;
  // The offset follows the row shift: source row 61 is row 61 now and row 60 in the older layout,
  // and 61 - 58 and 60 - 57 both give <j6> row 3.
  const int j6_offset = older ? 57 : 58;
  // Rows past last_paired are checked for <j0> only, even with all_terms; indexing the other
  // tables with them would pair the wrong ions.
  if (all_terms && j0_row <= last_paired) {
    if (!Magnetic_J2_Table(j0_row).Coeff) return missing("<j2>");
    if (!Magnetic_J4_Table(j0_row).Coeff) return missing("<j4>");
    if (j0_row > j6_offset && !Magnetic_J6_Table(j0_row - j6_offset).Coeff) return missing("<j6>");
  }
  message.clear();
  return true;
}

std::string Magnetic_Form_Symbol(std::string_view species) {
  static constexpr const char* lanthanides[] = {"CE", "PR", "ND", "SM", "EU", "GD",
                                                "TB", "DY", "HO", "ER", "TM", "YB"};
  std::string text = rt::upper(rt::adjustl(species));
  std::string sym = rt::sub(text, 1, 2);
  // Dropping the second character puts the charge right after a single letter: "V3+" gives "MV3".
  if (!is_letter(sym[1])) sym = sym.substr(0, 1);
  bool lanthanide = false;
  for (const char* l : lanthanides)
    if (sym == l) lanthanide = true;
  const int plus = rt::index(text, "+");
  char charge;
  if (plus == 0) {
    charge = lanthanide ? '3' : '2';
  } else {
    // rt::index counts from 1, so the character before the sign is at plus - 2: in "TB3+" plus is
    // 4 and text[2] is '3'. "FE+" has no digit there and gets '3', while "FE" without a sign gets
    // '2'.
    char before = plus > 1 ? text[plus - 2] : ' ';
    charge = is_digit(before) ? before : '3';
  }
  // The result is six characters wide, whereas Magnetic_J0_Index accepts exactly four, so it must
  // be cut before that look-up.
  return rt::fit((lanthanide ? "J" : "M") + sym + charge, 6);
}

}  // namespace zorl
