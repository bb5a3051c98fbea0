#pragma once
// Runs a piece of a test as a user without privileges, so that permission
// checks apply (the tests run as root in CI, and root passes them all). The
// piece runs in a forked child and must not touch Qt's GUI; it answers with an
// exit code, 0 for "as expected".

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// The user and group "nobody".
constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

// The child's exit code, or -1 when it could not run or died.
inline int runAsUnprivilegedUser(const std::function<int()>& piece) {
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 ||
             ::setresgid(kUnprivilegedGroup, kUnprivilegedGroup, kUnprivilegedGroup) != 0 ||
             ::setresuid(kUnprivilegedUser, kUnprivilegedUser, kUnprivilegedUser) != 0))
            ::_exit(125);
        ::_exit(piece());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
