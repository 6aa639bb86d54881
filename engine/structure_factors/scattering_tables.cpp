// Scattering species of the patterns: set-up from the atoms of each phase,
// internal X-ray coefficients of user-named species, tabulated curves.
#include "engine/structure_factors/scattering_tables.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <new>
#include <string_view>
#include <type_traits>

#include "crystlib/scattering/zorl_scattering_chemical_tables.h"
#include "engine/run/atom_arrays.h"
#include "engine/run/build_variant_tables.h"
#include "engine/run/job_files.h"
#include "engine/run/messages.h"
#include "engine/run/phase_settings.h"
#include "runtime/format.h"
#include "runtime/pages.h"
#include "runtime/text.h"
#include "runtime/units.h"

namespace brovenix {

// Gives each atom of a phase, pattern by pattern, the number of a scattering species, and fills
// that species' slot in the shared SCATT_TABLES. SET_SCATT_SPECIES fills the library tables, then
// sends the atoms down the X-ray/electron path or the nuclear and magnetic neutron paths. Each
// path first looks among the species already listed, then in the library, then at the keyword and
// label of a special object, and otherwise stops the run. The running count f passes through these
// paths by reference and is stored back as SPECIES_COUNT. Phases must therefore come in ascending
// order from phase 1, which restarts the numbering.
SCATT_TABLES_Type& New_Scatt_Tables() {
  static_assert(std::is_trivially_copyable_v<SCATT_TABLES_Type> && std::is_trivially_destructible_v<SCATT_TABLES_Type>,
                "the scattering tables come to life in zeroed memory");
  // Fresh pages rather than the allocator's zeroing, which writes every
  // page of memory the heap held before.
  void* p = std::malloc(sizeof(SCATT_TABLES_Type));
  if (p == nullptr) throw std::bad_alloc();
  rt::zero_into_fresh_pages(p, sizeof(SCATT_TABLES_Type));
  // The symbols are strings and cannot live in zeroed memory, so they are blanked here. Their
  // array is declared ahead of SCATT_TABLES in the header and thus exists by the time this
  // initializer runs.
  SCATT_SPECIES_SYMBOLS.fill(std::string(4, ' '));
  return *std::launder(static_cast<SCATT_TABLES_Type*>(p));  // an aggregate of numbers: zero bytes are zeros
}

// Restores the starting state in place, without new memory. The species numbers held by the atoms
// in ATOM_ARRAYS are not touched, so they refer to emptied slots until the next set-up.
void SCATT_TABLES_Type::reset() {
  SPECIES_COUNT.fill(0);
  SCATT_SPECIES_SYMBOLS.fill(std::string(4, ' '));
  SPECIES_SOURCE.fill(0);
  CURVE_NPTS.fill(0);
  CURVE_X.fill(0.0f);
  SCATT_DATA.fill(0.0f);
  DFP.fill(0.0f);
  DFPP.fill(0.0f);
}

namespace {

// Symbols are stored and compared in this 4-character form, so "FE" and "FE  " count as the same
// species.
std::string Four(std::string_view s) { return rt::fit(s, 4); }

// Number 1 .. 15 of an object keyword, 0 for any other text.
int32_t Keyword_Number(std::string_view typ) {
  // The comparison is case-sensitive and the keywords are upper case, so callers pass upper-case
  // text. SPHS gives 1, ANOM 8, MPOL 9 and MULT 15, so a result up to Form_Factor_Objects is a
  // scattering object.
  const std::string t = Four(typ);
  for (size_t j = 0; j < Object_Keywords.size(); ++j)
    if (t == Object_Keywords[j]) return static_cast<int32_t>(j) + 1;
  return 0;
}

// Must run before any lookup in the library tables; both public set-up routines call it first.
// Tables that are already allocated are kept, so repeated calls for further phases and patterns do
// not fill them again.
void Fill_Tables() {
  if (!zorl::Xray_Form_Table.allocated()) zorl::Fill_Xray_Form_Table();
  if (!zorl::Chemical_Table.allocated()) zorl::Fill_Chemical_Table();
  if (!zorl::Anomalous_Table.allocated()) zorl::Fill_Anomalous_Table();
  Ensure_Magnetic_Form_Tables_Of_Build();
}

void Listing_Line(std::string_view line) {
  if (rt::is_open(Listing_Unit)) rt::write_line(Listing_Unit, line);
}

template <class... A>
void Listing_Write(std::string_view fmt, const A&... a) {
  if (rt::is_open(Listing_Unit)) rt::write(Listing_Unit, fmt, a...);
}

// A failure of the set-up: the line to the listing and the console, then the
// run stops with the closing text.
[[noreturn]] void Species_Failure(std::string_view line, std::string_view stop_text) {
  Listing_Line(line);
  WRITE_MESSAGE(line);
  STOP_MESSAGE(stop_text, 1);
  throw rt::Stop(Fatal_Stop_Status);  // not reached: STOP_MESSAGE with a flag does not return
}

// A value the library's tables do not hold.
[[noreturn]] void Missing_Value(const std::string& message) {
  Listing_Line(" => " + message);
  STOP_MESSAGE(message, 1);
  throw rt::Stop(Fatal_Stop_Status);
}

// The list position of a symbol among species 1 .. f of pattern p, 0 if absent.
int32_t Species_Of(const std::string& t, int32_t f, int32_t p) {
  // The search is case-sensitive, so each path must look up text in the same case as the symbols
  // it stores. With f = 0 nothing is searched; among equal symbols the lowest number wins.
  for (int32_t l = 1; l <= f; ++l)
    if (Four(SCATT_TABLES.SPECIES_SYMBOL(l, p)) == t) return l;
  return 0;
}

// The next species number, or the stop of a 31st species.
int32_t New_Species(int32_t& f, int32_t p) {
  ++f;
  // The test comes before the slot is touched, because the arrays end at 30: the 30th species
  // passes, the 31st stops the run.
  if (f > Max_Scatt_Species) {
    WRITE_MESSAGE(rt::write_string("(A,I2)", " => Maximum number of chemical species: ", Max_Scatt_Species));
    STOP_MESSAGE(" Too many chemical species", 1);
  }
  // The slot may still hold numbers from an earlier set-up, and callers fill only part of it: a
  // <j0> species writes 7 of the 60 values. The symbol is not cleared here, so every caller has to
  // set it.
  for (int32_t j = 1; j <= Max_Scatt_Values; ++j) SCATT_TABLES.SCATT_DATA(j, f, p) = 0.0f;
  SCATT_TABLES.DFP(f, p) = 0.0f;
  SCATT_TABLES.DFPP(f, p) = 0.0f;
  return f;
}

// Coefficients, f(0) and Z of X-ray record r into species i of pattern p.
void Copy_Xray_Record(int32_t r, int32_t i, int32_t p) {
  const zorl::XRAY_FORM_TYPE& x = zorl::Xray_Form_Table(r);
  auto& d = SCATT_TABLES.SCATT_DATA;
  // At s = 0 each exponential is 1, so f(0) is c plus the four a(j).
  float f0 = x.c;
  for (int32_t j = 1; j <= 4; ++j) {
    // The pairs are interleaved as a1 b1 a2 b2 and so on: j = 3 writes values 5 and 6, and j = 4
    // ends at 8, just before c in value 9.
    d(2 * j - 1, i, p) = x.a(j);
    d(2 * j, i, p) = x.b(j);
    f0 += x.a(j);
  }
  d(9, i, p) = x.c;
  d(10, i, p) = f0;
  d(11, i, p) = static_cast<float>(x.Z);
}

// X-ray species i from record r with f' and f'' at the column (0 for electrons).
void Xray_Species(int32_t r, int32_t i, int32_t p, int32_t column, bool electrons) {
  Copy_Xray_Record(r, i, p);
  // This overwrites any symbol or f' the caller had put in the slot, which the object branch of
  // Xray_Procedure relies on.
  SCATT_TABLES.SPECIES_SYMBOL(i, p) = Four(zorl::Xray_Form_Table(r).Symbol);
  float fp = 0.0f, fpp = 0.0f;
  // Electron patterns skip the anomalous lookup, so a missing correction cannot stop them.
  if (!electrons) {
    std::string message;
    if (!zorl::Anomalous_Correction_Of(zorl::Xray_Form_Table(r).Z, column, fp, fpp, message)) Missing_Value(message);
  }
  SCATT_TABLES.DFP(i, p) = fp;
  SCATT_TABLES.DFPP(i, p) = fpp;
}

void List_Xray_Species(const std::string& symbol, int32_t i, int32_t p) {
  // Eleven stored values plus f' and f'' make the 13 numbers that the format and the heading of
  // Xray_Procedure expect.
  std::array<float, 13> v{};
  for (int32_t j = 1; j <= 11; ++j) v[static_cast<size_t>(j - 1)] = SCATT_TABLES.SCATT_DATA(j, i, p);
  v[11] = SCATT_TABLES.DFP(i, p);
  v[12] = SCATT_TABLES.DFPP(i, p);
  Listing_Write("(1X,A,1X,13F9.4)", rt::upper(symbol), v);
}

// Lists seven consecutive values starting at first: 1 for <j0>, 8 for <j2>, 15 for <j4> and 22 for
// <j6>.
void List_Coefficients(std::string_view head, int32_t first, int32_t i, int32_t p) {
  std::array<float, 7> v{};
  for (int32_t j = 0; j < 7; ++j) v[static_cast<size_t>(j)] = SCATT_TABLES.SCATT_DATA(first + j, i, p);
  Listing_Write("(1X,A,7F9.4)", head, v);
}

// "MFE3" -> "fe  " (lower) or "FE  " (kept); "MV3" -> "v   ".
std::string Element_Of_Magnetic_Code(const std::string& t) {
  // Expects a 4-character code: the leading M is dropped and two blanks restore the length. For
  // "MV3 " the two characters kept are "V3", and the digit is then blanked.
  std::string r = t.substr(1, 2) + "  ";
  if (std::isdigit(static_cast<unsigned char>(r[1]))) r[1] = ' ';
  return r;
}

// The chemical-table row of a two-character symbol (upper case), 0 if none.
int32_t Element_Row(std::string_view two) {
  // Only the key is raised to upper case; the table's symbol is compared as it stands. A
  // one-letter element is matched with a trailing blank, as in "V ".
  const std::string key = rt::upper(rt::fit(two, 2));
  for (int32_t r = 1; r <= zorl::Num_Chem_Elements; ++r)
    if (rt::fit(zorl::Chemical_Table(r).Symb, 2) == key) return r;
  return 0;
}

float Neutron_Length(int32_t row) {
  float length = 0.0f;
  std::string message;
  if (!zorl::Neutron_Scattering_Length_Of(zorl::Chemical_Table(row).Symb, length, message)) Missing_Value(message);
  return length;
}

void Xray_Procedure(int32_t p, int32_t k, int32_t a0, int32_t nat, int32_t u, int32_t column, bool electrons,
                    int32_t& f) {
  Listing_Line("");
  Listing_Line(" => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)");
  Listing_Line("");
  if (electrons) {
    Listing_Line("    These coefficients are used together with the Mott-Bethe formula { fe(s) = 0.023934 * (Z-fx(s))/s^2 } ");
    Listing_Line("    for calculating Electron Diffraction Scattering Factors.");
    Listing_Line("    The coefficients {a(i), b(i)} below correspond to the calculation of fx(s)= Sum{a(i)exp(-b(i)*s^2)}+c  ");
    Listing_Line("");
  }
  const int32_t jbt = std::abs(PHASE_SETTINGS.Jbt(k));
  // In these phases a magnetic atom (N_t 1 or 3) carries a magnetic code such as MFE3 as its type,
  // so its element has to be extracted before the X-ray table is searched.
  const bool mixed = jbt == 10 || jbt == 15 || PHASE_SETTINGS.MAGNETIC_ATOMS_FLAG(k);
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    // Species 1 to u are the user-supplied ones. Raising f to u makes them searchable and keeps
    // new species from overwriting them: with u = 2 and an empty list, the first new species
    // becomes number 3.
    f = std::max(f, u);
    const std::string typ = Four(ATOM_ARRAYS.Typ(a));
    std::string t = rt::lower(typ);
    if (mixed && (ATOM_ARRAYS.N_t(a) == 1 || ATOM_ARRAYS.N_t(a) == 3)) t = Element_Of_Magnetic_Code(t);
    // The listed species are tried before the internal table, so a user-supplied species takes
    // precedence over the library's entry of the same symbol.
    if (const int32_t l = Species_Of(t, f, p)) {
      ATOM_ARRAYS.ATOM_SPECIES(a, 1, p) = l;
      continue;
    }
    if (const int32_t r = zorl::Xray_Form_Index(t)) {
      const int32_t i = New_Species(f, p);
      ATOM_ARRAYS.ATOM_SPECIES(a, 1, p) = i;
      Xray_Species(r, i, p, column, electrons);
      List_Xray_Species(t, i, p);
      continue;
    }
    // The keyword is taken from typ, not t, because t may have been cut down to an element symbol.
    const int32_t keyword = Keyword_Number(rt::upper(typ));
    if (keyword >= 1 && keyword <= Form_Factor_Objects) {
      const std::string label = rt::fit(ATOM_ARRAYS.ATOM_LABEL(a), 2);
      // An object names its chemical species through its atom label: the label "Fe1" gives "fe  ".
      const std::string te = rt::lower(label) + "  ";
      const std::string object_line = " " + std::string(Object_Keywords[static_cast<size_t>(keyword - 1)]) +
                                      "   Form-factor of an user-supplied object";
      int32_t l = Species_Of(te, f, p);
      bool found = l != 0;
      if (l) {
        // The negative number marks a scattering object: its size still points to the species
        // slot, while the sign tells the structure-factor routines not to use the ordinary atomic
        // factor.
        ATOM_ARRAYS.ATOM_SPECIES(a, 1, p) = -l;
      } else {
        l = New_Species(f, p);
        // With all coefficients zero, f' = 1 gives a factor of 1 at every angle. If the label is
        // found in the X-ray table below, Xray_Species replaces it with the real f'.
        SCATT_TABLES.DFP(l, p) = 1.0f;  // a unit scattering factor unless the species is known
        // The symbol stays blank when the label is not in the table, so a later object with the
        // same label is not matched to this species and takes another of the 30 numbers.
        SCATT_TABLES.SPECIES_SYMBOL(l, p) = std::string(4, ' ');
        if (const int32_t r = zorl::Xray_Form_Index(te)) {
          Xray_Species(r, l, p, column, electrons);
          found = true;
        }
        ATOM_ARRAYS.ATOM_SPECIES(a, 1, p) = -l;
      }
      Listing_Line(object_line);
      if (found) {
        Listing_Line(" => X-ray chemical Species form-factor associated to the object:");
        List_Xray_Species(te, l, p);
      }
      continue;
    }
    // Atoms whose keyword number is 0 or 9 to 15 end here: the refinable magnetic keywords have no
    // X-ray counterpart in this path.
    Species_Failure(" => Scattering coefficients NOT FOUND for * " + typ + " *", " Some scattering coefficients NOT FOUND");
  }
}

void Neutron_Nuclear_Part(int32_t p, int32_t k, int32_t a0, int32_t nat, int32_t u, int32_t& f) {
  Listing_Line(" => Scattering lengths:");
  Listing_Line("");
  const int32_t jbt = PHASE_SETTINGS.Jbt(k);
  // The sign of Jbt matters only for 6: a phase with -6 counts as mixed, one with +6 does not.
  const bool mixed = std::abs(jbt) == 10 || std::abs(jbt) == 15 || std::abs(jbt) == 7 || jbt == -6;
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    f = std::max(f, u);
    const std::string typ = Four(ATOM_ARRAYS.Typ(a));
    std::string t = typ;
    if (mixed && (ATOM_ARRAYS.N_t(a) == 1 || ATOM_ARRAYS.N_t(a) == 3)) t = Element_Of_Magnetic_Code(t);
    if (const int32_t l = Species_Of(t, f, p)) {
      ATOM_ARRAYS.ATOM_SPECIES(a, 1, p) = l;
      continue;
    }
    // Only the first two characters select the element, but the full 4-character text is stored as
    // the symbol. "FE" and "FE+3" therefore become two species with the same scattering length.
    if (const int32_t row = Element_Row(t.substr(0, 2))) {
      const float length = Neutron_Length(row);
      const int32_t i = New_Species(f, p);
      ATOM_ARRAYS.ATOM_SPECIES(a, 1, p) = i;
      SCATT_TABLES.DFP(i, p) = length;
      SCATT_TABLES.SPECIES_SYMBOL(i, p) = t;
      Listing_Write("(1X,A,1X,F8.4)", t, length);
      continue;
    }
    std::string t2 = rt::fit(ATOM_ARRAYS.ATOM_LABEL(a), 2) + "  ";
    // A digit after a one-letter element is blanked: the label "O1" gives "O   ", while "Fe1"
    // gives "FE  ".
    if (std::isdigit(static_cast<unsigned char>(t2[1]))) t2[1] = ' ';
    t2 = rt::upper(t2);
    const int32_t keyword = Keyword_Number(rt::upper(typ));
    if (keyword == 0) Species_Failure(" => Scattering length NOT FOUND for *" + t + " *", " Some scattering length NOT FOUND");
    const bool object = keyword <= Form_Factor_Objects;
    const std::string first_line = " " + rt::fit(ATOM_ARRAYS.ATOM_LABEL(a), 6) + "   " +
                                   std::string(Object_Keywords[static_cast<size_t>(keyword - 1)]) + " " +
                                   (object ? "  Form-factor of an user-supplied object"
                                           : "  User-supplied Refinable Magnetic Form-factor  ");
    const std::string second_head =
        object ? " => Fermi length of the Chemical Species of the object: " : " => Associated Fermi length: ";
    int32_t l = Species_Of(t2, f, p);
    bool found = l != 0;
    if (!l) {
      l = New_Species(f, p);
      // New_Species has zeroed the length, so an object whose label names no element keeps a blank
      // symbol and a length of 0, and the run goes on.
      SCATT_TABLES.SPECIES_SYMBOL(l, p) = std::string(4, ' ');
      if (const int32_t row = Element_Row(t2.substr(0, 2))) {
        SCATT_TABLES.DFP(l, p) = Neutron_Length(row);
        SCATT_TABLES.SPECIES_SYMBOL(l, p) = rt::fit(zorl::Chemical_Table(row).Symb, 2) + "  ";
        found = true;
      }
    }
    // Both scattering objects and magnetic keywords get the negative number here, whether the
    // species was found or is new.
    ATOM_ARRAYS.ATOM_SPECIES(a, 1, p) = -l;
    Listing_Line(first_line);
    if (found) Listing_Write("(A,A,1X,F9.4)", second_head, t2, SCATT_TABLES.DFP(l, p));
  }
}

