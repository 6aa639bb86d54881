// Merging DOS files, orbital sums and the plain copy.
#include "suite/tools/ribbast/ribbast.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"

namespace ribbast {

using morvelan::FormatText;

namespace {

// Ends the header and each full row of both the ".dos" and the ".dat" tables.
const char* const kCrLf = "\r\n";

// A name starting with a slash is taken as it stands, others are put under the run's folder: "x1"
// in "." becomes "./x1". The test for an empty name comes first because name[0] is looked at next.
std::string PathIn(const RunState& st, const std::string& name) {
  return !name.empty() && name[0] == '/' ? name : st.folder + "/" + name;
}

// Files of the folder matching a pattern, the first `max` in name order.
std::vector<std::string> Matching(const std::string& folder, const std::string& pattern, size_t max) {
  // A folder that cannot be opened gives an empty list, just like a folder without matches.
  std::vector<std::string> names;
  DIR* d = opendir(folder.c_str());
  if (!d) return names;
  // The pattern has to fit the whole name, so "*.dos?ev" does not pick up "a.dos1evup". FNM_PERIOD
  // keeps names with a leading dot from matching the star.
  while (dirent* e = readdir(d))
    if (fnmatch(pattern.c_str(), e->d_name, FNM_PERIOD) == 0) names.push_back(e->d_name);
  closedir(d);
  // Name order, so that a run does not depend on how the folder stores its
  // entries (case.dos1evup comes before case.dos2evup).
  std::sort(names.begin(), names.end());
  // Cut after sorting, so the names kept are the first by name and not the first the folder
  // happened to list.
  if (names.size() > max) names.resize(max);
  return names;
}

std::vector<std::string> SplitTabs(const std::string& s) { return morvelan::SplitItems(s, '\t'); }

// Skips blanks and line ends; true when nothing else remains.
bool OnlyBlanksRemain(morvelan::TextFile& f) {
  // Peek leaves the character in place, so the loop stops in front of the next token without
  // eating it. Besides answering the question, the call moves the file to the start of its next
  // row.
  for (int c; (c = f.Peek()) == ' ' || c == '\t' || c == '\n' || c == '\r';) f.Get();
  return f.Eof();
}

// One input file with its reading state. usable is settled at opening; active turns false once the
// rows run out. row starts at 3 for the three heading lines and is raised before each read, so the
// first data row is reported as row 4.
struct DosInput {
  std::string name;
  std::unique_ptr<morvelan::TextFile> file;
  bool usable = false, active = false;
  int values = 0, row = 3;
  double firstEnergy = 0, lastEnergy = 0;
  bool anyRow = false;
};

std::string Rule(char c, int n) { return std::string(static_cast<size_t>(n), c); }

}  // namespace

// Gives both headers and rows one tab between fields, so that SplitTabs can cut them: "a  b"
// becomes "a\tb".
std::string CompactToTabs(const std::string& s) {
  std::string r = morvelan::CompactSpaces(s);
  std::replace(r.begin(), r.end(), ' ', '\t');
  return r;
}

// Compares position by position, not as a common prefix: "case.dos1evup" and "case.dos2evup"
// differ only at index 8, which drops out and leaves "case.dosevup", then "UPcase.dosevup". The
// endings matter later, as SumOrbitals looks for tables by "*up.dos", "*dn.dos" and "*ev.dos".
std::string MakeOutputName(const std::vector<std::string>& names) {
  if (names.empty()) return "fileout.dos";
  size_t shortest = names[0].size();
  for (const auto& n : names) shortest = std::min(shortest, n.size());
  std::string stem;
  for (size_t i = 0; i < shortest; ++i) {
    bool same = true;
    for (const auto& n : names) same = same && n[i] == names[0][i];
    if (same) stem.push_back(names[0][i]);
  }
  if (stem.empty()) stem = "fileout.dos";
  if (morvelan::LowerCase(stem).find("up") != std::string::npos) stem = "UP" + stem;
  // Looks at the stem after "UP" may have been added, so a stem holding both marks starts with
  // "DNUP".
  if (morvelan::LowerCase(stem).find("dn") != std::string::npos) stem = "DN" + stem;
  return stem;
}

SumDef ParseSumLine(const std::string& line) {
  SumDef s;
  std::string text = morvelan::DelBlanks(line);
  size_t eq = text.find('=');
  // Without an equals sign eq is npos, and the min makes the whole text the name. Such a line has
  // no components, and SumOrbitals leaves it disabled.
  s.name = text.substr(0, std::min(eq, text.size())).substr(0, NameLength);
  if (eq == std::string::npos) return s;
  std::string rest = text.substr(eq + 1), part;
  double v = 0;
  // The star is handled before the slash and cuts off everything behind it. In "a*3/2" the number
  // text is therefore "3/2", which gives 1.5, and no slash is left for the next step.
  size_t star = rest.find('*');
  if (star != std::string::npos) {
    // A factor that is unreadable, zero or negative is ignored and 1 stays: "z=a*-2" keeps factor
    // 1.
    if (morvelan::StrToRealOk(rest.substr(star + 1), v) && v > 0) s.factor = v;
    rest.erase(star);
  }
  size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    // A valid divisor replaces a factor already read from the star: "a+b/2*4" sets 4 first and
    // ends with 0.5.
    if (morvelan::StrToRealOk(rest.substr(slash + 1), v) && v > 0) s.factor = 1 / v;
    rest.erase(slash);
  }
  while (!rest.empty()) {
    morvelan::CutHead(rest, part, '+');
    // Cut to the same length as the column names in SumOrbitals, since the two are compared for
    // equality there.
    s.components.push_back(part.substr(0, NameLength));
  }
  return s;
}

