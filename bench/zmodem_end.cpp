// zmodem_end FOLDER COMMAND [ARGS...]: one end of a ZMODEM transfer over a
// terminal's COM1. Run inside the terminal (termsim run DIR -- zmodem_end ...):
// it opens COM1 as a program of the set would, so that the cable sees the
// port open (DTR and RTS up), then runs COMMAND (sz or rz) in FOLDER with the
// port's tty as its standard input and output (its errors go nowhere), and
// exits with its status.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ce/file.h"
#include "ce/handle.h"
#include "ce/serial.h"
#include "ce/terminal.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zmodem_end FOLDER COMMAND [ARGS...]\n");
    return 2;
  }
  ce::UniqueHandle port(ce::CreateFile(u"COM1:", ce::GENERIC_READ | ce::GENERIC_WRITE, 0, ce::OPEN_EXISTING, 0));
  if (!port) {
    std::fprintf(stderr, "zmodem_end: COM1 cannot be opened\n");
    return 1;
  }
  ce::EscapeCommFunction(port.get(), ce::SETDTR);
  ce::EscapeCommFunction(port.get(), ce::SETRTS);
  const std::string tty = ce::Terminal::Current().Conf().Get("com1", "");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0 || ::chdir(argv[1]) != 0) ::_exit(126);
    ::dup2(fd, 0);
    ::dup2(fd, 1);
    ::close(fd);
    // Their progress lines would land in the middle of the caller's table.
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) ::dup2(quiet, 2);
    std::vector<char*> args(argv + 2, argv + argc);
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
