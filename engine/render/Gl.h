/*
 * Keeps the renderer's GL calls in one macro list of pointer type and name, from which the
 * declarations here and the definitions and loader in Gl.cpp are generated, so the three cannot
 * drift apart. The pointers sit in Engine::Gl under the real GL names, so code with that namespace
 * in scope calls glClear as if it were a plain function. GL_GLES_PROTOTYPES is 0 before gl3.h
 * comes in, so that header gives types and constants but no global functions whose names would
 * clash. Load has to succeed before a pointer is called; until then it is null.
 */
#pragma once
// The OpenGL entry points the renderer uses, loaded through SDL from the current context.
// The subset is common to GL 3.3 core and OpenGL ES 3.0. Internal to engine/render.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

// X is applied once per entry. The first argument is the pointer type as gl3.h spells it; the
// second is the GL name, which becomes both the variable and, as a string, the name looked up. One
// added line therefore gives a declaration, a definition and a load check. An entry is a
// requirement: Load returns false when it is absent, so a call that just some contexts offer would
// stop the whole load. The expansions bring their own semicolons or braces, so none stands between
// entries, and each line but the last needs its trailing backslash.
#define SKIRMORA_GL_FUNCTIONS(X)                                              \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                  \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                      \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                      \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                          \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                    \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                            \
    X(PFNGLBLENDFUNCPROC, glBlendFunc)                                        \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                      \
    X(PFNGLCLEARPROC, glClear)                                                \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                      \
    X(PFNGLCLEARSTENCILPROC, glClearStencil)                                  \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                  \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)            \
    X(PFNGLCULLFACEPROC, glCullFace)                                          \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                        \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                    \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                  \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                              \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                      \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                        \
    X(PFNGLDISABLEPROC, glDisable)                                            \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                      \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                                  \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements)                                  \
    X(PFNGLENABLEPROC, glEnable)                                              \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)            \
    X(PFNGLFINISHPROC, glFinish)                                              \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                      \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                          \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                    \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                            \
    X(PFNGLGETERRORPROC, glGetError)                                          \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                  \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                        \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                  \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                          \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                    \
    X(PFNGLGETSTRINGPROC, glGetString)                                        \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                      \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                    \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                    \
    X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                              \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                      \
    X(PFNGLREADBUFFERPROC, glReadBuffer)                                    \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                  \
    X(PFNGLSTENCILFUNCPROC, glStencilFunc)                                    \
    X(PFNGLSTENCILOPPROC, glStencilOp)                                        \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                      \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                        \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                      \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                      \
    X(PFNGLUNIFORM3FVPROC, glUniform3fv)                                      \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                      \
    X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv)                          \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                          \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                      \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                    \
    X(PFNGLVIEWPORTPROC, glViewport)

namespace Engine::Gl {

#define SKIRMORA_GL_DECLARE(type, name) extern type name;
// The helper macro is undefined right after this use so that it does not leak into including
// files. SKIRMORA_GL_FUNCTIONS stays defined, because Gl.cpp expands it twice more.
SKIRMORA_GL_FUNCTIONS(SKIRMORA_GL_DECLARE)
#undef SKIRMORA_GL_DECLARE

/// Loads every entry point through `getProc`; false with the first missing name in `missing`.
bool Load(void* (*getProc)(const char*), const char*& missing);

}  // namespace Engine::Gl
