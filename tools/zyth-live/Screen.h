#pragma once
// Draws a premultiplied picture into a rectangle of the window over a checkerboard, so
// transparency shows, or over a plain colour, as a show's output wants. The host's own program,
// on the window's context.
#include <GL/glew.h>

#include <optional>
#include <string>

namespace zyth_live {

struct Colour {
    float red = 0, green = 0, blue = 0;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0; // GL window coordinates, origin bottom left
};

// The largest rectangle of the picture's aspect inside `area`, centred: whole multiples of the
// picture when it fits at least once (sharp pixels), else scaled down.
Rect FitPicture(int pictureWidth, int pictureHeight, const Rect& area);
// The largest rectangle of the picture's aspect inside `area`, centred, at any scale: a show's
// output fills its screen.
Rect FillPicture(int pictureWidth, int pictureHeight, const Rect& area);

class Screen {
public:
    Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    ~Screen();

    bool Create(std::string* error);
    // `texture` holds the picture in its lower-left `fraction` (its share of the allocation);
    // without a background the checkerboard shows through.
    void Draw(GLuint texture, float fractionX, float fractionY, const Rect& rect, bool sharp,
              std::optional<Colour> background = std::nullopt);

private:
    GLuint program = 0;
    GLuint vertexArray = 0;
    GLint extentLocation = -1;
    GLint originLocation = -1;
    GLint backgroundLocation = -1;
};

} // namespace zyth_live
