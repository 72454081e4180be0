#include "AppModules.h"

int main(int argc, char *argv[])
{
    return tavel::app::run(argc, argv);
}