// A p, d or f orbital (DIPO, QUAD, HXAP: keywords 10 to 12) whose orbital
// record's radial model n (its second integer) lies in 0 .. l: the
// tabulated <jL> of its magnetic species.
bool Tabulated_Radial_Model(int32_t a, int32_t keyword) {
  // DIPO, QUAD and HXAP (10, 11, 12) give l = 1, 2, 3; every other keyword falls outside this
  // range and is refused.
  const int32_t l = keyword - Form_Factor_Objects - 1;
  if (l < 1 || l > 3) return false;
  const int32_t r = ATOM_ARRAYS.ORBITAL_INDEX(a);
  // The orbital index has to be checked before the record is read, since an atom without a valid
  // record would index outside the list.
  if (r < 1 || r > ATOM_ARRAYS.N_ORBITAL_RECORD) return false;
  const int32_t n = ATOM_ARRAYS.ORBITAL_RECORD(r).Integers(2);
  return n >= 0 && n <= l;
}

// Fills the second species slot of each atom, leaving the nuclear number in slot 1 intact. The
// count f goes on from the nuclear part, so both kinds of species share the 30 places of the
// pattern.
void Neutron_Magnetic_Part(int32_t p, int32_t a0, int32_t nat, int32_t u, int32_t& f) {
  Listing_Line("");
  Listing_Line(" => Magnetic form-factor coeff. (A,a,B,b,C,c,D)");
  Listing_Line("");
  static constexpr std::array<std::string_view, 4> Heads = {"<j0>: ", "<j2>: ", "<j4>: ", "<j6>: "};
  for (int32_t w = 1; w <= nat; ++w) {
    const int32_t a = a0 + w;
    f = std::max(f, u);
    const std::string t = Four(ATOM_ARRAYS.Typ(a));
    if (const int32_t l = Species_Of(t, f, p)) {
      ATOM_ARRAYS.ATOM_SPECIES(a, 2, p) = l;
      continue;
    }
    std::string message;
    if (const int32_t r = zorl::Magnetic_J0_Index(t)) {
      if (!zorl::Magnetic_Form_Available(r, false, message)) Missing_Value(message);
      const int32_t i = New_Species(f, p);
      ATOM_ARRAYS.ATOM_SPECIES(a, 2, p) = i;
      for (int32_t j = 1; j <= 7; ++j) SCATT_TABLES.SCATT_DATA(j, i, p) = (*zorl::Magnetic_J0_Table(r).Coeff)(j);
      SCATT_TABLES.SPECIES_SYMBOL(i, p) = t;
      List_Coefficients(" " + t + " ", 1, i, p);
      continue;
    }
    const std::string label = rt::fit(ATOM_ARRAYS.ATOM_LABEL(a), 3);
    // Builds a magnetic code from the label: "Fe3" becomes "MFE3". When the second character is a
    // digit, the third is dropped, so "V3a" becomes "MV3 ".
    const std::string code =
        rt::upper(std::isdigit(static_cast<unsigned char>(label[1])) ? "M" + label.substr(0, 2) + " " : "M" + label);
    const int32_t keyword = Keyword_Number(rt::upper(t));
    const std::string failure = " => Scattering coefficients NOT FOUND for * " + t + " *";
    // DIPO .. MULT: the orbital form factors serve them, from their own
    // radial functions; a p, d or f orbital that asks for the tabulated ones
    // takes the ion named by the label, as MPOL does (without it the atom's
    // form factor would be zero, and its parameters dead).
    const bool tabulated = Tabulated_Radial_Model(a, keyword);
    // These atoms get no species here, and slot 2 of ATOM_SPECIES keeps the value it had.
    if (keyword > Form_Factor_Objects + 1 && !tabulated) continue;
    // Unknown text (keyword 0) and the scattering objects 1 to 8 stop the run; MPOL and the
    // tabulated orbitals go on.
    if (keyword < Form_Factor_Objects + 1) Species_Failure(failure, " Some scattering coefficients NOT FOUND");
    // MPOL: the spin form factor of the ion named by the label.
    if (const int32_t l = Species_Of(code, f, p)) {
      ATOM_ARRAYS.ATOM_SPECIES(a, 2, p) = -l;
      Listing_Line(" => Spin component of the magnetic moment <j0> :");
      List_Coefficients(" " + code + " ", 1, l, p);
      continue;
    }
    const int32_t r = zorl::Magnetic_J0_Index(code);
    if (r == 0) Species_Failure(failure, " Some scattering coefficients NOT FOUND");
    if (!zorl::Magnetic_Form_Available(r, true, message)) Missing_Value(message);
    const int32_t i = New_Species(f, p);
    ATOM_ARRAYS.ATOM_SPECIES(a, 2, p) = -i;
    const zorl::MAGNETIC_FORM_TYPE* sets[4];
    Magnetic_Form_Sets_Of_Build(r, sets);
    SCATT_TABLES.SPECIES_SYMBOL(i, p) = code;
    Listing_Line(" " + rt::upper(t) + "   Magnetic Form-factor of an user-supplied object");
    for (int32_t s = 0; s < 4; ++s) {
      // A set the library lacks is skipped, and its seven values remain the zeros written by
      // New_Species.
      if (!sets[s]) continue;
      // Each set has its own stretch of seven values: <j4> (s = 2) fills 15 to 21, and the four
      // sets together take 28.
      for (int32_t j = 1; j <= 7; ++j) SCATT_TABLES.SCATT_DATA(7 * s + j, i, p) = (*sets[s]->Coeff)(j);
      List_Coefficients(" " + code + " " + std::string(Heads[static_cast<size_t>(s)]), 7 * s + 1, i, p);
    }
  }
}

}  // namespace

