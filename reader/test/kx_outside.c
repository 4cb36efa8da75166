/* A program of the user's own, built outside the set's folders, that loads
 * the code reader library by its path and reads one code: it prints the
 * connect and read results and the message (UTF-16 narrowed to ASCII).
 *
 *   kx_outside LIBRARY-PATH */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>

typedef int (*ConnectFn)(void);
typedef int (*ReadFn)(uint32_t, uint16_t*, uint16_t*, uint16_t*, uint16_t*, uint16_t*, int (*)(void));

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: kx_outside LIBRARY-PATH\n");
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "kx_outside: %s\n", dlerror());
    return 3;
  }
  ConnectFn connect = (ConnectFn)dlsym(library, "KXConnect");
  ConnectFn disconnect = (ConnectFn)dlsym(library, "KXDisconnect");
  ReadFn read = (ReadFn)dlsym(library, "KXWaitForDecode");
  if (!connect || !disconnect || !read) return 4;
  static uint16_t message[8192];
  uint16_t code = 0, aim = 0, modifier = 0, length = 0;
  const int connected = connect();
  const int result = read(2000, message, &code, &aim, &modifier, &length, NULL);
  printf("connect %d read %d message ", connected, result);
  for (int i = 0; i < 8192 && message[i]; ++i) putchar(message[i] < 128 ? (char)message[i] : '?');
  printf("\n");
  disconnect();
  return 0;
}
