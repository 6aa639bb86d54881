// Ostrevan's ICSD text and CRYSTIN readers through the damaged-file
// contract: one small structure of each kind, damaged line by line (the
// fresh kinds too). A copy reads as the intact structure, is not loaded
// with a message naming its line, or stands in the table of what the
// fixed layouts cannot tell.
#include <memory>
#include <sstream>

#include "suite/batch/ostrevan/phase_store.h"
#include "suite/batch/ostrevan/tests/test_support.h"
#include "suite/common/file_io.h"
#include "suite/common/messages.h"
#include "suite/common/tests/reader_contract.h"

namespace ostrevan {
namespace {

using namespace morvelan;

// Binary mode keeps the fixture's line ends as they are on disk, so the copies differ from it by
// their damage alone. A file that cannot be opened gives an empty string, which the test catches
// with its check on text.empty() before any read.
std::string FixtureText(const std::string& name) {
  std::ifstream in(std::string(MORVELAN_TEST_SOURCE_DIR) + "/fixtures/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The reader's message when it loads nothing and says nothing: a structure
// cut before its end, which the format drops without a word.
constexpr const char* NotLoaded = "no structure loaded";

// Rows of one reason for several kinds of damage at the same line.
void Rows(std::vector<contract::Untellable>& t, const std::string& reader, std::initializer_list<const char*> kinds,
          const std::string& lineHolds, const std::string& reason, const std::string& warning = "") {
  // Each kind becomes a row of its own, so each has its own counter in the test's used vector and
  // must occur by itself. A kind that no longer happens cannot hide behind the others of the same
  // call.
  for (const char* kind : kinds) t.push_back({reader, kind, lineHolds, "", reason, warning});
}

// What the two layouts cannot tell: their free texts, their optional items
// and the rules the format reads by (an atom line is any line whose first
// field is an element; only the first atom table counts).
const std::vector<contract::Untellable>& Table() {
  // Built once, at the first call. Later calls return the same vector, so the counters that the
  // test sizes by Table().size() keep matching the rows by index.
  static const std::vector<contract::Untellable> t = [] {
    std::vector<contract::Untellable> r;
    // The same spelling stands in the reader field of the test's readers array; change both
    // together.
    const std::string icsd = "icsd text";
    // the item lines of free text
    Rows(r, icsd, {"letter changed", "line removed", "number dropped", "number doubled"}, "Coll Code",
         "the collection code is an optional item (a structure without it has code 0); doubled it is another code");
    Rows(r, icsd, {"letter changed", "line removed", "line repeated"}, "Structured",
         "the formula is free text, appended when given again");
    Rows(r, icsd, {"letter changed", "line removed", "line repeated"}, "Min Name",
         "the mineral name is free text, appended when given again");
    Rows(r, icsd,
         {"letter changed", "line removed", "letter in a number", "number dropped", "number doubled", "value 1e30",
          "value beyond int", "control byte"},
         "Space Group", "the space-group symbol is a text the reader does not parse");
    Rows(r, icsd, {"letter changed", "line removed", "number doubled"}, "Z    ",
         "Z is optional (-1: not given); doubled it is another whole number");
    Rows(r, icsd, {"letter changed", "line removed"}, "X-ray", "the experiment is read from the comment's words");
    Rows(r, icsd, {"letter changed", "line removed", "number doubled", "value 1e30", "value beyond int"},
         "Temperature", "the temperature is a comment: without it 297.15 K, its number another number");
    // These two kinds stand apart from the temperature rows above because the reader speaks here:
    // Read returns a loaded structure together with a message. The last argument is the text of
    // that message; the rows above leave it empty, as their copies load silently.
    Rows(r, icsd, {"letter in a number", "number dropped"}, "Temperature",
         "a temperature that does not read is said and the structure kept (297.15 K)", "Error convert temperature");
    r.push_back({icsd, "value 1e30", "Unit Cell", "", "1e30 is a real: a cell length of 1e30 reads as written"});
    r.push_back({icsd, "lines swapped", "*data for", "", "a line before the structure's start belongs to none"});
    r.push_back({icsd, "lines swapped", "Atom  #", "",
                 "an atom line above the table's header continues the item before it (a comment)"});
    // the atom lines
    const std::string atom = " 1. 0 ";
    Rows(r, icsd, {"value 1e30", "value beyond int"}, atom,
         "the displacement value's uncertainty is a real: 1e30 or 2147483650 reads as written");
    Rows(r, icsd, {"letter changed"}, atom, "an element symbol changed is another element (Fe to Ge)");
    Rows(r, icsd, {"line removed"}, atom, "the format counts no atoms: an atom line lost is a structure without it");
    Rows(r, icsd, {"lines swapped"}, atom,
         "atom lines swapped are the same atoms in another order; the last one swapped with the end line falls "
         "after the structure");
    Rows(r, icsd, {"block repeated"}, "",
         "an item given again is appended (formula, mineral name); a second atom table is not read, so the atoms "
         "after a repeated header are not either");
    const std::string cry = "crystin";
    // Shared by the rows of the numeric columns. Two rows below add a second reason to it, which
    // needs the std::string around it, as two character pointers cannot be added.
    const char* columns =
        "fixed columns: a number lengthened, shortened or moved puts its digits into the next field, which reads "
        "as another number, or a field of its width holds it whole (1e30)";
    Rows(r, cry, {"number doubled", "value 1e30", "value beyond int"}, "  800 ", columns);
    Rows(r, cry, {"number dropped", "number doubled", "value 1e30", "value beyond int"}, "120.0", columns);
    Rows(r, cry, {"control byte", "letter changed", "letter in a number", "line removed", "number doubled",
                  "number dropped", "value 1e30"},
         "R 3- C H", "the space-group symbol is a text the reader does not parse");
    Rows(r, cry, {"letter changed", "line removed"}, "Fe2 O3", "the formula is free text");
    Rows(r, cry, {"control byte", "letter changed", "letter in a number", "line removed", "negative count",
                  "number doubled", "number dropped", "value 1e30", "value beyond int", "block repeated"},
         "TEM", "the temperature is a remark: without it 0, a number that does not read said and 0, another number read");
    Rows(r, cry, {"letter changed", "line removed", "number doubled", "number dropped", "value 1e30",
                  "value beyond int"},
         " 1200", std::string(columns) + "; an element changed is another; the format counts no atoms");
    Rows(r, cry, {"letter changed", "number doubled", "number dropped", "fields joined", "value 1e30",
                  "block repeated"},
         "     1.0", std::string(columns) + "; the displacement letter changed is another kind (0.8 for any other)");
    Rows(r, cry, {"number doubled", "number split", "tab inside a number", "value 1e30"}, " 1500",
         "the anisotropic values are free-format words: one split is two numbers, the next moved over");
    Rows(r, cry, {"cut inside the last line", "fields joined", "number doubled", "number dropped", "number split",
                  "tab inside a number", "value beyond int", "plus sign"},
         "  9900 ", "the collection code is a 6-character field read after the record field's 8th character: "
                    "digits shifted are another code, and the title keeps the field as written");
    return r;
  }();
  return t;
}

class ReadersContract : public ostrevan_test::OstrevanTest {
 protected:
  // One read of the file: the structure's values, or its refusal with the
  // reader's messages (each given the file's name, as the window's caption
  // gives it beside the message list).
  contract::Outcome Read(const std::string& path, PhaseFileKind kind, const std::string& intact) {
    // The message list outlives a read, so it is emptied before and after. A message left from the
    // copy before would be counted against this one and carry the wrong file name.
    ClearMessages();
    TextFile f;
    EXPECT_EQ(f.Open(path), 0);
    f.SkipByteOrderMark();  // as the loader does
    // The slot is global and still holds the previous copy's structure. Refusal is judged below by
    // AtomCount alone, so this relies on the readers setting it to 0 when they load nothing.
    tvzd& v = vzdp[1];
    auto c = std::make_unique<tcry>();
    if (kind == PhaseFileKind::IcsdText)
      ReadIcsdTextPhase(f, v, *c, 1);
    else
      ReadCrystinPhase(f, v, *c, 1);
    std::vector<std::string> said;
    for (const std::string& m : PendingMessages()) said.push_back(path + ": " + m);
    ClearMessages();
    const bool refused = v.AtomCount == 0;
    // A silent refusal gets a message of its own, so each refused outcome carries at least one.
    // The last function passed to RunCopies recognises this text as one that names no line.
    if (refused && said.empty()) said.push_back(path + ": " + NotLoaded);
    std::ostringstream s;
    // Ten significant digits decide what counts as equal: 5.6402 and 5.64020000001 both print as
    // 5.6402, while 5.6402 and 5.6403 differ.
    s.precision(10);
    // The text built from here on is the whole comparison. A field that is not written into it,
    // such as the remarks, can change without the copy being seen as different, so a new field of
    // the readers has to be added here to be covered.
    for (int k = 0; k < 3; ++k)
      s << v.CellLen[k] << " " << v.CellLenEsd[k] << " " << v.CellAng[k] << " " << v.CellAngEsd[k] << " ";
    s << "Z " << v.FormulaUnits << " " << v.SpaceGroup.str() << " code " << c->Code << " T " << c->Temperature
      << " p " << c->Pressure << " " << c->DispKind << " '" << v.Title.str() << "' " << c->Experiment.str();
    // Atoms count from 1. Their order is part of the text, so two swapped atom lines make a
    // different structure here and need their row in the table.
    for (int i = 1; i <= v.AtomCount; ++i) {
      s << " | " << v.Label[i].str() << " " << v.Charge[i] << " " << v.Wyckoff[i].str() << " " << c->Mult[i];
      for (int k = 0; k < 3; ++k) s << " " << v.Xyz[i][k] << " " << v.XyzEsd[i][k];
      s << " " << v.Occupancy[i] << " " << v.OccupancyEsd[i] << " " << v.Biso[i] << " " << v.BisoEsd[i];
    }
    // A refused copy is never the same, and the third value marks a structure that loaded but with
    // a message. The read of the intact file passes an empty text for comparison, so its second
    // value means nothing and is not looked at.
    return contract::Outcome{refused, !refused && s.str() == intact, !refused && !said.empty(), said, s.str()};
  }
};

// The intact file is read first and its text becomes the reference. Legal variants must give
// exactly that text, damaged copies go through the contract with the table, and the rows are
// checked for use at the end.
TEST_F(ReadersContract, DamagedCopiesReadAsTheStructureOrAreRefusedAtTheirLine) {
  const struct {
    std::string reader, fixture, file;
    PhaseFileKind kind;
  } readers[] = {{"icsd text", "fe2o3_icsd.txt", "copy.txt", PhaseFileKind::IcsdText},
                 {"crystin", "fe2o3.cry", "copy.cry", PhaseFileKind::Crystin}};
  // One set of counters for both readers, as the table holds the rows of both.
  std::vector<size_t> used(Table().size(), 0);
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.reader);
    const std::string text = FixtureText(reader.fixture);
    ASSERT_FALSE(text.empty());
    const contract::Outcome intact = Read(Write("intact", text), reader.kind, "");
    // The reference must load without any message. Otherwise a complaint about the fixture itself
    // would appear with its copies and be taken for the detection of their damage.
    ASSERT_FALSE(intact.refused) << testing::PrintToString(intact.messages);
    ASSERT_TRUE(intact.messages.empty()) << testing::PrintToString(intact.messages);
    const std::string path = Path(reader.file);
    // Variants that are still correct files: here neither a refusal nor a changed value is
    // accepted, and the table offers no excuse.
    for (const contract::Damaged& legal : contract::LegalVariants(text, false)) {
      const contract::Outcome got = Read(Write(reader.file, legal.text), reader.kind, intact.shown);
      EXPECT_TRUE(got.same) << legal.kind << ": " << got.shown << " " << testing::PrintToString(got.messages);
    }
    // The copies are written under one file name, and path is that name's full form, the prefix
    // Read puts before each message.
    contract::RunCopies(
        contract::DamagedCopies(text, 400, true, true), text, path,
        [&](const contract::Damaged& d) { return Read(Write(reader.file, d.text), reader.kind, intact.shown); },
        {reader.reader, &Table(), &used, true, true, [](const std::vector<std::string>& m) {
           // Accepts a refusal without a line number in two cases: nothing was loaded without a
           // word, or the unit cell is missing, where there is no line to point at. It must be the
           // single message; a second one makes this false.
           return m.size() == 1 && (m[0].find(NotLoaded) != std::string::npos || m[0].find(": no unit cell") != std::string::npos);
         }});
  }
  // Must stay after the loop: after the first reader alone, the rows of the second would still be
  // at zero and fail.
  contract::ExpectEveryRowFires(Table(), used, true);
}

}  // namespace
}  // namespace ostrevan
