// What the small PC asks of whoever presents it (a front end or a test).
#pragma once

#include <cstddef>

namespace obelisk {

class Machine;

// The small PC calls its host; the host never drives the magazine. Every
// hook runs on the magazine's own thread, inside one of the machine's waits.
class Host {
 public:
  virtual ~Host() = default;

  // At the end of every vertical retrace (70.086 times a virtual second),
  // when the display registers hold what the next frame shows.
  // A front end takes a Frame here when it wants one, and a front end that
  // follows the wall clock sleeps here until the wall clock has caught up
  // with Machine::Now(), collecting host keys meanwhile.
  virtual void OnRetrace(Machine&) {}

  // The program waits for a key and the keyboard buffer is empty. The host
  // may push keys, schedule events or do nothing; the machine then lets
  // time pass up to its next event and asks again while the buffer stays
  // empty.
  virtual void OnKeyWait(Machine&) {}

  // The program emptied the keyboard buffer (the DOS flush) while it held
  // `count` keystrokes that no one had read. A host that typed them ahead
  // may want to say they were lost.
  virtual void OnKeysFlushed(Machine&, std::size_t /*count*/) {}
};

}  // namespace obelisk
