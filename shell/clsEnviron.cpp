/*
 * Takes the lock as it is built, recording 1 when this process holds it.
 */
#include "clsEnviron.h"

clsEnviron::clsEnviron(const char* name) : mutexName(name), mutexHandle(mutexName)
{
    firstInstance = mutexHandle.Held() ? 1 : 0;
}
