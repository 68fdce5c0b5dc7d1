#pragma once
#include "sdk/ffglex/GL.h"

namespace ffglex {

// Two triangles covering clip space: position (xy) at location 0, texture coordinate at
// location 1, 0..1 over the quad. Draw leaves the quad's vertex array bound: the frame's GL state
// backup gives the host its own back.
class FFGLScreenQuad {
public:
    bool Initialise();
    void Draw() const;
    void Release();
    bool IsReady() const { return vao != 0; }

private:
    GLuint vao = 0;
    GLuint vbo = 0;
};

} // namespace ffglex
