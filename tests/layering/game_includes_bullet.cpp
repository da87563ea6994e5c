// Compiled as game code by the layering test, which expects the compiler
// not to find the header: the game layer does not see the physics library.
#include <btBulletDynamicsCommon.h>

int GameSeesPhysics() { return sizeof(btVector3) > 0; }
