// Entry point: the whole run is the start-up's.
#include "shell/main/startup.h"

int main(int argc, char *argv[])
{
    return Startup::run(argc, argv);
}
