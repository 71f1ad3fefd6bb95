/*
 * Runs ZEP_main over the given file system with its three streams on captures, then returns their
 * text. The console sits in an inner block so that it is gone before the output is read.
 */
#include "support/run_in_memory.h"

#include <string_view>

#include "cli/dispatcher.h"
#include "console/console.h"
#include "ops/run.h"
#include "support/capture.h"

namespace zep::test {

MemoryRun run_in_memory(FakeFileSystem& fs, const std::vector<std::string>& args,
                        const std::string& input) {
    Capture in;
    Capture out;
    Capture err;
    in.hold(input);
    int status = 0;
    {
        std::vector<std::string_view> views{"ZEP"};
        views.insert(views.end(), args.begin(), args.end());
        Console con(in.fd(), out.fd(), err.fd());
        const Run run{con, fs};
        status = ZEP_main(views, run);
    }
    // Keeps the low eight bits: -1 becomes 255.
    return {status & 0xff, out.text(), err.text()};
}

}  // namespace zep::test
