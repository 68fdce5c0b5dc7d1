#pragma once

namespace fx {

// Per temporal pass: 2 on (re)creation or restart, so the first two runs ignore history.
struct WarmUp {
    int count = 0;
    void Restart() { count = 2; }
    bool Done() const { return count == 0; }
    float Warm() const { return count > 0 ? 0.f : 1.f; }
    void Ran() {
        if (count > 0)
            --count;
    }
};

} // namespace fx
