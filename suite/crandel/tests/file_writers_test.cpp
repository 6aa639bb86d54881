// Every command of the program that writes a whole file (the settings, the
// stability limits, a diffusivity series, the program-and-info file): the
// file it writes reads back; a folder that is not there is named in the
// failure and leaves no file; a write that fails part way leaves the file
// that was there as it was and no temporary beside it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "suite/common/messages.h"
#include "suite/crandel/control/crandel_settings.h"
#include "suite/crandel/control/stab_limits.h"
#include "suite/crandel/measurement/diffusivity.h"
#include "suite/crandel/measurement/program_info.h"
#include "suite/crandel/tests/bench.h"

namespace crandel {
namespace {

namespace fs = std::filesystem;

std::string text_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Files written while the process may write no more than `bytes` to a file
// (a full disk, a quota): a write past it fails instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit r = saved_;
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

struct Writer {
  const char* name;
  // Writes the file; the failure's message (a box, a queued message or
  // the returned text) in `said`.
  std::function<bool(const std::string& path, std::string& said)> write;
  // Reads the file back and writes it again to `again`.
  std::function<void(const std::string& path, const std::string& again)> reread;
};

TEST(Crandel_Files, EveryWriterReadsBackNamesItsFailureAndLeavesNoHalfFile) {
  CrandelBench bench;
  ApplyCellDefaults();
  auto series = std::make_unique<DiffusSeries_Type>();
  series->N = 400;
  for (int k = 1; k <= series->N; ++k) {
    series->time[static_cast<size_t>(k)] = k * 0.25;
    series->value[static_cast<size_t>(k)] = 300 + 0.01 * k;
  }
  auto boxed = [&bench](bool ok, std::string& said) {
    if (!bench.Prompter.Messages().empty()) said = bench.Prompter.Messages().back();
    return ok;
  };
  auto queued = [](bool ok, std::string& said) {
    if (!morvelan::PendingMessages().empty()) said = morvelan::PendingMessages().back();
    return ok;
  };
  const Writer writers[] = {
      {"SaveOptions", [&](const std::string& p, std::string& said) { return boxed(SaveOptions(p), said); },
       [&](const std::string& p, const std::string& again) {
         LoadOptions(p);
         ASSERT_TRUE(SaveOptions(again));
       }},
      {"SaveStabLimits", [&](const std::string& p, std::string& said) { return boxed(SaveStabLimits(p), said); },
       [&](const std::string& p, const std::string& again) {
         LoadStabLimits(p);
         ASSERT_TRUE(SaveStabLimits(again));
       }},
      {"WriteDiffusFile",
       [&](const std::string& p, std::string& said) {
         return queued(WriteDiffusFile(p, *series, 7, 300, "05.03.2024 14:07:00"), said);
       },
       [&](const std::string& p, const std::string& again) {
         auto back = std::make_unique<DiffusSeries_Type>();
         ASSERT_TRUE(ReadDiffusFile(p, *back));
         ASSERT_EQ(back->N, series->N);
         ASSERT_TRUE(WriteDiffusFile(again, *back, 7, 300, "05.03.2024 14:07:00"));
       }},
      {"WriteProgramInfo",
       [&](const std::string& p, std::string& said) { return WriteProgramInfo(p, true, said); },
       [&](const std::string& p, const std::string& again) {
         ASSERT_TRUE(OpenInfoFile(p, 0));
         std::string failure;
         ASSERT_TRUE(WriteProgramInfo(again, true, failure)) << failure;
       }},
  };
  const fs::path dir = bench.Root / "data";
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    const std::string ext = std::string(w.name) == "WriteProgramInfo" ? ".sebinf" : ".ini";
    const fs::path good = dir / (std::string("first") + ext), again = dir / (std::string("again") + ext);
    // Written, read back and written again: the same file.
    std::string said;
    ASSERT_TRUE(w.write(good.string(), said)) << said;
    w.reread(good.string(), again.string());
    EXPECT_TRUE(text_of(again) == text_of(good)) << "read back and written again, the file differs";
    EXPECT_GT(text_of(good).size(), 64u);
    // A folder that is not there: named, nothing written.
    const std::vector<std::string> before = names_in(dir);
    const fs::path missing = dir / "no such folder" / (std::string("out") + ext);
    morvelan::ClearMessages();
    bench.Prompter.calls.clear();
    said.clear();
    EXPECT_FALSE(w.write(missing.string(), said));
    EXPECT_NE(said.find(missing.string()), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    // Cut off part way: the file there before is kept, no temporary is left.
    const std::string kept = text_of(good);
    morvelan::ClearMessages();
    bench.Prompter.calls.clear();
    said.clear();
    bool ok = true;
    {
      FileSizeLimit limit(64);
      ok = w.write(good.string(), said);
    }
    EXPECT_FALSE(ok);
    EXPECT_NE(said.find(good.string()), std::string::npos) << said;
    EXPECT_TRUE(text_of(good) == kept) << "the file was changed";
    EXPECT_EQ(names_in(dir), before);
    fs::remove(good);
    fs::remove(again);
    morvelan::ClearMessages();
    bench.Prompter.calls.clear();
  }
}

}  // namespace
}  // namespace crandel
