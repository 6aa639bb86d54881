// Ostrevan's phase store, the finishing and filters of a read structure and
// the load loop.
#include "suite/batch/ostrevan/phase_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <type_traits>

#include "suite/batch/structure_numbers.h"
#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/pascal_format.h"
#include "suite/common/suite_clock.h"
#include "suite/common/system_helpers.h"
#include "suite/common/unit_pom.h"
#include "suite/structure/generated_atoms.h"

namespace ostrevan {

using namespace morvelan;

// The uncertainty is scaled to units of the last decimal shown: with 3 decimals, esd 0.002 gives
// 0.002 * 1000 = 2, so a value of 5.431 becomes "  5.431 (2)", the number right-aligned in 3 + 4 =
// 7 characters.
std::string ValueEsdText(int decimals, double esd, double value) {
  const int units = RoundInt(esd * std::pow(10.0, decimals));
  return FormatText("%*.*f (%d)", decimals + 4, decimals, value, units);
}

PhaseFileKind PhaseFileKindOf(const std::string& fileName) {
  const std::string ext = LowerCase(ExtractFileExt(fileName));
  if (ext == ".cif") return PhaseFileKind::Cif;
  if (ext == ".txt" || ext == ".cxt") return PhaseFileKind::IcsdText;
  if (ext == ".cry") return PhaseFileKind::Crystin;
  return PhaseFileKind::None;
}

// ------------------------------------------------------- crystal-data record

void ClearCryPhase(tcry& c) { ClearCry(c); }

// RemarkCount is the index of the remark being filled, counted from 1; a count of 0 is treated as
// 1. Once the fourth remark is too full, k becomes 5, the text is dropped and the count stays at
// 4, so a later, shorter text can still be added to the fourth.
void AddRemark(tcry& c, const std::string& x) {
  int k = c.RemarkCount;
  if (k < 1) k = 1;
  // The test on k comes first so that Remark is not indexed beyond its fourth entry.
  if (k <= 4 && c.Remark[k].size() + static_cast<int>(x.size()) > 255) ++k;
  if (k < 5) {
    c.Remark[k] = c.Remark[k].str() + x + "; ";
    c.RemarkCount = k;
  } else {
    c.RemarkCount = 4;
  }
}

void FinishImportedPhase(tcry& c, tvzd& v, std::string& codeText) { CryToVzd(c, v, codeText, DefaultTemperature); }

// Both conditions must hold for a structure to count as organic: carbon is present and each atom
// is H, B, C, N, O, F, P, S, Cl, Br or I. CaCO3 is inorganic because of Ca (20), and H2O because
// it has no carbon; CO2 counts as organic. A structure without atoms gives true.
bool IsInorganic(const tvzd& v) {
  bool carbon = false, onlyOrganic = true;
  for (int i = 1; i <= v.AtomCount; ++i) {
    const int z = v.AtomicNumber[i];
    if (z == 6) carbon = true;
    switch (z) {
      case 1:
      case 5:
      case 6:
      case 7:
      case 8:
      case 9:
      case 15:
      case 16:
      case 17:
      case 35:
      case 53: break;
      default: onlyOrganic = false;
    }
  }
  return !(carbon && onlyOrganic);
}

// ---------------------------------------------------------- binary records

namespace {

// Written first in each record and compared by UnpackPhase before any field is read.
constexpr uint32_t RecordTag = 0x4F535452;  // "OSTR"

// Appends values to one byte buffer as they lie in memory, without padding between them or type
// marks. The bytes can therefore be read back only in the same order and with the same types, by a
// program with the same data layout.
class Packer {
 public:
  std::vector<char> bytes;
  template <class T>
  void Put(const T& x) {
    static_assert(std::is_trivially_copyable_v<T>);
    const char* p = reinterpret_cast<const char*>(&x);
    bytes.insert(bytes.end(), p, p + sizeof(T));
  }
  // A text is its length as 32 bits followed by its characters, without a terminating zero, so an
  // empty text takes four bytes.
  void PutText(const std::string& s) {
    Put(static_cast<uint32_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  // More specialised than the raw-copy template, so a ShortText comes here and takes up its
  // current length, not its full capacity.
  template <int N>
  void Put(const ShortText<N>& t) {
    PutText(t.str());
  }
  void Put(const std::string& s) { PutText(s); }
  // The arrays of the records count from 1; element 0 is not written.
  template <class A>
  void PutRange(const A& a, int n) {
    for (int i = 1; i <= n; ++i) Put(a[i]);
  }
};

// The counterpart of Packer. A read that would pass the end sets ok to false, and from then on no
// further bytes are taken, so a caller can read a whole series of fields and test ok once at the
// end. It keeps a reference to the bytes, which must outlive it.
class Unpacker {
 public:
  explicit Unpacker(const std::vector<char>& b) : b_(b) {}
  bool ok = true;
  template <class T>
  void Get(T& x) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (!Take(sizeof(T))) return;
    // Take has already moved pos_ past the value, hence the step back by its size. The copy goes
    // through memcpy because a value may start at any byte, aligned or not.
    std::memcpy(&x, b_.data() + pos_ - sizeof(T), sizeof(T));
  }
  void GetText(std::string& s) {
    uint32_t n = 0;
    Get(n);
    // The length is checked against the bytes left before anything is assigned, so a damaged
    // length cannot cause a huge allocation.
    if (!ok || !Take(n)) return;
    s.assign(b_.data() + pos_ - n, n);
  }
  template <int N>
  void Get(ShortText<N>& t) {
    std::string s;
    GetText(s);
    t = s;
  }
  void Get(std::string& s) { GetText(s); }
  template <class A>
  void GetRange(A& a, int n) {
    for (int i = 1; i <= n && ok; ++i) Get(a[i]);
  }
  bool AtEnd() const { return pos_ == b_.size(); }

 private:
  bool Take(size_t n) {
    // pos_ does not exceed the size, so the subtraction cannot wrap around, whereas pos_ + n could
    // for a very large n.
    if (!ok || n > b_.size() - pos_) return ok = false;
    pos_ += n;
    return true;
  }
  const std::vector<char>& b_;
  size_t pos_ = 0;
};

// One list of the fields for both directions: the record of a phase is the
// structure and crystal data as read and expanded, atoms 1..AtomCount,
// operators 1..SymOpCount and formula entries 1..FormulaCount only.
template <bool Put, class IO, class V, class C>
void PhaseFields(IO& io, V& v, C& c) {
  // Counts serve as loop bounds for the arrays that follow. When reading, one outside 0..cap is
  // set to 0 and marks the record as bad, so that no array is filled beyond its end. When writing,
  // the record is const and the check is compiled out.
  auto count = [&io](auto& n, int cap) {
    io.Do(n);
    if constexpr (!Put) {
      if (n < 0 || n > cap) {
        n = 0;
        io.ok = false;
      }
    }
  };
  // structure header
  io.Do(v.FileName);
  io.Do(v.Title);
  io.Do(v.Comment);
  io.Do(v.CellLen);
  io.Do(v.CellAng);
  io.Do(v.CellLenEsd);
  io.Do(v.CellAngEsd);
  io.Do(v.SpaceGroup);
  io.Do(v.FormulaUnits);
  io.Do(v.BetaConverted);
  io.Do(v.CellLattice);
  io.Do(v.CellAxis);
  io.Do(v.SiteCount);
  io.Do(v.Magnetic);
  io.Do(v.OrthoMatrix);
  io.Do(v.CellEsdMatrix);
  io.Do(v.RecipMetric);
  io.Do(v.Volume);
  io.Do(v.VolumeEsd);
  io.Do(v.RecipLen);
  io.Do(v.RecipAngDeg);
  io.Do(v.CellAngRad);
  io.Do(v.CellAngEsdRad);
  io.Do(v.LatticeRows);
  io.Do(v.LatticeRowsCopy);
  io.Do(v.PrimitiveMatrix);
  io.Do(v.FracMatrix);
  io.Do(v.SymFileName);
  io.Do(v.GroupName);
  io.Do(v.GroupShortName);
  io.Do(v.GroupRest);
  io.Do(v.GroupNumber);
  io.Do(v.FromSginfo);
  io.Do(v.InversionOffOrigin);
  io.Do(v.Centrosymmetric);
  io.Do(v.PointOpCount);
  io.Do(v.CrystalSystemText);
  io.Do(v.CrystalSystem);
  io.Do(v.GroupLattice);
  io.Do(v.GroupAxis);
  io.Do(v.Formula);
  // atoms
  count(v.AtomCount, MaxAtoms);
  // Taken after the count has been checked; it also bounds c.Mult further down.
  const int n = v.AtomCount;
  io.Range(v.Label, n);
  io.Range(v.ElementSymbol, n);
  io.Range(v.Xyz, n);
  io.Range(v.XyzEsd, n);
  io.Range(v.Biso, n);
  io.Range(v.Charge, n);
  io.Range(v.BisoEsd, n);
  io.Range(v.AnisoIsBeta, n);
  io.Range(v.AnisoIsB, n);
  io.Range(v.SiteLink, n);
  io.Range(v.Occupancy, n);
  io.Range(v.OccupancyEsd, n);
  io.Range(v.Wyckoff, n);
  io.Range(v.Moment, n);
  io.Range(v.MomentEsd, n);
  io.Range(v.SiteOcc, n);
  io.Range(v.SiteOccEsd, n);
  io.Range(v.Multiplicity, n);
  io.Range(v.AtomicNumber, n);
  io.Range(v.Bvs, n);
  io.Range(v.BvsR0, n);
  io.Range(v.BvsB, n);
  io.Range(v.BvsDlim, n);
  io.Range(v.BvsCharge, n);
  io.Range(v.Rmt, n);
  io.Range(v.NuclearCharge, n);
  io.Range(v.LocalRot, n);
  // The anisotropic arrays are bounded by MaxAnisoAtoms rather than MaxAtoms, so atoms beyond that
  // limit have no entry to copy.
  const int na = n < MaxAnisoAtoms ? n : MaxAnisoAtoms;
  io.Range(v.Aniso, na);
  io.Range(v.AnisoEsd, na);
  // symmetry and formula
  count(v.SymOpCount, MaxSymOps);
  io.Range(v.SymOp, v.SymOpCount);
  io.Range(v.SymOpTwin, v.SymOpCount);
  io.Range(v.AtomOperator, v.SymOpCount);
  count(v.FormulaCount, MaxAtoms);
  io.Range(v.FormulaSymbol, v.FormulaCount);
  io.Range(v.FormulaAmount, v.FormulaCount);
  io.Range(v.FormulaElement, v.FormulaCount);
  // crystal data
  io.Do(c.Code);
  io.Do(c.SpaceGroup);
  io.Do(c.Pearson);
  io.Do(c.ChemName);
  io.Do(c.Formula);
  io.Do(c.Mineral);
  io.Do(c.Anx);
  io.Do(c.Authors);
  io.Do(c.Journal);
  io.Do(c.Doi);
  io.Do(c.CitationTitle);
  io.Range(c.Remark, 4);
  io.Do(c.RemarkCount);
  io.Range(c.Mult, n);
  io.Do(c.DispKind);
  io.Do(c.Temperature);
  io.Do(c.Pressure);
  io.Do(c.StructureType);
  io.Do(c.Experiment);
  io.Do(c.Phase);
  io.Do(c.TooManyReported);
}

// PutIO and GetIO give Packer and Unpacker the same two calls, Do and Range, so that PhaseFields
// can be written once for both.
struct PutIO : Packer {
  bool ok = true;
  template <class T>
  void Do(const T& x) {
    Put(x);
  }
  template <class A>
  void Range(const A& a, int n) {
    PutRange(a, n);
  }
};
struct GetIO : Unpacker {
  using Unpacker::Unpacker;
  template <class T>
  void Do(T& x) {
    Get(x);
  }
  template <class A>
  void Range(A& a, int n) {
    GetRange(a, n);
  }
};

}  // namespace

std::vector<char> PackPhase(const tvzd& v, const tcry& c) {
  PutIO io;
  io.Put(RecordTag);
  PhaseFields<true>(io, v, c);
  // A member of a local object is not moved implicitly on return; without std::move the whole
  // buffer would be copied.
  return std::move(io.bytes);
}

// The records are cleared first because the bytes hold only the entries in use: atoms of a phase
// read earlier into the same records would otherwise remain behind the new ones. A record must
// also end exactly at the last byte; surplus bytes are refused like missing ones.
bool UnpackPhase(const std::vector<char>& bytes, tvzd& v, tcry& c) {
  ClearVzd(v);
  ClearCryPhase(c);
  GetIO io(bytes);
  uint32_t tag = 0;
  io.Get(tag);
  if (io.ok && tag == RecordTag) PhaseFields<false>(io, v, c);
  if (io.ok && tag == RecordTag && io.AtEnd()) return true;
  ClearVzd(v);
  ClearCryPhase(c);
  return false;
}

// ------------------------------------------------------------------ store

PhaseStore::~PhaseStore() { CloseTempFiles(); }

bool PhaseStore::OpenTempFolder(const std::string& tempDir) {
  // A folder already made is kept, even if tempDir now differs.
  if (!folder_.empty()) return true;
  // A folder of its own, made atomically and readable by this user only:
  // fixed names in the shared temporary folder could be created or linked
  // by another user first.
  std::string pattern = JoinPath(tempDir.empty() ? std::string("/tmp") : tempDir, "OstrevanXXXXXX");
  // mkdtemp replaces the six X in place, so it needs a writable buffer ending in a zero.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) {
    AddMessage(FormatText("%s: %s", pattern, std::strerror(errno)));
    return false;
  }
  folder_ = buf.data();
  return true;
}

std::string PhaseStore::TempCryFileName(int k) const {
  return JoinPath(folder_, FormatText("%s%3.3d_%3.3d.$$$", std::string("CryTmp"), 1, k));
}

// Closes and deletes the files but keeps the folder for the next list. The file names are built
// from folder_, so this must run before folder_ is emptied, as CloseTempFiles does.
void PhaseStore::Clear() {
  for (size_t k = 0; k < files_.size(); ++k)
    if (files_[k]) {
      std::fclose(files_[k]);
      ::unlink(TempCryFileName(static_cast<int>(k) + 1).c_str());
    }
  files_.clear();
  memory_.clear();
  disk_.clear();
  total_ = inMemory_ = 0;
}

// Gives file k, creating it at first use, or null on failure. The list of files grows with null
// entries up to k, and an entry that failed to open stays null and is tried again at the next
// call.
FILE* PhaseStore::TempFile(int k) {
  if (k < 1) return nullptr;
  if (static_cast<int>(files_.size()) < k) files_.resize(static_cast<size_t>(k), nullptr);
  FILE*& f = files_[static_cast<size_t>(k - 1)];
  if (!f) {
    if (folder_.empty() && !OpenTempFolder(SysVar.TempDir)) return nullptr;
    const std::string name = TempCryFileName(k);
    // O_EXCL semantics are not needed inside the private folder; the file
    // starts empty.
    f = std::fopen(name.c_str(), "w+b");
    // The handle stays open until Clear: opening with "w+b" again would erase the phases already
    // written.
    if (!f) AddMessage(FormatText("%s: File access error #%d", name, errno));
  }
  return f;
}

// The first MemoryPhases records go to memory_, later ones to the end of a temporary file. The
// counters and disk_ change only once the write has succeeded, so after a failure the list is as
// it was before.
bool PhaseStore::Store(const tvzd& v, const tcry& c) {
  std::vector<char> bytes = PackPhase(v, c);
  if (total_ < MemoryPhases) {
    memory_.push_back(std::move(bytes));
    ++total_;
    ++inMemory_;
    return true;
  }
  const int n = total_ + 1;
  // Phases 101 to 200 give (n - 1) / 100 = 1, and phase 201 gives 2. File numbers start at 1 only
  // because MemoryPhases is not smaller than PhasesPerTempFile; a smaller value would yield file
  // 0, which TempFile refuses.
  const int k = (n - 1) / PhasesPerTempFile;
  FILE* f = TempFile(k);
  if (!f) return false;
  DiskRecord r;
  r.file = k;
  // The file is shared with GetPhase, which may have left the position anywhere, so each write
  // first seeks to the end; that seek is also required by C between reading and writing one
  // stream.
  if (std::fseek(f, 0, SEEK_END) != 0 || (r.offset = std::ftell(f)) < 0 ||
      std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0) {
    AddMessage(FormatText("%s: File access error #%d", TempCryFileName(k), errno));
    return false;
  }
  r.size = static_cast<int64_t>(bytes.size());
  disk_.push_back(r);
  total_ = n;
  return true;
}

// False for phases held in memory as well as for numbers outside the list, with file and offset
// left unchanged.
bool PhaseStore::PhaseLocation(int n, int& file, int64_t& offset) const {
  if (n <= inMemory_ || n > total_) return false;
  const DiskRecord& r = disk_[static_cast<size_t>(n - inMemory_ - 1)];
  file = r.file;
  offset = r.offset;
  return true;
}

bool PhaseStore::GetPhase(int n, tvzd& v, tcry& c) {
  if (n < 1 || n > total_) return false;
  if (n <= inMemory_) return UnpackPhase(memory_[static_cast<size_t>(n - 1)], v, c);
  // disk_ starts with the first phase after those in memory: with 100 in memory, phase 101 is
  // entry 0.
  const DiskRecord& r = disk_[static_cast<size_t>(n - inMemory_ - 1)];
  FILE* f = TempFile(r.file);
  std::vector<char> bytes(static_cast<size_t>(r.size));
  if (!f || std::fseek(f, static_cast<long>(r.offset), SEEK_SET) != 0 ||
      std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    AddMessage(FormatText("%s: File access error #%d", TempCryFileName(r.file), errno));
    return false;
  }
  if (!UnpackPhase(bytes, v, c)) return false;
  // The highest remark in use (1 for none, as a cleared record has it).
  int k = 1;
  for (int i = 2; i <= 4; ++i)
    if (!c.Remark[i].empty()) k = i;
  c.RemarkCount = k;
  return true;
}

void PhaseStore::CloseTempFiles() {
  Clear();
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    folder_.clear();
  }
}

