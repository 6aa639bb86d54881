// The built brovenix executable: exit status and output of runs that end
// early (missing control file, no input, a step not yet available).
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/app/tests/driver_test_support.h"
#include "engine/density/mag_density.h"
#include "engine/density/tests/density_fixture.h"
#include "runtime/format.h"

namespace brovenix {
namespace {

using testing::Golden;
using testing::Driver_Folder_Test;
using testing::Executable;
using testing::Executable32;
using testing::Run_Brovenix;

class Executable_Run : public Driver_Folder_Test {};

TEST_F(Executable_Run, MissingInputEndsWithStatusOne) {
  ASSERT_TRUE(std::filesystem::exists(Executable)) << Executable;
  EXPECT_EQ(Run_Brovenix({"nojob"}), 1);
  EXPECT_EQ(Read_File("out.txt"), Golden("banner.txt") + " => Error opening file: nojob.pcr Unit: 1\n");
  EXPECT_FALSE(Exists("nojob.out"));
  EXPECT_EQ(Run_Brovenix({}), 1);  // no code typed: end of the console input
  EXPECT_NE(Read_File("out.txt").find(" =>   No input file has been provided!"), std::string::npos);
}

TEST_F(Executable_Run, OlderBuildBannerAndCommandLineLimit) {
  ASSERT_TRUE(std::filesystem::exists(Executable32)) << Executable32;
  EXPECT_EQ(Run_Brovenix({"nojob"}, Executable32), 1);
  const std::string out = Read_File("out.txt");
  EXPECT_NE(out.find("        ** PROGRAM Brovenix.26 (Version 0.90 - Dec2026-OXN QXV) **\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Version 1.00"), std::string::npos);
  EXPECT_NE(out.find(" => Error opening file: nojob.pcr Unit: 1\n"), std::string::npos) << out;

  // A joined line of 300 characters is refused whole, never cut.
  EXPECT_EQ(Run_Brovenix({std::string(150, 'c'), std::string(149, 'd')}, Executable32), 1);
  EXPECT_NE(Read_File("out.txt").find("  The command line is longer than 256 characters: "), std::string::npos)
      << Read_File("out.txt");
  // 256 characters pass the limit (and then name a missing control file).
  EXPECT_EQ(Run_Brovenix({std::string(120, 'c'), std::string(135, 'd')}, Executable32), 1);
  EXPECT_EQ(Read_File("out.txt").find("longer than 256"), std::string::npos);
  EXPECT_NE(Read_File("out.txt").find(" => Error opening file: " + std::string(120, 'c') + ".pcr"), std::string::npos);
}

TEST_F(Executable_Run, ControlFileThatEndsEarlyStopsTheRun) {
  Write_File("abc.pcr", "COMM test\n");
  EXPECT_EQ(Run_Brovenix({"abc", "d.dat", "tolog"}), 1);
  const std::string log = Read_File("abc.log");
  EXPECT_NE(log.find(" => Reading control file *.PCR ... abc\n"), std::string::npos);
  EXPECT_NE(log.find(" =>  Error reading the PCR file: abc.pcr\n"
                     " =>  Error reading the PCR file: it ends before the job line\n =>  Program interrupted\n"),
            std::string::npos);
  // The listing keeps what was written before the stop.
  EXPECT_NE(Read_File("abc.out").find(" => PCR file code: abc\n"), std::string::npos);
  EXPECT_NE(Read_File("abc.sum").find("        ** PROGRAM Brovenix.26 (Version 1.00 - Dec2026-OXN QXV) **\n"),
            std::string::npos);
}

// A resolution file that cannot be loaded ends the run with its message and status 1.
TEST_F(Executable_Run, ResolutionFileThatCannotBeLoadedEndsTheRun) {
  Write_File("abc.pcr",
             "Job with a resolution file\n"
             "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
             "   0   7   1   0   0   0   0   0   0   0   0   1   0   0   0   0   0   0   0\n"
             "inst.irf\n");
  Write_File("inst.irf", "resolution\n");
  EXPECT_EQ(Run_Brovenix({"abc", "d.dat", "tolog"}), 1);
  EXPECT_NE(Read_File("abc.log").find("inst.irf cannot be loaded"), std::string::npos) << Read_File("abc.log");
}

TEST_F(Executable_Run, SequentialCommandErrorAndNamingFailure) {
  EXPECT_EQ(Run_Brovenix({"seq", "job", "yy"}), 1);
  EXPECT_EQ(Read_File("out.txt"), "  ==> Error in command line! cmd_line=\n");
  Write_File("job.pcr", "x\n");
  EXPECT_EQ(Run_Brovenix({"seq", "job", "yy", "1", "3"}), 1);
  EXPECT_NE(Read_File("out.txt").find(" => Abnormal end... Illegal format of names of data files! "), std::string::npos);
  EXPECT_NE(Read_File("job.log").find(" => END\n"), std::string::npos);
}

TEST_F(Executable_Run, JobCodesWithFoldersKeepTheirFolders) {
  // Each code names a control file that exists; the run reads it and makes
  // the listing beside it, then stops in the control-file reader (the file ends early).
  struct Case {
    std::vector<std::string> arguments;
    std::string start_folder;  // where the program starts, below the test's folder
    std::string control_file;  // from the test's folder
    std::string listing;
  };
  std::filesystem::create_directories("run");
  std::filesystem::create_directories("dir.v2");
  const std::vector<Case> cases = {
      {{"../job"}, "run", "job.pcr", "job.out"},
      {{"./job"}, ".", "job.pcr", "job.out"},
      {{"dir.v2/job"}, ".", "dir.v2/job.pcr", "dir.v2/job.out"},
      {{"dir.v2/job.pcr", "../mydata"}, ".", "dir.v2/job.pcr", "dir.v2/job.out"},
      {{"my job", "my data.dat"}, ".", "my job.pcr", "my job.out"},
  };
  for (const Case& c : cases) {
    Write_File(c.control_file, "COMM test\n");
    std::filesystem::current_path(folder_ / c.start_folder);
    const int status = Run_Brovenix(c.arguments);
    const std::string out = Read_File("out.txt");
    std::filesystem::current_path(folder_);
    EXPECT_EQ(status, 1) << c.arguments[0];
    std::string code = c.arguments[0];
    if (code.ends_with(".pcr")) code.resize(code.size() - 4);
    EXPECT_NE(out.find(" => Reading control file *.PCR ... " + code + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" =>  Error reading the PCR file: it ends before the job line"), std::string::npos) << out;
    EXPECT_TRUE(Exists(c.listing)) << c.listing;
    std::filesystem::remove(c.listing);
  }
}

TEST_F(Executable_Run, LongCommandLinesLoseNoWord) {
  Write_File("job.pcr", "COMM test\n");
  // A line of more than 2000 characters: code, data file and a long log
  // request; every word arrives.
  std::vector<std::string> arguments = {"job", "d.xy"};
  for (int k = 0; k < 100; ++k) arguments.push_back("word_of_the_log_" + std::to_string(k));
  EXPECT_EQ(Run_Brovenix(arguments), 1);
  const std::string out = Read_File("out.txt");
  EXPECT_NE(out.find(" =>                        DAT file: d.xy\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" =>     Brovenix log-output in file: job.log\n"), std::string::npos) << out;
  EXPECT_NE(Read_File("job.log").find(" => Reading control file *.PCR ... job\n"), std::string::npos);
  // A code its field cannot hold is refused with a message, not cut.
  EXPECT_EQ(Run_Brovenix({std::string(1500, 'c'), "d.xy"}), 1);
  EXPECT_NE(Read_File("out.txt").find(" =>   The job code is longer than 512 characters: "), std::string::npos);
}

// A refinement that meets a singular normal matrix ends abnormally: no result
// files, and the program's exit status says so although the run goes on to
// its end. The NaCl example with chlorine's occupancy 0 and its B refined.
TEST_F(Executable_Run, SingularMatrixEndsWithStatusOne) {
  const std::filesystem::path example = std::filesystem::path(MORVELAN_EXAMPLES_DIR) / "nacl";
  std::string control = Read_File((example / "nacl.pcr").string());
  const std::string chlorine = "Cl     CL-1   0.50000  0.50000  0.50000  1.00000   0.02083";
  const size_t at = control.find(chlorine);
  ASSERT_NE(at, std::string::npos);
  control.replace(at, chlorine.size(), "Cl     CL-1   0.50000  0.50000  0.50000  1.00000   0.00000");
  Write_File("nacl.pcr", control);
  Write_File("nacl.dat", Read_File((example / "nacl.dat").string()));
  EXPECT_EQ(Run_Brovenix({"nacl", "nacl.dat", "tolog"}), 1);
  const std::string log = Read_File("nacl.log");
  EXPECT_NE(log.find("==> Singular matrix!!, problem with Biso_Cl_ph1"), std::string::npos) << log;
  EXPECT_FALSE(Exists("nacl.prf"));
}

// The demo job runs to its normal end under both builds with the same refined
// results; the older build ends with " END " and writes its profile file's
// title line without the temperature; its listing and summary carry its own
// version line, and without a dimension file it allows 500 refined parameters
// where brovenix allows 800.
TEST_F(Executable_Run, DemoJobUnderBothBuilds) {
  const std::filesystem::path example = std::filesystem::path(MORVELAN_EXAMPLES_DIR) / "nacl";
  // No dimension file anywhere: each build takes its own standard sizes.
  struct Without_Home {
    const char* value = std::getenv("BROVENIX");
    const std::string saved = value ? value : "";
    Without_Home() { unsetenv("BROVENIX"); }
    ~Without_Home() {
      if (value) setenv("BROVENIX", saved.c_str(), 1);
    }
  } without_home;
  std::map<std::string, std::vector<std::string>> sums;
  std::map<std::string, std::string> titles;
  for (const auto& program : {Executable, Executable32}) {
    const std::string name = program.filename().string();
    std::filesystem::create_directory(name);
    std::filesystem::current_path(name);
    Write_File("nacl.pcr", Read_File((example / "nacl.pcr").string()));
    Write_File("nacl.dat", Read_File((example / "nacl.dat").string()));
    EXPECT_EQ(Run_Brovenix({"nacl", "nacl.dat"}, program), 0) << name;
    const std::string out = Read_File("out.txt");
    EXPECT_TRUE(out.ends_with(program == Executable ? "\n => END\n" : "\n =>  END\n")) << name << out;
    const std::string version = program == Executable ? "        ** PROGRAM Brovenix.26 (Version 1.00 - Dec2026-OXN QXV) **\n"
                                                      : "        ** PROGRAM Brovenix.26 (Version 0.90 - Dec2026-OXN QXV) **\n";
    for (const char* file : {"nacl.sum", "nacl.out"}) {
      const std::string text = Read_File(file);
      EXPECT_NE(text.find(version), std::string::npos) << name << " " << file;
      EXPECT_EQ(text.find(program == Executable ? "(Version 0.90" : "(Version 1.00"), std::string::npos) << name << file;
    }
    ASSERT_FALSE(Exists("brovenix.dim"));
    const std::string max_param = program == Executable ? "    MaxPARAM=      800 " : "    MaxPARAM=      500 ";
    EXPECT_NE(Read_File("nacl.out").find(max_param), std::string::npos) << name;
    // The summary without the lines of date, time and version.
    std::istringstream sum(Read_File("nacl.sum"));
    for (std::string line; std::getline(sum, line);)
      if (line.find("Date:") == std::string::npos && line.find("CPU Time") == std::string::npos &&
          line.find(" minutes") == std::string::npos && line.find("(Version ") == std::string::npos)
        sums[name].push_back(line);
    std::istringstream prf(Read_File("nacl.prf"));
    std::getline(prf, titles[name]);
    std::filesystem::current_path("..");
  }
  ASSERT_GT(sums["brovenix"].size(), 50u);
  EXPECT_EQ(sums["brovenix"], sums["brovenix32"]);
  EXPECT_TRUE(titles["brovenix"].ends_with("   SPGR: F m -3 m               TEMP:      0.00")) << titles["brovenix"];
  EXPECT_TRUE(titles["brovenix32"].ends_with("   SPGR: F m -3 m")) << titles["brovenix32"];
}

// The older build knows no "multi_pattern": without data files the series
// is refused for its names, where a multi-pattern series would start.
TEST_F(Executable_Run, OlderBuildIgnoresMultiPattern) {
  const std::vector<std::string> words{"seq", "job", "yy", "1", "3", "n", "n", "n", "n", "n", "n", "multi_pattern"};
  const std::string refused = " => Abnormal end... Illegal format of names of data files!";
  Run_Brovenix(words);
  EXPECT_EQ(Read_File("out.txt").find(refused), std::string::npos) << Read_File("out.txt");
  EXPECT_EQ(Run_Brovenix(words, Executable32), 1);
  EXPECT_NE(Read_File("out.txt").find(refused), std::string::npos) << Read_File("out.txt");
}

// The result files that differ between the builds: the older build maps the
// spin density of a flipping-ratio phase itself (Fou 4) where brovenix
// writes its Fourier density grid, and it writes no VESTA file, no magnetic
// CIF of a magnetic space group and no simple CIF of a mode phase's parent.
TEST_F(Executable_Run, ResultFilesOfEachBuild) {
  struct Case {
    const char* example;
    const char* code;
    int32_t fou;  // written into the Fou column of the job, or -1 to keep it
    std::vector<std::string> current_only, older_only, both;
  };
  const std::vector<Case> cases{
      {"fe-flip", "fe_flip", 4, {"fe_flip_dens.pgrid", "fe_flip_dens.fou"},
       {"fe_flip_dens_1.bin", "fe_flip_dens_1.bin.vts"}, {"fe_flip.out", "fe_flip1.zuv"}},
      {"mn-af-msg", "mn_af_msg", -1, {"mn_af_msg2.mcif", "mn_af_msg2.vesta"}, {}, {"mn_af_msg2.zuv", "mn_af_msg.prf"}},
      {"bto-modes", "bto_modes", -1, {"bto_modes_parent.cif"}, {}, {"bto_modes_1.cfl", "bto_modes1.zuv"}},
  };
  for (const Case& c : cases) {
    const std::filesystem::path example = std::filesystem::path(MORVELAN_EXAMPLES_DIR) / c.example;
    for (const auto& program : {Executable, Executable32}) {
      const bool older = program == Executable32;
      const std::string folder = std::string(c.example) + "-" + program.filename().string();
      SCOPED_TRACE(folder);
      std::filesystem::create_directory(folder);
      std::filesystem::current_path(folder);
      for (const auto& entry : std::filesystem::directory_iterator(example)) {
        std::string text = Read_File(entry.path().string());
        if (c.fou >= 0 && entry.path().extension() == ".pcr") {
          // The Fou item is the 15th of the line under the "!Ipr" heading.
          const size_t head = text.find("!Ipr");
          ASSERT_NE(head, std::string::npos);
          const size_t line = text.find('\n', head) + 1;
          text.replace(line + 56, 4, rt::write_string("(I4)", c.fou));
        }
        Write_File(entry.path().filename().string(), text);
      }
      ASSERT_EQ(Run_Brovenix({c.code}, program), 0) << Read_File("out.txt");
      for (const auto& f : c.current_only) EXPECT_EQ(Exists(f), !older) << f;
      for (const auto& f : c.older_only) EXPECT_EQ(Exists(f), older) << f;
      for (const auto& f : c.both) EXPECT_TRUE(Exists(f)) << f;
      if (older && c.fou == 4) {
        EXPECT_NE(Read_File("out.txt").find(" => Generating binary file with calculated spin density ...\n"),
                  std::string::npos);
        // The grid of the one Fe atom's cell of 2.8665 A: 32 points along each axis.
        const std::string vts = Read_File("fe_flip_dens_1.bin.vts");
        EXPECT_NE(vts.find("WholeExtent=\"0 31 0 31 0 31\""), std::string::npos) << vts.substr(0, 400);
      }
      std::filesystem::current_path("..");
    }
  }
}

// A single-crystal job with Fou 5 ends normally with its Fourier file merged:
// the NaCl example's data with three equivalents of its reflections added
// (in F m -3 m (-1 1 1) and (1 -1 -1) are (1 1 1), (0 0 2) is (2 0 0)) give
// the example's unique reflections, the listing <code>.mrg counting them.
TEST_F(Executable_Run, FourierFileOfACrystalJobIsMerged) {
  const std::filesystem::path example = std::filesystem::path(MORVELAN_EXAMPLES_DIR) / "nacl-sx";
  std::string control = Read_File((example / "nacl_sx.pcr").string());
  const size_t head = control.find("!Ipr");
  ASSERT_NE(head, std::string::npos);
  const size_t line = control.find('\n', head) + 1;
  control.replace(line + 56, 4, rt::write_string("(I4)", 5));  // Fou, the 15th item
  Write_File("nacl_sx.pcr", control);
  std::string data = Read_File((example / "nacl_sx.int").string());
  int32_t unique = 0;  // the lines after the title, format, comment, heading and wavelength lines
  {
    std::istringstream in(data);
    int32_t number = 0;
    for (std::string l; std::getline(in, l);) unique += ++number > 5 && !rt::trim(l).empty();
  }
  data += "  -1   1   1     160.100       4.860   1\n   1  -1  -1     163.000       4.860   1\n"
          "   0   0   2     705.000      20.460   1\n";
  Write_File("nacl_sx.int", data);
  ASSERT_EQ(Run_Brovenix({"nacl_sx"}), 0) << Read_File("out.txt");
  std::istringstream fourier(Read_File("nacl_sx.fou"));
  int32_t lines = 0;
  for (std::string l; std::getline(fourier, l);) {
    int32_t h = 0, k = 0, m = 0;
    float f = 0, sigma = 0, phase = 0;
    ASSERT_EQ(rt::read_ios(l, "(3I4,3F14.6)", h, k, m, f, sigma, phase), 0) << l;
    EXPECT_GT(f, 0.0f) << l;
    EXPECT_GT(sigma, 0.0f) << l;
    ++lines;
  }
  EXPECT_EQ(lines, unique);
  const std::string listing = Read_File("nacl_sx.mrg");
  EXPECT_NE(listing.find(" => Number of reflections read       :" + rt::write_string("(I8)", unique + 3)), std::string::npos)
      << listing;
  EXPECT_NE(listing.find(" => Number of independent reflections:" + rt::write_string("(I8)", unique)), std::string::npos);
  EXPECT_NE(listing.find(" => Number of equivalent reflections :       5"), std::string::npos);
}

// A magnetic single-crystal job asking for MAG_MERGE ends normally with the
// merged intensities of its phase. The phase's operators are the identity
// (with Friedel's law): (1 0 0)+k and (-1 0 -1)+k, the vectors (1 0 1/2) and
// (-1 0 -1/2), give 10.5 with sigma 1/sqrt(2); (0 0 0)+k and (0 0 -1)+k give
// 3.1 with sigma 0.3536; (0 1 0)+k and (1 1 0)+k stay alone.
// Rint = 1.2 / 27.2 = 4.4118 %.
TEST_F(Executable_Run, MagneticPhaseIntensitiesAreMerged) {
  const std::filesystem::path jobs = std::filesystem::path(MORVELAN_TEST_SOURCE_DIR) / "jobs";
  for (const char* name : {"mn_sx.pcr", "mn_sx.int"}) Write_File(name, Read_File((jobs / name).string()));
  ASSERT_EQ(Run_Brovenix({"mn_sx"}), 0) << Read_File("out.txt");
  const std::string merged = Read_File("mn_sx_ph1_pat1_merged.int");
  const std::string expected =
      "A-type antiferromagnet, k = (0 0 1/2): magnetic single-crystal intensities, merged (MAG_MERGE)\n"
      "(4i4,2f13.4,i3,4f8.4)\n"
      "!  Lambda  Itypdata  iPow \n"
      "  1.0000       0       0\n"
      "    1\n"
      "    1   0.00000   0.00000   0.50000\n"
      "!  h   k   l nvk      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)\n"
      "   1   0   0   1      10.5000       0.7071  1        1.0000        0.0000       1.0000   0.0000   0.5000\n"
      "   0   1   0   1      12.0000       1.0000  1        1.0000        0.0000       0.0000   1.0000   0.5000\n"
      "   1   1   0   1       6.0000       0.5000  1        1.0000        0.0000       1.0000   1.0000   0.5000\n"
      "   0   0   0   1       3.1000       0.3536  1        1.0000        0.0000       0.0000   0.0000   0.5000\n";
  EXPECT_EQ(merged, expected);
  const std::string listing = Read_File("mn_sx.mrg");
  EXPECT_NE(listing.find(" => Number of independent reflections:       4"), std::string::npos) << listing;
  EXPECT_NE(listing.find("    4.4118"), std::string::npos) << listing;
}

// In sequential mode the magnetic CIF of a phase is named after the data file
// of the run (<data file>_<n>.mcif), and the VESTA file imports that name.
TEST_F(Executable_Run, SequentialMagneticCifNamedAfterEachDataFile) {
  const std::filesystem::path example = std::filesystem::path(MORVELAN_EXAMPLES_DIR) / "mn-af-msg";
  Write_File("mn_af_msg.pcr", Read_File((example / "mn_af_msg.pcr").string()));
  for (const char* data : {"mnaf1.dat", "mnaf2.dat"}) Write_File(data, Read_File((example / "mn_af_msg.dat").string()));
  ASSERT_EQ(Run_Brovenix({"seq", "mn_af_msg", "mnaf", "1", "2", "n", "n", "n", "n", "n", "n"}), 0) << Read_File("out.txt");
  EXPECT_TRUE(Exists("mnaf1_2.mcif"));
  EXPECT_TRUE(Exists("mnaf2_2.mcif"));
  EXPECT_FALSE(Exists("mn_af_msg2.mcif"));
  // The VESTA file of the last run names the last data file's CIF.
  const std::string vesta = Read_File("mn_af_msg2.vesta");
  EXPECT_NE(vesta.find("\nmnaf2_2.mcif\n"), std::string::npos) << vesta;
}


// The listing of the older build is the current one without the sections its
// older listing module lacks: for the magnetic phase of mn-af, the banner of
// the space group generated from the magnetic operators. Lines that say which
// build ran, when, how long it took and with what sizes are set aside.
TEST_F(Executable_Run, ListingOfEachBuild) {
  const std::filesystem::path example = std::filesystem::path(MORVELAN_EXAMPLES_DIR) / "mn-af";
  std::map<std::string, std::vector<std::string>> listings;
  for (const auto& program : {Executable, Executable32}) {
    const std::string name = program.filename().string();
    std::filesystem::create_directory(name);
    std::filesystem::current_path(name);
    for (const auto& entry : std::filesystem::directory_iterator(example))
      Write_File(entry.path().filename().string(), Read_File(entry.path().string()));
    ASSERT_EQ(Run_Brovenix({"mn_af"}, program), 0) << name << Read_File("out.txt");
    std::istringstream out(Read_File("mn_af.out"));
    for (std::string line; std::getline(out, line);)
      if (line.find("(Version ") == std::string::npos && line.find("Date:") == std::string::npos &&
          line.find("CPU Time") == std::string::npos && line.find("array memory") == std::string::npos &&
          line.find(" minutes") == std::string::npos && line.find("MaxPARAM=") == std::string::npos)
        listings[name].push_back(line);
    std::filesystem::current_path("..");
  }
  std::vector<std::string> expected = listings["brovenix"];
  const std::string hyphens = "  " + std::string(62, '-');
  const std::vector<std::string> banner{"", hyphens, "  GENERATED SPACE GROUP WITH OPERATORS GIVEN IN A MAGNETIC PHASE",
                                        hyphens};
  const auto at = std::search(expected.begin(), expected.end(), banner.begin(), banner.end());
  ASSERT_NE(at, expected.end());
  expected.erase(at, at + static_cast<std::ptrdiff_t>(banner.size()));
  EXPECT_EQ(listings["brovenix32"], expected);
}

// The older build's spin-density map of a flipping-ratio job is the map of
// its phase: the file the run writes (Fou 4) holds the same bytes as the map
// that the routine computes directly from the same cell, group and p-orbital
// atom.
TEST_F(Executable_Run, OlderBuildSpinDensityMapIsThatOfThePhase) {
  const std::filesystem::path example = std::filesystem::path(MORVELAN_EXAMPLES_DIR) / "fe-flip";
  std::string pcr = Read_File((example / "fe_flip.pcr").string());
  const std::string mpol = "Fe3  MPOL  0   0  0.00000 0.00000 0.00000 0.35000 0.020833  4   0\n"
                           "              0.00    0.00    0.00    0.00    0.00\n"
                           "   1.50000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
                           "     11.00    21.00     0.00     0.00     0.00     0.00     0.00\n";
  const std::string dipo = "Fe3  DIPO  0   0  0.10000 0.20000 0.30000 0.35000 0.020833  4   0\n"
                           "              0.00    0.00    0.00    0.00    0.00\n"
                           "   1.50000  0.80000  0.30000 20.00000  0.50000 10.00000  3.00000\n"
                           "      0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
  const size_t at = pcr.find(mpol);
  ASSERT_NE(at, std::string::npos);
  pcr.replace(at, mpol.size(), dipo);
  // The exponents and the local frame (no rotation) after the orbital lines.
  const std::string last = "      0.00     0.00     0.00     0.00     0.00     0.00     0.00\n";
  const size_t end = pcr.find(last, at + dipo.size());
  ASSERT_NE(end, std::string::npos);
  pcr.insert(end + last.size(), "  2 2 0 0 0 0\n  0.0 0 0 1\n");
  pcr.replace(pcr.find("     2    !Number of refined parameters"), 9, "     0    ");
  const size_t head = pcr.find("!Ipr");
  pcr.replace(pcr.find('\n', head) + 1 + 56, 4, "   4");
  Write_File("fe_flip.pcr", pcr);
  Write_File("fe_flip.int", Read_File((example / "fe_flip.int").string()));
  ASSERT_EQ(Run_Brovenix({"fe_flip"}, Executable32), 0) << Read_File("out.txt");
  const std::string written = Read_File("fe_flip_dens_1.bin");
  ASSERT_GT(written.size(), 32u * 32u * 32u * 4u);
  std::filesystem::rename("fe_flip_dens_1.bin", "run.bin");

  density_test::reset_stores();
  JOB_NAMES.CODFIL = rt::fit("fe_flip", Name_Length);
  density_test::set_phase(1, 2.8665f, 2.8665f, 2.8665f, "I m -3 m");
  PHASE_SETTINGS.Nat(1) = 1;
  density_test::set_atom(1, "Fe3", "DIPO", {0.1f, 0.2f, 0.3f}, 0.020833f, {1.5f, 0.8f, 0.3f, 20.0f, 0.5f, 10.0f, 3.0f},
                         {2, 2, 0, 0, 0, 0});
  MAG_DENSITY_MAP(1, 0, 1);
  // The grid is the file's last record (32 x 32 x 32 reals between its two
  // 4-byte markers); the cell record before it may differ in the last bits of
  // its metric, which the engine sets up from the refined cell.
  const size_t grid = 32u * 32u * 32u * 4u + 8u;
  const std::string direct = Read_File("fe_flip_dens_1.bin");
  ASSERT_EQ(direct.size(), written.size());
  EXPECT_TRUE(direct.substr(direct.size() - grid) == written.substr(written.size() - grid))
      << "the run's grid differs from the phase's map";
  // The p orbital put density on the grid.
  std::vector<float> values(32u * 32u * 32u);
  std::memcpy(values.data(), written.data() + written.size() - grid + 4, values.size() * sizeof(float));
  EXPECT_GT(*std::max_element(values.begin(), values.end()), 0.0f);
  density_test::reset_stores();
}

// Both builds place their threads nowhere of their own: the run time's
// default (free threads) unless the user places them, which is taken as
// given. A waiting thread spins GOMP_SPINCOUNT=3000 pauses and then sleeps,
// unless the user chose how threads wait (OMP_WAIT_POLICY or GOMP_SPINCOUNT);
// the rest of the environment reaches the run unchanged (the parallel run
// time shows its settings on the error output when asked).
TEST_F(Executable_Run, ThreadsArePlacedOnlyByTheUserAndSleepSoonWhenTheyWait) {
  const char* names[] = {"OMP_PROC_BIND", "OMP_PLACES", "GOMP_CPU_AFFINITY", "OMP_DISPLAY_ENV", "OMP_WAIT_POLICY",
                         "GOMP_SPINCOUNT"};
  std::map<std::string, std::string> kept;
  for (const char* name : names)
    if (const char* v = std::getenv(name)) kept[name] = v;
  for (const char* name : names) unsetenv(name);
  setenv("OMP_DISPLAY_ENV", "verbose", 1);
  for (const auto& program : {Executable, Executable32}) {
    SCOPED_TRACE(program.string());
    EXPECT_EQ(Run_Brovenix({"nojob"}, program), 1);
    const std::string shown = Read_File("err.txt");
    EXPECT_NE(shown.find("OMP_PROC_BIND = 'FALSE'"), std::string::npos) << shown;
    EXPECT_NE(shown.find("OMP_PLACES = ''"), std::string::npos) << shown;
    EXPECT_NE(shown.find("GOMP_SPINCOUNT = '3000'"), std::string::npos) << shown;
    EXPECT_NE(Read_File("out.txt").find(" => Error opening file: nojob.pcr Unit: 1\n"), std::string::npos);
  }
  // The place a user gives must be one of the processors this test may run
  // on (under taskset or a cgroup the run time refuses any other).
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &mine)) ++first;
  ASSERT_LT(first, CPU_SETSIZE);
  const std::string place = "{" + std::to_string(first) + "}";
  const std::string place_shown = "OMP_PLACES = '" + place + "'";
  struct Given {
    const char* name;
    const char* value;
    const char* shown;
  };
  for (const Given& g : {Given{"OMP_PROC_BIND", "true", "OMP_PROC_BIND = 'TRUE'"},
                         Given{"OMP_PLACES", place.c_str(), place_shown.c_str()},
                         Given{"OMP_WAIT_POLICY", "active", "OMP_WAIT_POLICY = 'ACTIVE'"},
                         Given{"GOMP_SPINCOUNT", "123", "GOMP_SPINCOUNT = '123'"}}) {
    SCOPED_TRACE(g.name);
    setenv(g.name, g.value, 1);
    EXPECT_EQ(Run_Brovenix({"nojob"}), 1);
    const std::string shown = Read_File("err.txt");
    EXPECT_NE(shown.find(g.shown), std::string::npos) << shown;
    const bool waits_given = std::string(g.name) == "OMP_WAIT_POLICY" || std::string(g.name) == "GOMP_SPINCOUNT";
    if (waits_given) {
      EXPECT_EQ(shown.find("GOMP_SPINCOUNT = '3000'"), std::string::npos) << shown;
    }
    unsetenv(g.name);
  }
  for (const char* name : names) unsetenv(name);
  for (const auto& [name, value] : kept) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace
}  // namespace brovenix