// Works in three stages: open the inputs and derive the output name, join the label lines into one
// header, then read the files side by side, one row of each per pass.
bool ConvertDosList(RunState& st, const std::vector<std::string>& names, std::ostream& out, std::string& table,
                    std::string& dat) {
  table.clear();
  dat.clear();
  std::vector<DosInput> in(names.size());
  bool spinDown = false;
  std::vector<std::string> usable;
  // Unusable files keep their place in the list, so the file number in an error message is the
  // position in the names given.
  for (size_t k = 0; k < names.size(); ++k) {
    DosInput& d = in[k];
    d.name = names[k];
    d.file = std::make_unique<morvelan::TextFile>();
    d.usable = morvelan::OpenTextFile(*d.file, PathIn(st, d.name), 0) == 0 &&
               morvelan::FileSizeBytes(PathIn(st, d.name)) > 0;
    if (d.usable) {
      usable.push_back(d.name);
      // One usable name with "dn" in it, in lower case, switches the sign for the whole table, not
      // just for that file's columns.
      if (d.name.find("dn") != std::string::npos) spinDown = true;
    }
  }
  out << Rule('-', 70) << "\nInput files:\n";
  for (const DosInput& d : in) out << d.name << ": " << (d.usable ? "TRUE" : "FALSE") << "\n";
  if (usable.empty()) {
    out << "No input file could be open\n";
    // Not an error: table and dat stay empty, which the callers take as "no table", and the run
    // goes on with the next list.
    return true;
  }
  // Built from the usable names alone, so a missing or empty file has no influence on the output
  // name.
  std::string stem = MakeOutputName(usable);
  table = stem + ".dos";
  dat = stem + ".dat";
  out << "Output file: ===== " << table << " =====\n";
  // Written under a temporary name and put in place at the end (also when
  // a value that is no number ends it with what was written): a write that
  // fails leaves no half table and the table there before whole.
  morvelan::OutFile f;
  int e = f.Open(PathIn(st, table));
  if (e != 0) {
    out << FormatText("%s: File access error #%d", table, e) << "\n";
    st.errorCode = e;
    return false;
  }
  std::string header;
  bool first = true;
  for (DosInput& d : in) {
    if (!d.usable) continue;
    // The first two lines are passed over; the third holds the labels behind one leading
    // character, so "#E v" becomes "E\tv".
    d.file->ReadLine();
    d.file->ReadLine();
    std::string labels = d.file->ReadLine();
    labels = CompactToTabs(labels.empty() ? labels : labels.substr(1));
    if (first) header = labels;
    else {
      // The energy label is kept from the first file only. "E\tv" joined with a second "E\tv"
      // gives "E\tv\tv".
      size_t tab = labels.find('\t');
      header += "\t" + (tab == std::string::npos ? std::string() : labels.substr(tab + 1));
    }
    first = false;
    // Also skips to the first number. A file with headings but no rows is inactive from the start.
    d.active = !OnlyBlanksRemain(*d.file);
  }
  f.Write(header + kCrLf);
  int passes = 0;
  bool any = true;
  // The loop ends after a pass in which no file gave a row. That pass still writes an empty line
  // and is counted, so 100 rows are reported as 101 data lines; SumOrbitals drops the blank row
  // again.
  while (any) {
    any = false;
    std::string line;
    for (size_t k = 0; k < in.size(); ++k) {
      DosInput& d = in[k];
      // A file that has run out adds nothing to the line, not even empty fields.
      if (!d.active) continue;
      ++d.row;
      // A piece that is no number ends the run; the table keeps what was written.
      auto failed = [&](const std::string& piece) {
        out << FormatText("ERROR fvald: %s (file:%d; row:%d)", piece, static_cast<int>(k + 1), d.row) << "\n";
        st.errorCode = 1;
        // Holds the fields merged so far in this pass, including those of earlier files, and is
        // written without a line end.
        f.Write(line);
        f.Commit();
        return false;
      };
      std::string word, rest;
      d.file->ReadToken(word);
      double energy = 0;
      if (!morvelan::StrToRealOk(word, energy)) return failed(word);
      if (!d.anyRow) d.firstEnergy = energy;
      d.lastEnergy = energy;
      d.anyRow = true;
      // The first file still active gives the energy of the row. Rows are joined by their order,
      // not by energy: 1.0 in one file and 1.5 in the next share the line that starts with
      // 1.00000.
      if (!any) line += morvelan::FixedText(energy, 10, 5);
      any = true;
      rest = morvelan::CompactSpaces(d.file->ReadLine());
      // Restarted on each row, so the closing summary shows the number of values in the file's
      // last row.
      d.values = 0;
      for (const std::string& piece : morvelan::SplitItems(rest, ' ')) {
        double v = 0;
        if (!morvelan::StrToRealOk(piece, v)) return failed(piece);
        ++d.values;
        line += "\t" + morvelan::FixedText(spinDown ? -v : v, 13, 8);
      }
      d.active = !OnlyBlanksRemain(*d.file);
    }
    f.Write(line + kCrLf);
    ++passes;
  }
  if (!f.Commit()) {
    out << FormatText("%s: File access error #%d", table, 5) << "\n";
    st.errorCode = 5;
    return false;
  }
  for (const DosInput& d : in)
    if (d.usable) out << FormatText("%s %5d%12.5f%9.5f", d.name, d.values, d.firstEnergy, d.lastEnergy) << "\n";
  out << "Data lines: " << passes << "\n";
  return true;
}

