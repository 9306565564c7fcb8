// Runs test code as a user whom file permissions bind, since the tests may
// run as root, whom they do not.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// What `body` returns when it finds that permissions do not bind it after all.
inline constexpr int PERMISSIONS_DO_NOT_BIND = 254;

// Runs `body` right here when the tests do not run as root, else in a child
// process that has given root up (becoming nobody). Gives body's result
// (0 … 253), or -1 when it could not run.
inline int unprivileged(const std::function<int()>& body) {
    if (geteuid() != 0) return body();
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(255);
        int result = 255;
        try {
            result = body();
        } catch (...) {
        }
        _exit(result);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}
