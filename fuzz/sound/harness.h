// What both loader fuzz targets share: the input written as an issue file
// into a directory of its own, loaded on two small PCs (a kit that plays
// from the loader's memory and one that keeps its own copies), and the
// loader's promises checked after every load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "sound/loader.h"

namespace obelisk::sound::fuzz {

class LoaderHarness {
 public:
  // Loads the file named `name` on `machine`; gives back whether it
  // loaded, after releasing whatever it loaded.
  using LoadAndFree = std::function<bool(Loader&, Machine& machine, const char* name)>;

  LoaderHarness(std::string name, LoadAndFree load_and_free);
  ~LoaderHarness();
  LoaderHarness(const LoaderHarness&) = delete;
  LoaderHarness& operator=(const LoaderHarness&) = delete;

  // Aborts (which libFuzzer reports with the input) when a load leaves a
  // heap block, an open file or card memory behind, or fails without one of
  // the five codes.
  void Run(const std::uint8_t* data, std::size_t size);

 private:
  struct Board;
  std::string dir_;
  std::string name_;
  LoadAndFree load_and_free_;
  std::unique_ptr<Board> boards_[2];
};

}  // namespace obelisk::sound::fuzz
