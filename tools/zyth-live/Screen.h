#pragma once
// Draws a premultiplied picture into a rectangle of the window over a checkerboard, so
// transparency shows. The host's own program, on the window's context.
#include <GL/glew.h>

#include <string>

namespace zyth_live {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0; // GL window coordinates, origin bottom left
};

// The largest rectangle of the picture's aspect inside `area`, centred: whole multiples of the
// picture when it fits at least once (sharp pixels), else scaled down.
Rect FitPicture(int pictureWidth, int pictureHeight, const Rect& area);

class Screen {
public:
    Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    ~Screen();

    bool Create(std::string* error);
    // `texture` holds the picture in its lower-left `fraction` (its share of the allocation).
    void Draw(GLuint texture, float fractionX, float fractionY, const Rect& rect, bool sharp);

private:
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLint extentLocation = -1;
    GLint originLocation = -1;
};

} // namespace zyth_live
