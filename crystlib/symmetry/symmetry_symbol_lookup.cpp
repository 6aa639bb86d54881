// Finding the setting record of a space-group symbol as users write it
// (with or without blanks, in full or short form, with the e glide of the
// current International Tables), finding the record of a group by its
// operators, and the check that a built operator list is a group.
#include <algorithm>
#include <cctype>

#include "crystlib/symmetry/symmetry_internal.h"
#include "crystlib/tables/zorl_spacegroup_tables.h"

namespace zorl {

using namespace symmetry_detail;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A screw rotation written with two digits ("21", "42", "65").
bool is_screw(char a, char b) {
  return (a == '2' || a == '3' || a == '4' || a == '6') && b >= '1' && b < a;
}

// Upper case without blanks: the form in which symbols are compared.
std::string symbol_key(std::string_view s) {
  std::string k;
  for (char c : s)
    if (c != ' ') k += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return k;
}

// The short symbol of a full one, both as keys: every "n/" of the second
// and third positions is dropped, and that of the first position too for a
// two-fold axis (orthorhombic groups) or a cubic group ("P2/M2/M2/M" ->
// "PMMM", "P4/M2/M2/M" -> "P4/MMM", "F4/M-32/M" -> "FM-3M", "R-32/M" ->
// "R-3M"). A key with a single slash in the first position (a monoclinic
// or tetragonal short symbol such as "P21/C" or "P4/M") is no full symbol
// and comes back unchanged.
std::string short_key(const std::string& k) {
  struct Slash {
    size_t start, slash;  // rotation digits start..slash-1
  };
  std::vector<Slash> slashes;
  for (size_t i = 1; i < k.size(); ++i) {
    if (k[i] != '/') continue;
    size_t b = i;
    while (b > 1 && is_digit(k[b - 1])) --b;
    if (k[b - 1] == '-') ++b;  // "-32/M": the bar belongs to the -3 before it
    if (b >= i) return k;
    size_t start = i - 1;
    if (i - b >= 2 && is_screw(k[i - 2], k[i - 1])) start = i - 2;
    slashes.push_back({start, i});
  }
  if (slashes.empty()) return k;
  const bool first_position = slashes[0].start == 1;
  bool cubic = false;
  if (first_position) {
    const size_t next = slashes[0].slash + 2;
    cubic = next < k.size() && (k.compare(next, 1, "3") == 0 || k.compare(next, 2, "-3") == 0);
  }
  if (slashes.size() < 2 && first_position && !cubic) return k;
  std::string s = k;
  for (size_t q = slashes.size(); q-- > 0;) {
    const Slash& x = slashes[q];
    const bool keep = q == 0 && first_position && !cubic && k[x.start] != '2';
    if (!keep) s.erase(x.start, x.slash - x.start + 1);
  }
  return s;
}

// The same for a symbol written with blanks between its positions ("P
// 2/M 2/M 2/M" -> "P M M M"): tokens separated by single blanks.
std::string short_tokens(const std::string& joined) {
  std::vector<std::string> t;
  for (size_t p = 0; p < joined.size();) {
    size_t e = joined.find(' ', p);
    if (e == std::string::npos) e = joined.size();
    t.push_back(joined.substr(p, e - p));
    p = e + 1;
  }
  if (t.size() < 2) return joined;
  const bool cubic = t.size() > 2 && (t[2] == "3" || t[2] == "-3");
  int slashes = 0;
  bool later_slash = false;
  for (size_t i = 1; i < t.size(); ++i)
    if (t[i].find('/') != std::string::npos) {
      ++slashes;
      later_slash = later_slash || i >= 2;
    }
  const bool first_slash = t[1].find('/') != std::string::npos;
  if (!(slashes >= 2 || later_slash || (cubic && first_slash))) return joined;
  std::string out = t[0];
  for (size_t i = 1; i < t.size(); ++i) {
    const size_t slash = t[i].find('/');
    const bool drop = slash != std::string::npos && (i >= 2 || cubic || t[i][0] == '2');
    out += " " + (drop ? t[i].substr(slash + 1) : t[i]);
  }
  return out;
}

// Blank-separated words of a text joined by single blanks.
std::string collapsed(std::string_view s) {
  std::string out;
  for (size_t p = 0; p < s.size();) {
    if (s[p] == ' ') {
      ++p;
      continue;
    }
    size_t e = s.find(' ', p);
    if (e == std::string_view::npos) e = s.size();
    if (!out.empty()) out += ' ';
    out += s.substr(p, e - p);
    p = e;
  }
  return out;
}

// Every reading of the e glide of a key: each E as A, B or C (the two
// glides of an e plane are those of two of these letters).
std::vector<std::string> e_readings(const std::string& key) {
  std::vector<std::string> out{key};
  for (size_t p = 1; p < key.size(); ++p) {
    if (key[p] != 'E') continue;
    std::vector<std::string> next;
    for (const std::string& s : out)
      for (char c : {'A', 'B', 'C'}) {
        std::string t = s;
        t[p] = c;
        next.push_back(t);
      }
    out = std::move(next);
  }
  return out;
}

// Sorted keys of an operator list; false when a translation is no multiple
// of 1/24 within the module's tolerance.
using Op_Key = std::array<int32_t, 12>;
bool keys_of(const std::vector<SYM_OPER_TYPE>& ops, std::vector<Op_Key>& keys) {
  keys.clear();
  for (const SYM_OPER_TYPE& op : ops) {
    Op_Key k{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) k[static_cast<size_t>(3 * (i - 1) + j - 1)] = op.Rotation(i, j);
    for (int i = 1; i <= 3; ++i) {
      const double t = 24.0 * static_cast<double>(op.Translation(i));
      if (!std::isfinite(t) || std::abs(t - std::nearbyint(t)) > 24.0 * Symmetry_Eps) return false;
      k[static_cast<size_t>(8 + i)] = static_cast<int32_t>(((static_cast<int64_t>(std::nearbyint(t)) % 24) + 24) % 24);
    }
    keys.push_back(k);
  }
  std::sort(keys.begin(), keys.end());
  return true;
}

// The module state that building a table record's group changes.
struct Saved_State {
  Current_Lattice_Type lattice = Current_Lattice;
  bool hexagonal = Current_Hexagonal;
  bool error = Symmetry_Error;
  std::string message = Symmetry_Error_Message;
  ~Saved_State() {
    Current_Lattice = lattice;
    Current_Hexagonal = hexagonal;
    Symmetry_Error = error;
    Symmetry_Error_Message = message;
  }
};

// Operator keys of every table record's group, built once from its Hall
// symbol (the table is constant).
const std::vector<Op_Key>& record_keys(int32_t j) {
  static std::vector<std::vector<Op_Key>> cache(Num_Setting_Records + 1);
  static std::vector<bool> done(Num_Setting_Records + 1, false);
  if (!done[static_cast<size_t>(j)]) {
    const Saved_State saved;
    Rotation_List r;
    Translation_List t;
    int32_t system = 0, centre_code = 1, lattice = 0, nred = 0, ngen = 0;
    RealVec3 centre{};
    std::string symbol(2, ' ');
    Get_SO_From_Hall(system, centre_code, lattice, nred, r, t, symbol, centre, ngen,
                     Setting_Table(j).Hall_Symbol);
    std::vector<Op_Key> keys;
    if (!Symmetry_Error) {
      const int32_t nlat = std::max<int32_t>(Current_Lattice.Num_Vectors, 1);
      keys_of(expand_operators(nred, r, t, centre_code, centre, current_lattice_vectors(nlat), nlat), keys);
    }
    cache[static_cast<size_t>(j)] = std::move(keys);
    done[static_cast<size_t>(j)] = true;
  }
  return cache[static_cast<size_t>(j)];
}

bool same_group(int32_t a, int32_t b) {
  return rt::same(Setting_Table(a).Hall_Symbol, Setting_Table(b).Hall_Symbol) || record_keys(a) == record_keys(b);
}

}  // namespace

