/*
 * Gives both loader fuzz targets a shared setup. The constructor makes one directory (under
 * /dev/shm when it exists) and two Boards. Each Board is a small PC with its own Loader and a
 * started kit: one with no card, one with a Gravis Ultrasound. Each Board records its heap block
 * count, free heap bytes and free card memory. Run writes the input once, passes it to the
 * load-and-free callback on each board, and aborts when the result and LoadErrorCode disagree or
 * when any recorded figure or the open file count has changed.
 */
#include "fuzz/sound/harness.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace obelisk::sound::fuzz {

struct LoaderHarness::Board {
  // Members are built in declaration order, so machine exists before loader is given it.
  explicit Board(const std::string& dir, CardType card) : machine(Config(dir)), loader(machine) {
    SoundConfig config;
    config.card_type = static_cast<std::uint8_t>(card);
    config.base_port = 0x220;
    config.irq = 5;
    config.dma = 1;
    config.rate_hz = 22050;
    if (machine.kit().StartSoundSystem(config) != 0) {
      std::fprintf(stderr, "fuzz harness: the kit did not start\n");
      std::abort();
    }
    // Taken after StartSoundSystem, so what the kit itself holds is part of the baseline and not
    // counted as left behind.
    heap_blocks = machine.runtime().heap().blocks();
    heap_free = machine.runtime().heap().free_bytes();
    card_free = machine.kit().card_memory_free();
  }

  static MachineConfig Config(const std::string& dir) {
    MachineConfig config;
    config.issue_dir = dir;
    config.boot_time = CivilTime{1995, 6, 1, 12, 0, 0};
    config.audio_device = true;
    return config;
  }

  Machine machine;
  Loader loader;
  std::size_t heap_blocks;
  std::uint32_t heap_free;
  std::uint32_t card_free;
};

namespace {
[[noreturn]] void Broken(const char* promise) {
  std::fprintf(stderr, "fuzz harness: %s\n", promise);
  std::abort();
}
}  // namespace

LoaderHarness::LoaderHarness(std::string name, LoadAndFree load_and_free)
    : name_(std::move(name)), load_and_free_(std::move(load_and_free)) {
  // Every input is written as a file and opened through the small PC's DOS:
  // in memory when the host offers a place, which is many times faster.
  std::error_code ec;
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
  std::string pattern = (base / "obelisk-fuzz-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) Broken("no temporary directory");
  dir_ = pattern;
  boards_[0] = std::make_unique<Board>(dir_, CardType::kNone);
  boards_[1] = std::make_unique<Board>(dir_, CardType::kGravisUltrasound);
}

LoaderHarness::~LoaderHarness() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

void LoaderHarness::Run(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(std::filesystem::path(dir_) / name_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Broken("cannot write the input file");
  }
  for (const std::unique_ptr<Board>& board : boards_) {
    // Cleared first so that a code left by an earlier failed load is not mistaken for one set by
    // this load.
    board->loader.LoadErrorCode = 0;
    const bool loaded = load_and_free_(board->loader, board->machine, name_.c_str());
    const std::uint16_t code = board->loader.LoadErrorCode;
    if (loaded && code != 0) Broken("a load that succeeded set LoadErrorCode");
    if (!loaded && (code < kNoSystemMemory || code > kFileDamaged)) Broken("a failed load without a code");
    Machine& m = board->machine;
    // Both the block count and the free bytes must match, so a leak is caught by either of them.
    if (m.runtime().heap().blocks() != board->heap_blocks || m.runtime().heap().free_bytes() != board->heap_free) {
      Broken("a heap block was left behind");
    }
    if (m.dos().open_files() != 0) Broken("a file was left open");
    if (m.kit().card_memory_free() != board->card_free) Broken("card memory was left behind");
  }
}

}  // namespace obelisk::sound::fuzz
