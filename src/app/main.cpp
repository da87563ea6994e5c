// The skyhoop program: parse the command line, then play, check or edit.
#include "app/cli.h"

int main(int argc, char** argv) { return sky::app::Main(argc, argv); }