namespace symmetry_detail {

std::vector<SYM_OPER_TYPE> expand_operators(int32_t nred, const Rotation_List& rotations,
                                            const Translation_List& translations, int32_t centre_code,
                                            const RealVec3& centre, const rt::Array<float, 2>& lattice,
                                            int32_t nlat) {
  nred = std::clamp<int32_t>(nred, 0, static_cast<int32_t>(std::min(rotations.size(), translations.size())));
  std::vector<SYM_OPER_TYPE> ops;
  for (int32_t k = 0; k < nred; ++k)
    ops.push_back({rotations[static_cast<size_t>(k)], translations[static_cast<size_t>(k)]});
  if (centre_code == 0 || centre_code == 2) {
    for (int32_t k = 0; k < nred; ++k) {
      SYM_OPER_TYPE op;
      op.Rotation = negated(ops[static_cast<size_t>(k)].Rotation);
      RealVec3 t{};
      for (int i = 1; i <= 3; ++i)
        t(i) = (centre_code == 0 ? 2.0f * centre(i) : 0.0f) - ops[static_cast<size_t>(k)].Translation(i);
      op.Translation = reduce_into_cell(t);
      ops.push_back(op);
    }
  }
  const size_t m = ops.size();
  for (int32_t L = 2; L <= nlat; ++L)
    for (size_t k = 0; k < m; ++k) {
      SYM_OPER_TYPE op;
      op.Rotation = ops[k].Rotation;
      RealVec3 t{};
      for (int i = 1; i <= 3; ++i) t(i) = ops[k].Translation(i) + lattice(i, L);
      op.Translation = reduce_into_cell(t);
      ops.push_back(op);
    }
  return ops;
}

std::string check_operator_group(const std::vector<SYM_OPER_TYPE>& ops, int32_t nred, int32_t nlat,
                                 bool centric) {
  if (ops.empty()) return "no operators";
  if (static_cast<int32_t>(ops.size()) > Max_Group_Order)
    return "more than " + std::to_string(Max_Group_Order) + " operators";
  std::vector<Op_Key> keys;
  if (!keys_of(ops, keys)) return "a translation that is no multiple of 1/24";
  if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) return "repeated operators";
  // The only pure translations are the centring vectors.
  int32_t translations = 0;
  for (const SYM_OPER_TYPE& op : ops) translations += is_identity(op.Rotation) ? 1 : 0;
  if (translations != nlat) return "a pure translation that is no centring vector";
  // The list is built from the reduced operators, the inversion and the
  // centring translations: it is a group when its products with these are
  // in it again.
  std::vector<size_t> generators;
  for (int32_t k = 0; k < nred; ++k) generators.push_back(static_cast<size_t>(k));
  if (centric) generators.push_back(static_cast<size_t>(nred));
  for (int32_t L = 2; L <= nlat; ++L)
    generators.push_back(static_cast<size_t>((L - 1) * nred * (centric ? 2 : 1)));
  std::vector<Op_Key> one;
  for (const SYM_OPER_TYPE& a : ops)
    for (size_t g : generators) {
      if (g >= ops.size()) continue;
      const SYM_OPER_TYPE& b = ops[g];
      SYM_OPER_TYPE p;
      p.Rotation = product(a.Rotation, b.Rotation);
      p.Translation = times(a.Rotation, b.Translation);
      for (int i = 1; i <= 3; ++i) p.Translation(i) += a.Translation(i);
      p.Translation = reduce_into_cell(p.Translation);
      if (!keys_of({p}, one) || !std::binary_search(keys.begin(), keys.end(), one[0]))
        return "operators not closed under products";
    }
  return "";
}

