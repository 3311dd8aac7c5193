// Reference for key-to-screen latency: the least a terminal program can do,
// read a key in raw mode and write one character back.
#include <termios.h>
#include <unistd.h>

int main() {
  termios saved{}, raw{};
  tcgetattr(0, &saved);
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);
  char c;
  while (read(0, &c, 1) == 1 && c != 'q') {
    char out = c == '*' ? '#' : '*';
    (void)!write(1, &out, 1);
  }
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}
