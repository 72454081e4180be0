#include "AppModules.h"

#include "host/Shell.h"

int main(int argc, char *argv[]) {
    return tavel::host::runApplication(argc, argv, tavel::app::mainSceneUrl());
}
