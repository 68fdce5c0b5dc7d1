#pragma once
#include "sdk/ffglex/FFGLFBO.h"

namespace fx {

// Two targets of one size for a temporal pass: it reads Current(), writes Next(), then Swap()s,
// so afterwards Current() is the member just written. Re-creating the members keeps the index.
// Its members own their targets, so the pair moves and is never copied.
struct PingPong {
    ffglex::FFGLFBO member[2];
    int current = 0;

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

    const ffglex::FFGLFBO& Current() const { return member[current]; }
    const ffglex::FFGLFBO& Next() const { return member[1 - current]; }
    void Swap() { current = 1 - current; }
};

} // namespace fx
