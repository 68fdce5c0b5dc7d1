#pragma once
#include "sdk/ffglex/FFGLFBO.h"

namespace fx {

// Two targets of one size; a pass reads one member and writes the other. The index that says
// which member is current lives with the caller, since the physics pairs share one.
struct TargetPair {
    ffglex::FFGLFBO member[2];

    bool Create(int width, int height, GLenum format) {
        return member[0].Create(width, height, format) && member[1].Create(width, height, format);
    }
    void Release() {
        member[0].Release();
        member[1].Release();
    }
    bool Exists() const { return member[0].Exists() && member[1].Exists(); }
    void Clear() const {
        member[0].Clear(0.f, 0.f, 0.f, 0.f);
        member[1].Clear(0.f, 0.f, 0.f, 0.f);
    }
};

// Per temporal pass: 2 on (re)creation or restart, so the first two runs ignore history.
struct WarmUp {
    int count = 0;
    void Restart() { count = 2; }
    float Warm() const { return count > 0 ? 0.f : 1.f; }
    void Ran() {
        if (count > 0)
            --count;
    }
};

} // namespace fx
