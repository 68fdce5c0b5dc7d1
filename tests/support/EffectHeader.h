#pragma once
// The standard header every effect program begins with, as the SDK writes it, for tests that
// compile effect text themselves.
namespace testing_support {

inline const char kEffectHeader[] = "#version 410 core\n"
                                    "out vec4 fragColor;\n"
                                    "uniform vec2 resolution;\n"
                                    "uniform float time;\n"
                                    "uniform float deltaTime;\n"
                                    "uniform int frame;\n"
                                    "uniform float bpm;\n"
                                    "uniform float phase;\n"
                                    "in vec2 i_uv;\n"
                                    "uniform sampler2D inputTexture;\n";

} // namespace testing_support
