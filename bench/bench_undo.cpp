// Undoing an install log of 10,000 file items (from the last to the first, each item freed once it is
// undone), against deleting the same files with a plain loop of unlink calls. Goal: at most 1.3x.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "uninstaller/base/register.h"
#include "uninstaller/model/installactions.h"
#include "uninstaller/model/register.h"

namespace {

constexpr int kItems = 10000;

struct Tree {
  Tree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zt-bench-undo-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside the string's own buffer, so pattern then holds the name
    // of the new folder.
    folder = mkdtemp(pattern.data()) ? pattern : std::string();
    for (int i = 0; i < kItems; ++i) files.push_back(folder + "/file" + std::to_string(i) + ".dat");
  }
  ~Tree() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  // Both benchmarks remove the files they time, so this has to run again before each round. The
  // files are empty, which keeps the cost to removing names rather than freeing data.
  void Make() const {
    for (const std::string& f : files) close(open(f.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644));
  }
  std::string folder;
  std::vector<std::string> files;
};

// The first call registers the classes, before any undo item is created, and builds the list of
// paths. Later calls return the same tree, so both benchmarks work on the same names.
const Tree& Files() {
  static Tree* tree = [] {
    xu::RegisterUninstallerBaseClasses();
    xu::RegisterInstallModelClasses();
    return new Tree();  // lives for the whole run
  }();
  return *tree;
}

void BM_UndoFileItems(benchmark::State& state) {
  const Tree& tree = Files();
  for (auto _ : state) {
    // Creating the files and the log of items is preparation, so the clock stands still until the
    // log is complete.
    state.PauseTiming();
    tree.Make();
    auto root = rtl::MakeOwned<xu::TXUndo>();
    for (const std::string& f : tree.files) {
      auto* item = rtl::New<xu::TXUIDelFileItem>();
      item->SetFileName(rtl::Utf8ToString(f));
      root->Items()->Add(item);
    }
    state.ResumeTiming();
    xu::TXUIObjectList& items = *root->Items();
    // Going from the end, Delete(i) takes the last entry, so nothing moves and the lower indices
    // stay valid. An item whose Perform returns false stays in the list, and the count check after
    // the loop reports it.
    for (int i = items.Count() - 1; i >= 0; --i) {
      rtl::Owned<xu::TXUICustomItem> undo;
      xu::TXUICustomItem* item = items.GetItem(i);
      item->SetSaveUndo(false);
      if (item->Perform(&undo)) items.Delete(i);
    }
    if (items.Count() != 0) state.SkipWithError("an item was not undone");
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_UndoFileItems)->Unit(benchmark::kMillisecond);

void BM_PlainUnlinkLoop(benchmark::State& state) {
  const Tree& tree = Files();
  for (auto _ : state) {
    state.PauseTiming();
    tree.Make();
    state.ResumeTiming();
    // Reverse order matches the undo loop: file9999.dat goes first and file0.dat last.
    for (auto it = tree.files.rbegin(); it != tree.files.rend(); ++it) unlink(it->c_str());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_PlainUnlinkLoop)->Unit(benchmark::kMillisecond);

}  // namespace
