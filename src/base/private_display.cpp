#include "base/private_display.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace platform {
namespace {

// A busy machine's Xvfb is ready well within this.
constexpr int kStartBoundMs = 10000;
// The server's end after its SIGTERM: it goes at once; one that does not is killed.
constexpr int kEndBoundMs = 2000;
// The descriptor on which the server writes its display number once it takes clients.
constexpr int kReadyDescriptor = 3;

// This process's server, and the folder of the cookie that admits its clients.
struct PrivateServer {
    pid_t owner = -1; // the process the server is for, not a child of it
    pid_t pid = -1;
    std::string folder;
    std::string cookie_file;
};

PrivateServer& private_server() {
    static PrivateServer server;
    return server;
}

void end_private_server() {
    PrivateServer& server = private_server();
    if (server.owner != getpid())
        return;
    if (server.pid > 0) {
        // Its end is awaited on a descriptor that tells of it at once.
        const int ends = static_cast<int>(syscall(SYS_pidfd_open, server.pid, 0));
        kill(server.pid, SIGTERM);
        if (ends >= 0) {
            pollfd ended{ends, POLLIN, 0};
            while (poll(&ended, 1, kEndBoundMs) < 0 && errno == EINTR) {
            }
            close(ends);
        }
        const timespec step{0, 1'000'000};
        for (int waited = 0; waited < kEndBoundMs && server.pid > 0; ++waited) {
            if (waitpid(server.pid, nullptr, WNOHANG) != 0)
                server.pid = -1;
            else
                nanosleep(&step, nullptr);
        }
        if (server.pid > 0) {
            kill(server.pid, SIGKILL);
            waitpid(server.pid, nullptr, 0);
            server.pid = -1;
        }
    }
    if (!server.cookie_file.empty())
        g_unlink(server.cookie_file.c_str());
    if (!server.folder.empty())
        g_rmdir(server.folder.c_str());
}

// The same paths for a signal handler, which may touch nothing that allocates.
char signalled_cookie_file[PATH_MAX];
char signalled_folder[PATH_MAX];

// Ended by a signal, the process removes the cookie's folder first; the server goes with the
// process (see start_private_server).
void remove_cookie_and_end(int signal) {
    unlink(signalled_cookie_file);
    rmdir(signalled_folder);
    ::signal(signal, SIG_DFL);
    raise(signal);
}

void remove_cookie_on_signals(const PrivateServer& server) {
    if (server.cookie_file.size() >= PATH_MAX || server.folder.size() >= PATH_MAX)
        return;
    std::strcpy(signalled_cookie_file, server.cookie_file.c_str());
    std::strcpy(signalled_folder, server.folder.c_str());
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // A signal that the caller had this process ignore stays ignored.
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
            struct sigaction handler {};
            handler.sa_handler = remove_cookie_and_end;
            sigemptyset(&handler.sa_mask);
            handler.sa_flags = SA_RESETHAND;
            sigaction(signal, &handler, nullptr);
        }
    }
}

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "cannot start a private Xvfb: " << what << '\n';
    std::exit(1);
}

// One field of an X authority entry: its length in two bytes, high byte first, then its bytes.
void append_field(std::string& entry, const std::string& field) {
    entry += static_cast<char>((field.size() >> 8) & 0xFF);
    entry += static_cast<char>(field.size() & 0xFF);
    entry += field;
}

// An X authority file of one random cookie, for any address and display: the server reads the
// cookie from it, and the clients of this process find it there for whatever display the server
// picks.
std::string write_cookie_file(const std::string& folder) {
    std::string cookie(16, '\0');
    for (std::size_t got = 0; got < cookie.size();) {
        ssize_t n = getrandom(cookie.data() + got, cookie.size() - got, 0);
        if (n < 0 && errno != EINTR)
            fail(std::string("no random cookie: ") + std::strerror(errno));
        if (n > 0)
            got += static_cast<std::size_t>(n);
    }
    std::string entry = "\xFF\xFF"; // FamilyWild
    append_field(entry, "");        // any address
    append_field(entry, "");        // any display
    append_field(entry, "MIT-MAGIC-COOKIE-1");
    append_field(entry, cookie);
    std::string file = folder + "/Xauthority";
    int fd = g_open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        fail(file + ": " + std::strerror(errno));
    bool written = write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
    close(fd);
    if (!written)
        fail(file + ": cannot be written");
    return file;
}

// Reads the display number the server writes once it takes clients; empty when it ended or did
// not say within the bound.
std::string read_display_number(int fd) {
    std::string number;
    const gint64 deadline = g_get_monotonic_time() + kStartBoundMs * G_TIME_SPAN_MILLISECOND;
    while (number.empty() || number.back() != '\n') {
        const gint64 left = (deadline - g_get_monotonic_time()) / G_TIME_SPAN_MILLISECOND;
        if (left <= 0)
            return {};
        pollfd ready{fd, POLLIN, 0};
        int polled = poll(&ready, 1, static_cast<int>(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return {};
        char chunk[16];
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        number.append(chunk, static_cast<std::size_t>(n));
    }
    number.pop_back();
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return {};
    return number;
}

void start_private_server() {
    PrivateServer& server = private_server();
    server.owner = getpid();
    std::atexit(end_private_server);
    g_autoptr(GError) error = nullptr;
    g_autofree char* folder = g_dir_make_tmp("zelvane-display-XXXXXX", &error);
    if (!folder)
        fail(error->message);
    server.folder = folder;
    server.cookie_file = write_cookie_file(server.folder);
    remove_cookie_on_signals(server);

    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0)
        fail(std::string("pipe: ") + std::strerror(errno));
    // Made before the fork: the child only calls what is safe there.
    const std::string descriptor = std::to_string(kReadyDescriptor);
    const char* const args[] = {"Xvfb",
                                "-displayfd",
                                descriptor.c_str(),
                                "-auth",
                                server.cookie_file.c_str(),
                                "-nolisten",
                                "tcp",
                                "-extension",
                                "GLX",
                                "-screen",
                                "0",
                                "1280x1024x24",
                                nullptr};
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        fail(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        // The server goes when this process does, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(127);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        if (ready[1] == kReadyDescriptor)
            fcntl(kReadyDescriptor, F_SETFD, 0);
        else
            dup2(ready[1], kReadyDescriptor);
        close_range(kReadyDescriptor + 1, ~0U, 0);
        execvp(args[0], const_cast<char* const*>(args));
        _exit(127);
    }
    server.pid = pid;
    close(ready[1]);
    std::string number = read_display_number(ready[0]);
    close(ready[0]);
    if (number.empty()) {
        const bool ended = waitpid(pid, nullptr, WNOHANG) == pid;
        if (ended)
            server.pid = -1;
        fail(ended ? "Xvfb ended at once (is it installed?)" : "Xvfb did not get ready");
    }
    g_setenv("DISPLAY", (":" + number).c_str(), TRUE);
    g_setenv("XAUTHORITY", server.cookie_file.c_str(), TRUE);
}

} // namespace

int private_display_process() {
    const PrivateServer& server = private_server();
    return server.owner == getpid() ? server.pid : -1;
}

void use_private_display_if_none() {
    g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
    g_setenv("NO_AT_BRIDGE", "1", FALSE);
    // Without a session bus GLib would start one on this display, and its accessibility bus,
    // whose socket lies in our temporary folder, would outlive the folder: later sandboxed web
    // processes on that display then fail to mount it.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", FALSE);
    if (g_getenv("DISPLAY") || g_getenv("WAYLAND_DISPLAY"))
        return;
    start_private_server();
}

} // namespace platform
