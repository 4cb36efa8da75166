/* A C program inside a terminal that uses the code reader library as a
 * reader program does: it connects, tries one read and reports both results
 * into a file, then holds the connection until it is killed ("hold") or
 * disconnects and ends with the disconnect's result ("once").
 *
 *   kx_probe hold|once REPORT-FILE */
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "kxdecodece.h"

static int Report(const char* path, int connected, int read) {
  char temporary[4096];
  if (snprintf(temporary, sizeof temporary, "%s.part", path) >= (int)sizeof temporary) return 0;
  FILE* f = fopen(temporary, "w");
  if (!f) return 0;
  fprintf(f, "connect %d read %d\n", connected, read);
  if (fclose(f) != 0) return 0;
  return rename(temporary, path) == 0;
}

int main(int argc, char** argv) {
  if (argc != 3 || (strcmp(argv[1], "hold") != 0 && strcmp(argv[1], "once") != 0)) {
    fprintf(stderr, "usage: kx_probe hold|once REPORT-FILE\n");
    return 2;
  }
  const int connected = KXConnect();
  char16_t message[KX_MESSAGE_BUFFER_CHARS];
  char16_t code = 0, aim = 0, modifier = 0;
  uint16_t length = 0;
  const int read = KXWaitForDecode(0, message, &code, &aim, &modifier, &length, NULL);
  if (!Report(argv[2], connected, read)) return 3;
  if (strcmp(argv[1], "hold") == 0) {
    for (;;) pause();
  }
  return KXDisconnect();
}