// Reads the symbol already stored in the slot, so the caller has to set it first. Only values 1 to
// 11 and the symbol are written; f' and f'' stay as they are.
void FIND_SCATT_COEFF(int32_t i, int32_t p) {
  Fill_Tables();
  const std::string t = rt::lower(Four(SCATT_TABLES.SPECIES_SYMBOL(i, p)));
  const int32_t r = zorl::Xray_Form_Index(t);
  if (r == 0)
    Species_Failure(" => Scattering coefficients NOT FOUND for * " + Four(SCATT_TABLES.SPECIES_SYMBOL(i, p)) + " *",
                    " Some scattering coefficients NOT FOUND");
  Copy_Xray_Record(r, i, p);
  // The lower-case form lets Xray_Procedure find this species, since it searches with lower-cased
  // atom types.
  SCATT_TABLES.SPECIES_SYMBOL(i, p) = t;
}

void SET_SCATT_SPECIES(int32_t p, int32_t k, int32_t nat, int32_t nsc_abs, int32_t column, int32_t jtyp) {
  Fill_Tables();
  // Phase 1 starts the pattern's list afresh, while later phases append to it and can reuse
  // species found for earlier ones.
  int32_t f = k == 1 ? 0 : SCATT_TABLES.SPECIES_COUNT(p);
  int32_t a0 = 0;
  // Atoms of all phases lie one after another: with 12 and 5 atoms in phases 1 and 2, a0 is 17 for
  // phase 3 and its first atom is 18.
  for (int32_t j = 1; j < k; ++j) a0 += PHASE_SETTINGS.Nat(j);
  Listing_Line(" => Scattering coefficients from internal table");
  Listing_Line("");
  if (jtyp == 1 || jtyp == 3) {
    const int32_t jbt = PHASE_SETTINGS.Jbt(k);
    const int32_t ajbt = std::abs(jbt);
    // Phases with |Jbt| 1 or 5 are purely magnetic here and take no scattering lengths.
    if (ajbt != 1 && ajbt != 5) Neutron_Nuclear_Part(p, k, a0, nat, nsc_abs, f);
    // Stored now because a phase without a magnetic part returns just below.
    SCATT_TABLES.SPECIES_COUNT(p) = f;
    const bool magnetic = ajbt == 1 || ajbt == 5 || ajbt == 10 || ajbt == 15 || ajbt == 7 || jbt == -6;
    if (!magnetic) return;
    Neutron_Magnetic_Part(p, a0, nat, nsc_abs, f);
  } else {
    Xray_Procedure(p, k, a0, nat, nsc_abs, column, jtyp == 4, f);
  }
  SCATT_TABLES.SPECIES_COUNT(p) = f;
}

