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
    std::vector<std::string> args = zep::arguments(argc, argv);
    std::vector<char*> argv_utf8;
    argv_utf8.reserve(args.size() + 1);
    for (auto& arg : args) {
        argv_utf8.push_back(arg.data());
    }
    argv_utf8.push_back(nullptr);
    zep::Console con(0, 1, 2);
    int status = zep::ZEP_main(static_cast<int>(args.size()), argv_utf8.data(), con);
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
