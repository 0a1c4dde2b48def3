// Runs a check as a user whom permission bits bind, so that the cases about
// them hold when the tests run as root too: under root in a child process that
// drops to the unprivileged user "nobody", otherwise in this process. POSIX only.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <type_traits>

namespace fio_test {

constexpr uid_t kNobodyId = 65534;

// The user whom RunUnprivileged runs its check as.
inline uid_t UnprivilegedUser() { return geteuid() == 0 ? kNobodyId : geteuid(); }

// check() -> Result, a plain value that the child hands back through a pipe;
// nullopt when the child could not drop its privileges or ended otherwise.
template <class Result, class Check>
std::optional<Result> RunUnprivileged(Check check) {
  static_assert(std::is_trivially_copyable_v<Result>);
  if (geteuid() != 0) return check();
  int channel[2];
  if (pipe(channel) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    if (setgroups(0, nullptr) != 0 || setgid(kNobodyId) != 0 || setuid(kNobodyId) != 0) _exit(2);
    const Result result = check();
    // _exit: the child runs no destructor or handler of the test's process.
    _exit(write(channel[1], &result, sizeof result) == sizeof result ? 0 : 3);
  }
  close(channel[1]);
  Result result{};
  ssize_t received = 0;
  if (child > 0) {
    for (ssize_t n; received < static_cast<ssize_t>(sizeof result); received += n) {
      n = read(channel[0], reinterpret_cast<char*>(&result) + received, sizeof result - received);
      if (n <= 0) break;
    }
  }
  close(channel[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  if (received != static_cast<ssize_t>(sizeof result)) return std::nullopt;
  return result;
}

}  // namespace fio_test
