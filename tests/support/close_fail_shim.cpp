// Preloaded into ZEP by the tests: the close of the file whose base name is
// $ZEP_TEST_FAIL_CLOSE reports EIO after closing it, as a network file
// system does when a delayed write fails. ZEP itself reads no environment.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool is_the_named_file(int fd) {
    const char* name = std::getenv("ZEP_TEST_FAIL_CLOSE");
    if (name == nullptr || fd <= 2) {
        return false;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) {
        return false;
    }
    target[n] = '\0';
    const char* base = std::strrchr(target, '/');
    return base != nullptr && std::strcmp(base + 1, name) == 0;
}

}  // namespace

extern "C" int close(int fd) {
    using Close = int (*)(int);
    static const Close real = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "close"));
    const bool fail = is_the_named_file(fd);
    const int result = real(fd);
    if (fail && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}
