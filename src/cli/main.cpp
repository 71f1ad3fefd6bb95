#include <signal.h>

#include "cli/console.h"
#include "cli/dispatcher.h"

int main(int argc, char** argv) {
    // A file-size limit must show as a failed write and its diagnostic, not
    // kill the program half-way through a chunk.
    ::signal(SIGXFSZ, SIG_IGN);
    zep::Console con(0, 1, 2);
    const int status = zep::ZEP_main(argc, argv, con);
    con.flush();
    return status;
}
