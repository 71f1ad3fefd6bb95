#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/dispatcher.h"
#include "console/console.h"
#include "platform/names.h"
#include "platform/startup.h"

int main(int argc, char** argv) {
    if (!zep::prepare_process()) {
        return -1;
    }
    const std::vector<std::string> args = zep::arguments(argc, argv);
    const std::vector<std::string_view> views(args.begin(), args.end());
    zep::Console con(0, 1, 2);
    const zep::Run run{con, zep::system_files()};
    int status = zep::ZEP_main(views, run);
    // Like cat and split: output that was lost makes the run a failure,
    // however the operation itself ended; the files are done by now.
    con.flush();
    if (const int error = con.out_error(); error != 0) {
        con.err("\nZEP: write error on standard output: ");
        con.err(std::string_view(std::strerror(error)));
        status = -1;
    }
    return status;
}
