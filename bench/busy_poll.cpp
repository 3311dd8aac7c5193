// Reference for idle CPU: waits for a key the way a DOS program does, by
// asking "is a key there?" in a loop that never sleeps.
#include <poll.h>
#include <time.h>

int main() {
  volatile unsigned long polls = 0;
  for (;;) {
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) return 0;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);  // and looks at the clock, as the tick count
    polls = polls + 1;
  }
}
