/*
 * Draws a dancing figure from simple shapes, with the time as its one source of motion. pose
 * places the body parts for a moment, and DancerFrame then visits the pixels, measures the
 * distance to the parts with axisDistance and blends them in list order. The order of parts is
 * therefore the depth order, later ones covering earlier ones. Nothing is kept between frames.
 */
#include "SyntheticDancer.h"

#include <algorithm>
#include <cmath>

namespace hostkit {

namespace {
const double kPi = 3.14159265358979323846;
// Width of the coverage ramp across every outline.
const double kEdgePixels = 2.5;

struct Vec {
    double x, y;
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
Vec operator*(Vec a, double s) {
    return {a.x * s, a.y * s};
}
double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y;
}

struct Colour {
    double r, g, b;
};
const Colour kSkin{0.93, 0.74, 0.60};
const Colour kHair{0.25, 0.15, 0.08};
const Colour kShirt{0.10, 0.62, 0.72};
const Colour kTrousers{0.22, 0.20, 0.55};
const Colour kShoes{0.12, 0.10, 0.10};

// A round-ended segment (a circle when a == b), in figure units: the figure stands about one
// unit tall, x = 0 at the frame's centre.
struct Part {
    Vec a, b;
    double radius;
    Colour colour;
};

// Unit vector `angle` radians away from straight down, towards `side` (-1 left, +1 right).
Vec limb(double angle, double side) {
    return {side * std::sin(angle), -std::cos(angle)};
}

// Back to front.
std::vector<Part> pose(double t) {
    // The body sways once in 2 seconds, bobs twice a second and swings its arms once a second, so
    // the whole pose repeats every 2 seconds.
    const double sway = 0.045 * std::sin(2 * kPi * 0.5 * t);
    const double bob = 0.012 * std::sin(2 * kPi * 2 * t);
    const double swing = std::sin(2 * kPi * t);
    const double hipY = 0.42 + bob, shoulderY = 0.67 + bob;
    const Vec head{sway * 1.15, 0.80 + bob};

    std::vector<Part> parts;
    for (double side : {-1.0, 1.0}) {
        Vec hip{sway + side * 0.045, hipY};
        // The foot does not depend on t, so the feet stay planted while the hips move above them.
        Vec foot{side * 0.085, 0.075};
        // The knee sits midway between hip and foot, pushed outwards by 0.02 to 0.035 as the arms
        // swing.
        Vec knee = (hip + foot) * 0.5 + Vec{side * (0.02 + 0.015 * std::abs(swing)), 0};
        parts.push_back({foot, foot + Vec{side * 0.04, -0.01}, 0.026, kShoes});
        parts.push_back({knee, foot, 0.034, kTrousers});
        parts.push_back({hip, knee, 0.04, kTrousers});
    }
    parts.push_back({{sway - 0.045, hipY}, {sway + 0.045, hipY}, 0.05, kTrousers});
    parts.push_back({{sway, hipY + 0.05}, {sway * 1.05, shoulderY - 0.035}, 0.085, kShirt});
    parts.push_back({head, {sway * 1.1, shoulderY}, 0.03, kSkin});
    // Drawn before the face and 0.02 higher, so a rim of hair is left showing: its top is 0.088
    // above the head's centre, the face's 0.07.
    parts.push_back({head + Vec{0, 0.02}, head + Vec{0, 0.02}, 0.068, kHair});
    parts.push_back({head, head, 0.07, kSkin});
    for (double side : {-1.0, 1.0}) {
        // The arms swing in opposite phase; the elbows bend as they rise.
        const double upper = 0.9 + 0.8 * side * swing;
        // The upper arm lies between 0.1 and 1.7 radians from straight down, the top end being
        // just above horizontal. The bend adds another 0.2 to 1.0 for the forearm.
        const double bend = 0.6 + 0.4 * std::sin(2 * kPi * t + side);
        Vec shoulder{sway * 1.05 + side * 0.1, shoulderY - 0.01};
        Vec elbow = shoulder + limb(upper, side) * 0.15;
        Vec hand = elbow + limb(upper + bend, side) * 0.14;
        parts.push_back({shoulder, elbow, 0.032, kShirt});
        parts.push_back({elbow, hand, 0.027, kSkin});
        parts.push_back({hand, hand, 0.033, kSkin});
    }
    return parts;
}

// Distance from p to the part's axis, and so to its outline.
double axisDistance(const Part& part, Vec p) {
    Vec ab = part.b - part.a, ap = p - part.a;
    double length2 = dot(ab, ab);
    // Clamping the projection to the segment is what rounds its ends. A circle has no length, and
    // the test avoids dividing zero by zero.
    double along = length2 > 0 ? std::clamp(dot(ap, ab) / length2, 0.0, 1.0) : 0.0;
    Vec off = ap - ab * along;
    return std::sqrt(dot(off, off));
}
} // namespace

Image DancerFrame(int width, int height, double seconds) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    const std::vector<Part> parts = pose(seconds);
    // The shorter side spans one unit, so the figure keeps its proportions: at 640x360 a unit is
    // 360 pixels and the edge ramp about 0.007 units.
    const double scale = std::min(width, height); // pixels per figure unit
    const double edge = kEdgePixels / scale;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Samples at pixel centres. Adding 0.5 to y puts the frame's middle at half the
            // figure's height, and y grows with the row, so row 0 is the bottom.
            Vec p{(x + 0.5 - width * 0.5) / scale, (y + 0.5 - height * 0.5) / scale + 0.5};
            // Skips pixels the figure cannot reach: the arms extend to about 0.47 on either side.
            // A pose that reaches further needs a larger box, or it is cut off.
            if (std::abs(p.x) > 0.6 || p.y < -0.1 || p.y > 1.1)
                continue;
            double r = 0, g = 0, b = 0, a = 0; // premultiplied
            for (const Part& part : parts) {
                double d = axisDistance(part, p);
                // Coverage is 0.5 on the outline itself, 1 from half a ramp inside and 0 from half
                // a ramp outside.
                double coverage = std::clamp((part.radius - d) / edge + 0.5, 0.0, 1.0);
                if (coverage <= 0)
                    continue;
                // Rounded like a limb, lit from above.
                double across = std::min(d / part.radius, 1.0);
                // Brightness falls from 1 on the axis to 0.55 at the outline, then is scaled by
                // height. On the outer half of the ramp d exceeds the radius; without the limit on
                // across, the root would be of a negative number.
                double shade = (0.55 + 0.45 * std::sqrt(1 - across * across)) * (0.8 + 0.2 * p.y);
                // Lays the part over what is already there: its colour is weighted by coverage and
                // the old colour and alpha by the remainder, which keeps the result premultiplied.
                r = part.colour.r * shade * coverage + r * (1 - coverage);
                g = part.colour.g * shade * coverage + g * (1 - coverage);
                b = part.colour.b * shade * coverage + b * (1 - coverage);
                a = coverage + a * (1 - coverage);
            }
            uint8_t* px = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
            for (double channel : {r, g, b, a})
                *px++ = static_cast<uint8_t>(std::lround(std::clamp(channel, 0.0, 1.0) * 255));
        }
    }
    return image;
}

} // namespace hostkit
