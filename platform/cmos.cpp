// The real-time clock: the boot time of day carried on by virtual time.
#include "platform/cmos.h"

#include "platform/machine.h"

namespace obelisk {

namespace {
constexpr std::uint16_t kIndexPort = 0x70, kDataPort = 0x71;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

std::uint8_t Bcd(int value) { return static_cast<std::uint8_t>((value / 10 % 10) << 4 | value % 10); }
}  // namespace

Cmos::Cmos(Machine& machine, CivilTime boot) : machine_(machine), boot_(boot) {
  // Bit 7 of the index masks the NMI; the clock decodes 7 bits.
  machine_.ports().Register(kIndexPort, nullptr, [this](std::uint8_t v) { index_ = v & 0x7F; });
  // Writes are ignored: the small PC never sets the clock it was given.
  machine_.ports().Register(kDataPort, [this] { return ReadRegister(index_); }, nullptr);
}

CivilTime Cmos::Now() const {
  const std::int64_t boot_seconds =
      DaysFromCivil(boot_.year, static_cast<unsigned>(boot_.month), static_cast<unsigned>(boot_.day)) * 86400 +
      boot_.hour * 3600 + boot_.minute * 60 + boot_.second;
  const std::int64_t seconds = boot_seconds + static_cast<std::int64_t>(machine_.Now() / kTimerInputHz);
  CivilTime t;
  std::int64_t days = seconds / 86400, rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

// Time and date in BCD, 24-hour mode (status B = 02h), never in an update
// cycle (status A bit 7 clear), battery good (status D bit 7).
std::uint8_t Cmos::ReadRegister(std::uint8_t index) const {
  const CivilTime t = Now();
  switch (index) {
    case 0x00: return Bcd(t.second);
    case 0x02: return Bcd(t.minute);
    case 0x04: return Bcd(t.hour);
    case 0x06: {
      const std::int64_t days = DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
      return static_cast<std::uint8_t>(((days % 7 + 7 + 4) % 7) + 1);  // 1970-01-01 was a Thursday; Sunday = 1
    }
    case 0x07: return Bcd(t.day);
    case 0x08: return Bcd(t.month);
    case 0x09: return Bcd(t.year % 100);
    case 0x0A: return 0x26;
    case 0x0B: return 0x02;
    case 0x0D: return 0x80;
    case 0x32: return Bcd(t.year / 100);
    default: return 0x00;
  }
}

}  // namespace obelisk
