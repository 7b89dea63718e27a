// The clock program: Velmora Zentick.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "clock/app/startup.h"

int main(int argc, char** argv) { return zentick::RunZentick(argc, argv); }
