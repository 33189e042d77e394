// Built without X support: SDL reaches no X server through this program's
// handlers, so there is no report to take.
#include "frontends/window/x_errors.h"

namespace obelisk {
namespace window {

void TolerateMessagesToClosedWindows() {}

}  // namespace window
}  // namespace obelisk
