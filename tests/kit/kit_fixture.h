// Shared by the kit tests: a small PC whose kit can start any card, and a
// module made in memory from a few rows of events.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/machine.h"

namespace obelisk::kit_testing {

inline MachineConfig TestConfig(bool audio_device = true) {
  MachineConfig config;
  config.boot_time = CivilTime{2026, 3, 14, 12, 0, 0};
  config.audio_device = audio_device;
  return config;
}

inline SoundConfig CardConfig(CardType card, std::uint16_t rate_hz = 44100) {
  SoundConfig config;
  config.card_type = static_cast<std::uint8_t>(card);
  config.base_port = 0x220;
  config.irq = 5;
  config.dma = 1;
  config.rate_hz = rate_hz;
  return config;
}

// One event of a packed row; absent fields are left out of the bytes.
struct Event {
  std::uint8_t track;
  std::optional<std::uint8_t> note, instrument, volume;
  std::optional<std::pair<std::uint8_t, std::uint8_t>> effect;
};

// A module held in memory the way the loader leaves one: the record, its
// samples and pattern blocks. Built by the test, played by the kit.
class TestModule {
 public:
  TestModule(std::uint16_t tracks, std::uint8_t speed, std::uint8_t tempo) {
    record.song.tracks = tracks;
    record.song.speed = speed;
    record.song.tempo = tempo;
    record.song.amplification = 64;
    record.song.balance.fill(64);
    record.song.song_length = 0;
  }

  // Adds an instrument in the next slot; returns its 1-based number.
  std::uint8_t AddInstrument(std::vector<std::uint8_t> bytes, std::uint8_t volume, std::uint16_t flags = 0x02,
                             std::uint16_t base_rate_hz = 8363) {
    SampleRecord& s = samples_.emplace_back();
    data_.push_back(std::move(bytes));
    s.flags = flags;
    s.volume = volume;
    s.length = static_cast<std::uint32_t>(data_.back().size());
    s.base_rate_hz = base_rate_hz;
    s.period = static_cast<std::uint16_t>(SoundKit::kPeriodClockHz / base_rate_hz);
    s.data = data_.back().data();
    if (flags & SampleRecord::kLooped) s.loop_end = s.length;
    const std::size_t slot = samples_.size() - 1;
    record.instruments[slot] = &s;
    return static_cast<std::uint8_t>(slot + 1);
  }

  // Adds a pattern from rows of events (missing rows are empty) and returns
  // its number.
  std::uint8_t AddPattern(const std::vector<std::vector<Event>>& rows) {
    std::vector<std::uint8_t> block = {0, 0};
    for (std::size_t r = 0; r < 64; ++r) {
      if (r < rows.size()) {
        for (const Event& e : rows[r]) {
          std::uint8_t flag = e.track;
          std::vector<std::uint8_t> tail;
          auto add = [&](std::uint8_t bit, std::initializer_list<std::uint8_t> bytes) {
            flag |= bit;
            tail.insert(tail.end(), bytes);
          };
          if (e.note) add(0x80, {*e.note});
          if (e.instrument) add(0x40, {*e.instrument});
          if (e.volume) add(0x20, {*e.volume});
          if (e.effect) add(0x10, {e.effect->first, e.effect->second});
          block.push_back(flag);
          block.insert(block.end(), tail.begin(), tail.end());
        }
      }
      block.push_back(0);
    }
    block[0] = static_cast<std::uint8_t>(block.size());
    block[1] = static_cast<std::uint8_t>(block.size() >> 8);
    blocks_.push_back(std::move(block));
    const std::size_t slot = blocks_.size() - 1;
    record.patterns[slot] = blocks_.back().data();
    return static_cast<std::uint8_t>(slot);
  }

  void SetOrders(const std::vector<std::uint8_t>& orders) {
    record.song.song_length = static_cast<std::uint16_t>(orders.size());
    for (std::size_t i = 0; i < orders.size(); ++i) record.song.orders[i] = orders[i];
  }

  SampleRecord& sample(std::size_t index) { return samples_[index]; }

  ModuleRecord record{};

 private:
  std::deque<SampleRecord> samples_;
  std::deque<std::vector<std::uint8_t>> data_;
  std::deque<std::vector<std::uint8_t>> blocks_;
};

// A loud square wave, signed 8-bit, `period` samples per cycle.
inline std::vector<std::uint8_t> Square(std::size_t length, std::size_t period = 32) {
  std::vector<std::uint8_t> data(length);
  for (std::size_t i = 0; i < length; ++i) data[i] = (i / (period / 2)) % 2 ? 0x81 : 0x7F;
  return data;
}

// Everything waiting in the kit's ring.
inline std::vector<std::uint8_t> DrainOutput(SoundKit& kit) {
  std::vector<std::uint8_t> out(kit.output().available());
  out.resize(kit.output().Read(out));
  return out;
}

// 140 polls a second, as the timer service makes them (divisor 8522).
inline constexpr Ticks kPollTicks = 8522;

inline void PollFor(Machine& machine, int polls) {
  for (int i = 0; i < polls; ++i) {
    machine.Advance(kPollTicks);
    machine.kit().PollSound();
  }
}

}  // namespace obelisk::kit_testing