int32_t find_hm_record(std::string_view symbol) {
  std::string text = rt::trim(rt::adjustl(symbol));
  std::string suffix;
  const size_t colon = text.find(':');
  if (colon != std::string::npos) {
    suffix = symbol_key(text.substr(colon));
    text = text.substr(0, colon);
  }
  text = collapsed(rt::upper(text));
  // Screw axes written with an underscore ("P 2_1/c", "P4_2/mnm").
  for (size_t p = text.find('_'); p != std::string::npos; p = text.find('_', p))
    if (p > 0 && p + 1 < text.size() && is_digit(text[p - 1]) && is_digit(text[p + 1]))
      text.erase(p, 1);
    else
      ++p;
  if (text.empty()) return -1;
  // Written compact after the lattice letter ("P21/c", "P 63/mmc"), the
  // symbol is compared without blanks; written with blanks between its
  // positions ("F m -3 m"), position by position, so that "P 42 2" is not
  // read as "P 4 2 2".
  const bool compact = text.find(' ', 2) == std::string::npos;
  const std::string key = compact ? symbol_key(text) : text;
  auto spelled = [&](int32_t k) {
    const std::string& hm = Setting_Table(k).HM_Symbol;
    return compact ? symbol_key(hm) : collapsed(rt::upper(hm));
  };
  const std::string short_form = compact ? short_key(key) : short_tokens(key);
  std::vector<std::string> forms{key};
  if (short_form != key) forms.push_back(short_form);
  for (const std::string& form : forms) {
    const std::vector<std::string> readings = e_readings(form);
    const bool e_glide = readings.size() > 1;
    std::vector<int32_t> found;
    for (int32_t k = 1; k <= Num_Setting_Records; ++k) {
      const std::string record = spelled(k);
      for (const std::string& r : readings)
        if (record == r + suffix) found.push_back(k);
    }
    if (found.empty()) continue;
    // An e symbol that two settings share (Cmme, Ccce: axes abc and ba-c)
    // names the first, the setting in which the symbol is written.
    if (e_glide) return found[0];
    std::string names;
    bool one_group = true;
    for (int32_t k : found) {
      if (!same_group(found[0], k)) one_group = false;
      names += " '" + rt::trim(Setting_Table(k).HM_Symbol) + "'";
    }
    if (one_group) return found[0];
    Set_Symmetry_Error(" The symbol '" + rt::trim(symbol) + "' is ambiguous:" + names);
    return -1;
  }
  return -1;
}

int32_t record_with_operators(const std::vector<SYM_OPER_TYPE>& ops, char lattice_letter) {
  std::vector<Op_Key> keys;
  if (!keys_of(ops, keys)) return -1;
  for (int32_t k = 1; k <= Num_Setting_Records; ++k) {
    const std::string hall = rt::trim(rt::adjustl(Setting_Table(k).Hall_Symbol));
    const char letter = rt::char_at(hall, hall.size() > 1 && hall[0] == '-' ? 2 : 1);
    if (std::toupper(static_cast<unsigned char>(letter)) != lattice_letter) continue;
    if (record_keys(k) == keys) return k;
  }
  return -1;
}

}  // namespace symmetry_detail

}  // namespace zorl
