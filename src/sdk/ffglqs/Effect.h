#pragma once
#include "sdk/ffglqs/Plugin.h"

namespace ffglqs {

// A plugin with exactly one input. The default render draws the program over the input with
// the input on unit 0 and maxUV set from its descriptor.
class Effect : public Plugin {
public:
    Effect();
    FFResult Render(ProcessOpenGLStruct* frame) override;
};

} // namespace ffglqs
