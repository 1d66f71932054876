#include "cli/cli.h"
#include "platform/platform.h"

#include <iostream>

int main(int argc, char *argv[])
{
    // The streams carry whole files: no synchronisation with C's stdio, no byte translated.
    std::ios::sync_with_stdio(false);
    platform::prepareStandardStreams();
    return int(run(platform::commandLine(argc, argv), std::cout, std::cerr, std::cin,
                   { platform::standardInputIsTerminal(), platform::standardOutputIsTerminal() }));
}