// ------------------------------------------------------ reading one phase


bool ReadPhase(PhaseFileKind kind, TextFile& f, tvzd& v, std::string& result, tcry& c, int number, PhaseStore& store,
               const LoadLimits& limits, LoadTimes& times) {
  const double start = Now();
  // The heading is written provisionally. If the log has not grown beyond `marked` after the
  // reading and expansion, it is cut back to `before`, so structures that raise no message leave
  // no heading.
  const size_t before = MessageCollector.text.size();
  const bool pendingBefore = MessageCollector.pending;
  AddMessage(FormatText("==> Structure %d", number));
  const size_t marked = MessageCollector.text.size();
  switch (kind) {
    case PhaseFileKind::Cif: ReadCifPhase(f, v, c, number); break;
    case PhaseFileKind::IcsdText: ReadIcsdTextPhase(f, v, c, number); break;
    case PhaseFileKind::Crystin: ReadCrystinPhase(f, v, c, number); break;
    case PhaseFileKind::None:
      ClearVzd(v);
      ClearCryPhase(c);
      c.Phase = number;
      break;
  }
  // A damaged structure is refused before its expansion to the full cell.
  const std::string damaged = v.AtomCount > 0 ? DamagedStructureNumbers(v) : std::string();
  // The work record is allocated at the first call and reused by later ones, so calls from several
  // threads would share it.
  static const std::unique_ptr<tvzdgen> gen = std::make_unique<tvzdgen>();
  if (v.AtomCount > 0 && damaged.empty()) GenerateNeighbours(v, *gen);
  if (c.Formula.empty()) {
    std::string formula = v.Formula.str();
    DeleteChars(formula, "()");
    c.Formula = formula;
  }
  // The CIF and CRYSTIN sources give no type symbols: derived from the
  // expanded structure (a database's own ones are kept).
  if (v.AtomCount > 0 && damaged.empty()) {
    if (c.Pearson.empty()) c.Pearson = PearsonSymbol(v);
    if (c.Anx.empty()) c.Anx = AnxFormula(v);
  }
  if (MessageCollector.text.size() == marked) {
    MessageCollector.text.resize(before);
    MessageCollector.pending = pendingBefore && !MessageCollector.text.empty();
  }
  // The reasons are tested in this order because a damaged block may also lack atoms or have bad
  // numbers; its own error is the one reported.
  if (!c.Error.empty()) {  // a damaged CIF block, by its name and line
    result = FormatText("%d: %s", c.Code, c.Error);
    return false;
  }
  if (v.AtomCount < 1) {
    result = FormatText("%d: no atoms, %s", c.Code, MessageCollector.text);
    return false;
  }
  if (!damaged.empty()) {
    result = FormatText("%d: %s", c.Code, damaged);
    return false;
  }
  const double read = Now();
  // Structures refused above are not counted in Reading, while those refused by the filters below
  // are. Storing grows only for stored phases, so the two need not add up to Total.
  times.Reading += read - start;
  // The bounds themselves are accepted. With the default limits, 290 to 300 K and 0 to 0 kbar, a
  // structure at DefaultTemperature and zero pressure passes, and any other pressure is refused.
  if (limits.Use && (c.Temperature < limits.TMin || c.Temperature > limits.TMax || c.Pressure < limits.PMin ||
                     c.Pressure > limits.PMax)) {
    result = FormatText("%d: T=%1.0f P=%3.2f", c.Code, c.Temperature, c.Pressure);
    return false;
  }
  // Applies independently of limits.Use, which governs temperature and pressure only.
  if (limits.Inorganic && !IsInorganic(v)) {
    result = FormatText("%d: %s", c.Code, std::string("Inorg false"));
    return false;
  }
  if (!store.Store(v, c)) {
    result = FormatText("%d: not stored", c.Code);
    return false;
  }
  times.Storing += Now() - read;
  return true;
}

