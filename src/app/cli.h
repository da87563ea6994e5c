// The command line of the skyhoop program.
#pragma once

namespace sky::app {
int Main(int argc, char** argv);
}
