// Single-crystal jobs run by the built executable: a negative F^2 in
// single-crystal data.
#include <cmath>
#include <map>
#include <sstream>

#include "engine/app/tests/driver_test_support.h"

namespace brovenix {
namespace {

using testing::Driver_Folder_Test;
using testing::Run_Brovenix;

class Single_Crystal_Job : public Driver_Folder_Test {
 protected:
  struct Refined {
    double value = 0.0, sigma = 0.0;
  };
  // The final table of the refined parameters of a listing, by name: lines
  // "->  Parameter number  n :  name  value  ( +/-  sigma )".
  static std::map<std::string, Refined> Final_Parameters(const std::string& listing) {
    std::map<std::string, Refined> out;
    const size_t start = listing.find("SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS");
    if (start == std::string::npos) return out;
    std::istringstream lines(listing.substr(start));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream w(line);
      std::string arrow, parameter, number, n, colon, name, open, plus_minus;
      Refined r;
      if (w >> arrow >> parameter >> number >> n >> colon >> name >> r.value >> open >> plus_minus >> r.sigma &&
          arrow == "->" && parameter == "Parameter" && colon == ":" && plus_minus == "+/-")
        out[name] = r;
    }
    return out;
  }
  static std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }
};

// The NaCl single-crystal example with its 2 0 0 line negated refines to the
// values of the job without that line: single-crystal F^2 form no overlap
// groups, so the negative observation is excluded alone (its calculated value
// once went into the next reflection's equations), and the listing and the
// console say so.
TEST_F(Single_Crystal_Job, NegativeSquaredStructureFactorIsExcludedAlone) {
  const std::filesystem::path example = std::filesystem::path(MORVELAN_EXAMPLES_DIR) / "nacl-sx";
  const std::string control = Read_File((example / "nacl_sx.pcr").string());
  const std::string data = Read_File((example / "nacl_sx.int").string());
  const std::string line = "   2   0   0     711.382      20.460   1\n";
  std::map<std::string, std::map<std::string, Refined>> results;
  for (const std::string job : {"without", "negated"}) {
    std::filesystem::create_directory(job);
    std::filesystem::current_path(job);
    Write_File("nacl_sx.pcr", control);
    Write_File("nacl_sx.int", Replaced(data, line, job == "without" ? "" : "   2   0   0    -711.382      20.460   1\n"));
    EXPECT_EQ(Run_Brovenix({"nacl_sx"}), 0) << job << Read_File("out.txt");
    const std::string listing = Read_File("nacl_sx.out");
    results[job] = Final_Parameters(listing);
    const std::string note = " => Negative observations excluded from the fit:     1";
    EXPECT_EQ(listing.find(note) != std::string::npos, job == "negated") << job;
    EXPECT_EQ(Read_File("out.txt").find(note) != std::string::npos, job == "negated") << job;
    std::filesystem::current_path("..");
  }
  ASSERT_EQ(results["without"].size(), 4u);
  for (const auto& [name, r] : results["without"]) {
    SCOPED_TRACE(name);
    ASSERT_EQ(results["negated"].count(name), 1u);
    EXPECT_NEAR(results["negated"][name].value, r.value, 1e-4 * std::fabs(r.value) + 1e-6);
    EXPECT_NEAR(results["negated"][name].sigma, r.sigma, 1e-3 * r.sigma + 1e-6);
  }
}

}  // namespace
}  // namespace brovenix