std::vector<std::string> PhaseRowTexts(const tvzd& v, const tcry& c, int number) {
  std::vector<std::string> r(23);
  // The sign of FormulaUnits is dropped for display and for the volume per formula unit in column
  // 17: a volume of 160 with Z = -4 shows 4 and 40.00. With Z = 0 that volume is left blank
  // instead of dividing by zero.
  const double z = std::fabs(v.FormulaUnits);
  r[0] = FormatText("%3d", number);
  // Zero or negative temperatures and a pressure of exactly 0 are left blank further down; a
  // negative pressure is shown.
  r[1] = c.Formula.str();
  r[2] = " " + ShownSymbol(c.SpaceGroup.str());
  r[3] = v.Centrosymmetric ? " i" : "";
  r[4] = " " + c.Pearson.str();
  r[5] = c.Anx.str();
  r[6] = FormatText("%2.0f", z);
  r[7] = c.Temperature > 0 ? FormatText("%4.0f", c.Temperature) : "";
  r[8] = c.Pressure != 0 ? FormatText("%6.1f", c.Pressure) : "";
  r[9] = c.Experiment.str();
  r[10] = (c.TooManyReported ? ">" : "") + FormatText("%3d", v.AtomCount);
  for (int k = 0; k < 3; ++k) r[static_cast<size_t>(11 + k)] = ValueEsdText(3, v.CellLenEsd[k], v.CellLen[k]);
  for (int k = 0; k < 3; ++k) r[static_cast<size_t>(14 + k)] = FormatText("%6.1f", v.CellAng[k]);
  r[17] = z != 0 ? FormatText("%6.2f", v.Volume / z) : "";
  r[18] = std::string(1, c.DispKind);
  r[19] = FormatText("%7d", c.Code);
  r[20] = c.Authors.str() + ", " + c.Journal.str();
  r[21] = c.StructureType.str();
  r[22] = c.Mineral.str();
  return r;
}