// The return value decides about the plain copy: false lets the caller copy the tables to their
// ".dat" names. Failures return true with stop set, so nothing is copied after them.
bool SumOrbitals(RunState& st, std::ostream& out, bool& stop) {
  stop = false;
  morvelan::TextFile in;
  if (morvelan::OpenTextFile(in, PathIn(st, "Ribbast.in"), 0) != 0) return false;
  out << Rule('-', 10) << " Sum orbitals " << Rule('-', 46) << "\n";
  std::vector<SumDef> sums;
  while (!in.Eof()) {
    std::string line = in.ReadLine();
    out << line << "\n";
    SumDef s = ParseSumLine(line);
    // From the 41st line on the last entry is overwritten, so the list never grows past MaxSums.
    if (static_cast<int>(sums.size()) < MaxSums) sums.push_back(s);
    else sums.back() = s;
  }
  if (sums.empty()) return false;
  // Points into the run state, so a table found by the search below is also seen by the caller's
  // lists.
  struct Kind {
    std::string* table;
    std::string* dat;
    const char* pattern;
  };
  // Searched in the order down, up, no spin; used in the order up, down, no spin.
  Kind search[] = {{&st.tableDn, &st.datDn, "*dn.dos"}, {&st.tableUp, &st.datUp, "*up.dos"}, {&st.tableEv, &st.datEv, "*ev.dos"}};
  for (Kind& k : search)
    if (k.table->empty()) {
      // Only for a spin this run made no table for; a table already in the folder then serves.
      auto found = Matching(st.folder, k.pattern, 1);
      if (!found.empty()) {
        *k.table = found[0];
        *k.dat = morvelan::ChangeFileExt(found[0], ".dat");
      }
    }
  if (st.tableDn.empty() && st.tableUp.empty() && st.tableEv.empty()) {
    out << "*dn|up|ev.dos not found\n";
    stop = true;
    return true;
  }
  Kind order[] = {search[1], search[0], search[2]};
  std::vector<std::unique_ptr<morvelan::TextFile>> tables(3);
  std::string header;
  for (size_t k = 0; k < 3; ++k) {
    if (order[k].table->empty()) continue;
    out << FormatText("%s => %s", *order[k].table, *order[k].dat) << "\n";
    tables[k] = std::make_unique<morvelan::TextFile>();
    int e = tables[k]->Open(PathIn(st, *order[k].table));
    if (e != 0) {
      out << FormatText("%s: File access error #%d", *order[k].table, e) << "\n";
      st.errorCode = e;
      stop = true;
      return true;
    }
    // The last table opened sets the header for all ".dat" files. Reading it here also leaves each
    // file at its first data row.
    header = tables[k]->ReadLine();
  }
  if (header.empty()) {
    out << "No header\n";
    return false;
  }
  std::vector<std::string> fields = SplitTabs(CompactToTabs(header)), columns;
  // Field 0 is the energy, so columns[0] is column 1; an index of 0 is free to mean "not found".
  for (size_t i = 1; i < fields.size(); ++i) {
    std::string name = fields[i].substr(0, NameLength);
    if (static_cast<int>(columns.size()) < MaxColumns) columns.push_back(name);
    else columns.back() = name;
  }
  std::string extended = header;
  for (SumDef& s : sums) {
    std::string line;
    s.index.clear();
    for (const std::string& c : s.components) {
      int idx = 0;
      for (size_t j = 0; j < columns.size(); ++j)
        if (columns[j] == c) idx = static_cast<int>(j + 1);
      s.index.push_back(idx);
      line += FormatText("%3d", idx);
    }
    out << line << "\n";
    // One unknown component disables the whole sum, and it then gets neither a label nor values.
    // The label and the values test the same flag, which keeps header and rows in step.
    s.enabled = !s.components.empty() && static_cast<int>(s.components.size()) <= MaxComponents &&
                std::find(s.index.begin(), s.index.end(), 0) == s.index.end();
    if (s.enabled) extended += "\t" + s.name;
  }
  for (size_t k = 0; k < 3; ++k) {
    if (!tables[k]) continue;
    // Each table's own header line was read when it was opened.
    std::string text = extended + kCrLf;
    morvelan::TextFile& t = *tables[k];
    // The rows up to where only blanks remain, each kept as read.
    std::vector<std::string> rows;
    while (!t.Eof()) rows.push_back(t.ReadLine());
    while (!rows.empty() && morvelan::DelBlanks(rows.back()).empty()) rows.pop_back();
    for (std::string& line : rows) {
      std::vector<std::string> f = SplitTabs(CompactToTabs(line));
      // One element longer than the columns, so the 1-based indices fit directly. Fields missing
      // from a short row count as 0.
      std::vector<double> values(columns.size() + 1, 0.0);
      for (size_t j = 1; j < f.size() && j <= columns.size(); ++j) morvelan::StrToRealOk(f[j], values[j]);
      for (const SumDef& s : sums) {
        if (!s.enabled) continue;
        double sum = 0;
        for (int idx : s.index) sum += values[static_cast<size_t>(idx)];
        // Appended to the row as read, so the merged part is carried over character for character.
        line += "\t" + FormatText("%13.8f", sum * s.factor);
      }
      text += line + kCrLf;
    }
    if (!morvelan::SaveWholeFile(PathIn(st, *order[k].dat), text)) {
      for (const std::string& m : morvelan::PendingMessages()) out << m << "\n";
      morvelan::ClearMessages();
      st.errorCode = 5;
      stop = true;
      return true;
    }
  }
  return true;
}

