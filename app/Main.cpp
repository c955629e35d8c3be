#include <cstdio>
#include <string>

// On Android SDL_main.h renames main to SDL_main, which SDL's activity calls.
#include <SDL_main.h>

#include "app/AppOptions.h"
#include "app/GameRun.h"

int main(int argc, char* argv[]) {
    AppOptions options;
    std::string error;
    if (!ParseCommandLine(argc, argv, options, error)) {
        std::fprintf(stderr, "skirmora: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    return RunGame(options);
}
