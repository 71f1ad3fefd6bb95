/* The floor that the copy rule allows: one read, one write and one position
 * query per block of at most 32,767 bytes, nothing else. The benchmark holds
 * ZEP against it where the peers' larger requests make them incomparable.
 *
 *   floor split SOURCE PER PREFIX   chunks PREFIX00, PREFIX01, ... each a
 *                                   19-byte header and PER bytes of data
 *   floor join OUT CHUNK...         OUT made of the chunks' data parts
 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { BLOCK = 32767, HEADER = 19 };
static char buffer[BLOCK];

static void die(const char* what) {
    perror(what);
    exit(1);
}

/* Copies `count` bytes, or up to the end of the input when count < 0. */
static long long copy(int in, int out, long long count) {
    long long done = 0;
    while (count < 0 || done < count) {
        size_t want = BLOCK;
        if (count >= 0 && count - done < BLOCK) {
            want = (size_t)(count - done);
        }
        ssize_t got = read(in, buffer, want);
        if (got < 0) {
            die("read");
        }
        if (got == 0) {
            break;
        }
        if (write(out, buffer, (size_t)got) != got) {
            die("write");
        }
        if (lseek(out, 0, SEEK_CUR) < 0) {
            die("lseek");
        }
        done += got;
    }
    return done;
}

int main(int argc, char** argv) {
    if (argc == 5 && strcmp(argv[1], "split") == 0) {
        int in = open(argv[2], O_RDONLY);
        if (in < 0) {
            die(argv[2]);
        }
        long long per = atoll(argv[3]);
        static const char header[HEADER];
        for (int k = 0;; ++k) {
            char name[4096];
            snprintf(name, sizeof name, "%s%02d", argv[4], k);
            int out = open(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (out < 0) {
                die(name);
            }
            if (write(out, header, HEADER) != HEADER) {
                die("write");
            }
            long long got = copy(in, out, per);
            close(out);
            if (got < per) {
                if (got == 0) {
                    unlink(name);
                }
                break;
            }
        }
        close(in);
        return 0;
    }
    if (argc >= 3 && strcmp(argv[1], "join") == 0) {
        int out = open(argv[2], O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (out < 0) {
            die(argv[2]);
        }
        for (int i = 3; i < argc; ++i) {
            int in = open(argv[i], O_RDONLY);
            if (in < 0 || lseek(in, HEADER, SEEK_SET) != HEADER) {
                die(argv[i]);
            }
            copy(in, out, -1);
            close(in);
        }
        close(out);
        return 0;
    }
    fprintf(stderr, "usage: floor split SOURCE PER PREFIX | floor join OUT CHUNK...\n");
    return 2;
}
