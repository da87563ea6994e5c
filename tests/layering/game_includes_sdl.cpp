// Compiled as game code by the layering test, which expects the compiler
// not to find the header: the game layer does not see SDL.
#include <SDL.h>

int GameSeesSdl() { return SDL_GetTicks() > 0; }