int RunRibbast(const std::vector<std::string>& argsIn, const std::string& folder, std::ostream& out) {
  RunState st;
  st.folder = folder;
  out << morvelan::VersionText("Ribbast", "23.05.2022", "") << "; Use: "
      << "Ribbast file.dos1ev|dn|up ... file.dos9ev|dn|up\n"
      << Rule('=', 70) << "\n";
  // Arguments after the ninth are dropped without a message.
  std::vector<std::string> args(argsIn.begin(), argsIn.begin() + std::min<size_t>(argsIn.size(), MaxInputs));
  std::string table, dat;
  if (!args.empty()) {
    // With names given only the merged table is made: no sums and no ".dat" file. The result is
    // not tested because errorCode already holds it.
    ConvertDosList(st, args, out, table, dat);
    return st.errorCode;
  }
  out << "No input filenames\n";
  auto up = Matching(folder, "*.dos?evup", MaxInputs);
  auto dn = Matching(folder, "*.dos?evdn", MaxInputs);
  auto ev = Matching(folder, "*.dos?ev", MaxInputs);
  out << "*.dos?evup=" << up.size() << "  *.dos?evdn=" << dn.size() << "  *.dos?ev=" << ev.size() << "\n";
  if (up.empty() && dn.empty() && ev.empty()) out << "No input files\n";
  struct List {
    std::vector<std::string>* names;
    std::string *table, *dat;
  } lists[] = {{&up, &st.tableUp, &st.datUp}, {&dn, &st.tableDn, &st.datDn}, {&ev, &st.tableEv, &st.datEv}};
  // A failed list ends the run before the later lists and before the sums.
  for (List& l : lists)
    if (!l.names->empty() && !ConvertDosList(st, *l.names, out, *l.table, *l.dat)) return st.errorCode;
  bool stop = false;
  if (!SumOrbitals(st, out, stop)) {
    out << Rule('-', 10) << " Copy files " << Rule('-', 48) << "\n";
    for (List& l : lists)
      if (!l.table->empty() && morvelan::CopyFileTo(PathIn(st, *l.table), PathIn(st, *l.dat)))
        out << FormatText("%s => %s", *l.table, *l.dat) << "\n";
  }
  return st.errorCode;
}

}  // namespace ribbast
