/*
 * Defines the function pointers that Gl.h declares, null until Load fills them in list order. Load
 * stops at the first name that getProc returns null for, so a false result leaves the later
 * pointers unset.
 */
#include "engine/render/Gl.h"

namespace Engine::Gl {

#define SKIRMORA_GL_DEFINE(type, name) type name = nullptr;
SKIRMORA_GL_FUNCTIONS(SKIRMORA_GL_DEFINE)
#undef SKIRMORA_GL_DEFINE

bool Load(void* (*getProc)(const char*), const char*& missing) {
#define SKIRMORA_GL_LOAD(type, name)                            \
    name = reinterpret_cast<type>(getProc(#name));              \
    if (!name) {                                                \
        missing = #name;                                        \
        return false;                                           \
    }
    SKIRMORA_GL_FUNCTIONS(SKIRMORA_GL_LOAD)
#undef SKIRMORA_GL_LOAD
    return true;
}

}  // namespace Engine::Gl
