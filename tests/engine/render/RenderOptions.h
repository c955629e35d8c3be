#pragma once
// How the render tests were started: "--gles" runs every one of them on OpenGL ES 3.0.

namespace RenderTests {
inline bool askForGLES = false;
}
