// Stands between the editor and one host file as a failing disk, a busy
// writer or a security module would: every open or read of the file (the
// fanotify permission event given to open()) waits for this gate, which
// lets a number of them through and then refuses each further one (EPERM),
// or first makes the file longer and lets the rest through. Built on
// fanotify's permission events, which need CAP_SYS_ADMIN.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

class FileGate {
public:
    enum class Then { Refuse, Grow };

    // An empty string when the gate stands, else why the host cannot gate.
    std::string open(const std::string& path, uint64_t events) {
        target = path;
        fan = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_LARGEFILE);
        if (fan < 0) return std::string("fanotify_init: ") + std::strerror(errno);
        if (fanotify_mark(fan, FAN_MARK_ADD, events, AT_FDCWD, path.c_str()) != 0)
            return std::string("fanotify_mark: ") + std::strerror(errno);
        if (pipe2(stop, O_CLOEXEC) != 0) return std::string("pipe2: ") + std::strerror(errno);
        listener = std::thread([this] { listen(); });
        return "";
    }
    // From now on `reads` more reads pass; then `then` happens.
    void allow(unsigned reads, Then afterwards, std::string growth = "") {
        then = afterwards;
        extra = std::move(growth);
        seen = 0;
        allowed = reads;
    }
    unsigned readsSeen() const { return seen; }
    // Every read passes again, unwatched.
    void close() {
        if (listener.joinable()) {
            char c = 0;
            (void)!write(stop[1], &c, 1);
            listener.join();
        }
        for (int* fd : {&fan, &stop[0], &stop[1]})
            if (*fd >= 0) ::close(*fd), *fd = -1;
    }
    ~FileGate() { close(); }

private:
    uint32_t answer() {
        if (++seen <= allowed) return FAN_ALLOW;
        if (then == Then::Refuse) return FAN_DENY;
        if (!extra.empty()) {
            std::ofstream out(target, std::ios::binary | std::ios::app);
            out << extra;
            extra.clear();
        }
        return FAN_ALLOW;
    }
    void listen() {
        pollfd fds[2] = {{fan, POLLIN, 0}, {stop[0], POLLIN, 0}};
        alignas(fanotify_event_metadata) char buffer[4096];
        while (poll(fds, 2, -1) >= 0 || errno == EINTR) {
            if (fds[1].revents != 0) return;
            ssize_t n = read(fan, buffer, sizeof buffer);
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (; n > 0 && FAN_EVENT_OK(event, n); event = FAN_EVENT_NEXT(event, n)) {
                if (event->fd < 0) continue;
                fanotify_response response{event->fd, answer()};
                (void)!write(fan, &response, sizeof response);
                ::close(event->fd);
            }
        }
    }

    std::string target;
    int fan = -1;
    int stop[2] = {-1, -1};
    std::thread listener;
    std::atomic<unsigned> seen{0};
    std::atomic<unsigned> allowed{UINT_MAX};
    std::atomic<Then> then{Then::Refuse};
    std::string extra;
};