// Linear interpolation in a curve whose abscissae must ascend. Beyond either end the nearest end
// ordinate is used, and with no points value is left unchanged.
void INTERP_SCATT_TABLE(int32_t p, float x, int32_t i, float& value) {
  const int32_t n = std::clamp(SCATT_TABLES.CURVE_NPTS(i, p), 0, Max_Scatt_Values);
  if (n < 1) return;
  const auto& cx = SCATT_TABLES.CURVE_X;
  const auto& cy = SCATT_TABLES.SCATT_DATA;
  if (cx(1, i, p) >= x) {
    value = cy(1, i, p);
    return;
  }
  if (x >= cx(n, i, p)) {
    value = cy(n, i, p);
    return;
  }
  for (int32_t j = 1; j < n; ++j) {
    const float x0 = cx(j, i, p), x1 = cx(j + 1, i, p);
    // The interval is open at its upper end, so x1 > x0 whenever it matches and the division is
    // never by zero, even where two points share an abscissa. Between (100, 8) and (200, 6), x =
    // 150 gives 8 + 50 * (-2) / 100 = 7.
    if (x0 <= x && x < x1) {
      value = cy(j, i, p) + (x - x0) * (cy(j + 1, i, p) - cy(j, i, p)) / (x1 - x0);
      return;
    }
  }
}

}  // namespace brovenix