namespace {

// The number of line ends in front of the file's last line holding more than
// blanks (-1 for a file of blanks only), counted as TextFile counts them.
int64_t LastContentLine(const std::string& fileName) {
  // A TextFile of its own, so that the scan does not move the position of the one being loaded. A
  // file that cannot be opened also gives -1.
  TextFile f;
  if (f.Open(fileName) != 0) return -1;
  int64_t last = -1;
  while (!f.Eof()) {
    // Taken before the line is read, so it counts the line ends in front of it. For the lines "a",
    // "", "b", "" the result is 2.
    const int64_t at = f.LinesRead();
    const std::string line = f.ReadLine();
    if (line.find_first_not_of(" \t\r") != std::string::npos) last = at;
  }
  return last;
}

}  // namespace

LoadResult LoadPhases(PhaseFileKind kind, const std::string& fileName, PhaseStore& store, const LoadLimits& limits,
                      int colCode, const LoadEvents& events) {
  LoadResult res;
  const double start = Now();
  // Comes before the file is opened, so a failed load also leaves the store empty.
  store.Clear();
  TextFile f;
  if (f.Open(fileName) != 0) {
    AddMessage(FormatText("%s: not found", fileName));
    return res;
  }
  f.SkipByteOrderMark();
  const int64_t lastContent = LastContentLine(fileName);
  res.Opened = true;
  VzdSlot slot;
  tvzd& v = slot.Record();
  auto c = std::make_unique<tcry>();
  int rejected = 0;
  // References into the result, so its counts are current at each return and event.
  int& i = res.Read;
  int& j = res.Phases;
  // The body runs before the end is tested, so a file of blanks only still yields one attempt, and
  // its outcome is reported.
  do {
    if (j < MaxPhases) {
      std::string result;
      // A phase number is used up only on acceptance: after four accepted phases a rejected
      // structure is read as number 5, and so is the next one.
      const bool accepted = ReadPhase(kind, f, v, result, *c, j + 1, store, limits, res.Times);
      ++i;
      if (accepted) {
        if (events.Accepted) events.Accepted(PhaseRowTexts(v, *c, j + 1), j + 1);
        // If several accepted phases carry the code, the last one is selected; a colCode of 0 or
        // less selects none, and row 1 remains.
        if (colCode > 0 && c->Code == colCode) res.SelectRow = j + 1;
        ++j;
      } else {
        ++rejected;
        // Rejected structures have their own running number, separate from the phase number.
        if (events.Rejected) events.Rejected(FormatText("%2.2d: %s", rejected, result));
        ProcessMessages();
      }
      // Counts structures read, accepted or not.
      if (i % 10 == 0) {
        if (events.Progress) events.Progress(j, i);
        ProcessMessages();
      }
    }
    // What is left must hold more than blanks and line ends.
  } while (!f.Eof() && f.LinesRead() <= lastContent && j < MaxPhases);
  res.Times.Total = Now() - start;
  // Also appears when the file holds exactly MaxPhases accepted structures and nothing was left
  // out.
  if (j > MaxPhases - 1) AddMessage(FormatText("Maximum number of phases reached (%d)", j));
  return res;
}

}  // namespace ostrevan
