#pragma once
// Every GLSL program of the framework and the debris system, each stage as the code assembles it:
// the shipped effect's main text with its main-program variants, the main texts of the other
// combinations of the switches that change them, the pre-pass and state-pass variants, the fixed
// passes and the debris programs.
#include "sdk/ffglex/ProgramCache.h"

#include <string>
#include <vector>

namespace glsl_texts {

struct ProgramText {
    std::string name; // letters, digits and '_', usable as a test name
    std::string vertex;
    std::string fragment;
    // The fragment text's parts, whose names a message's "n:line" is written back with.
    ffglex::ShaderSource fragmentParts;
    // Built only for a combination of switches that no effect here uses; every other text is
    // compiled by the shipped effect or the memory test effect.
    bool combination = false;
};

// Built on first use; no GL needed.
const std::vector<ProgramText>& AllProgramTexts();

} // namespace glsl_texts
