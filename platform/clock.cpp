// The event queue behind the small PC's virtual clock.
#include "platform/clock.h"

#include <algorithm>

namespace obelisk {

EventQueue::Id EventQueue::Schedule(Ticks at, Callback callback) {
  const Id id = next_id_++;
  events_.push_back(Event{at, id, std::move(callback)});
  return id;
}

void EventQueue::Cancel(Id id) {
  auto it = std::find_if(events_.begin(), events_.end(), [id](const Event& e) { return e.id == id; });
  if (it != events_.end()) events_.erase(it);
}

std::optional<Ticks> EventQueue::NextTime() const {
  if (events_.empty()) return std::nullopt;
  Ticks next = events_.front().at;
  for (const Event& e : events_) next = std::min(next, e.at);
  return next;
}

bool EventQueue::PopDue(Ticks limit, Ticks& at, Callback& callback) {
  // Ids grow with scheduling order, so the smallest (time, id) pair is the
  // event that fires first, ties broken by the order of scheduling.
  auto best = events_.end();
  for (auto it = events_.begin(); it != events_.end(); ++it) {
    if (it->at > limit) continue;
    if (best == events_.end() || it->at < best->at || (it->at == best->at && it->id < best->id)) best = it;
  }
  if (best == events_.end()) return false;
  at = best->at;
  callback = std::move(best->callback);
  events_.erase(best);
  return true;
}

}  // namespace obelisk
